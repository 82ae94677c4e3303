#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The preset bar's questions and messages as asynchronous alert windows in
// the owner's look, one at a time; none outlives the owner.
class PresetDialogs
{
public:
    explicit PresetDialogs (juce::Component& owner);

    void askForName (const juce::String& title, const juce::String& message, const juce::String& initialName,
                     std::function<void (const juce::String&)> answer);
    void askToConfirm (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                       std::function<void (bool)> answer);
    void tell (const juce::String& title, const juce::String& message);

private:
    std::unique_ptr<juce::AlertWindow> make (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);
    // Shows the window without a modal loop; done gets the button's result while the window still exists.
    void open (std::unique_ptr<juce::AlertWindow>, std::function<void (int, juce::AlertWindow&)> done);

    juce::Component& owner;
    std::unique_ptr<juce::AlertWindow> dialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetDialogs)
    JUCE_DECLARE_NON_COPYABLE (PresetDialogs)
};
