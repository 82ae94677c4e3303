#pragma once

#include "editor/PresetBrowser.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VelmoraProcessor;

// The header's preset bar: previous and next arrows, the current preset's name
// (marked " *" once the sound differs from it) opening the preset browser,
// and the mix lock. The questions and messages it shows go through the three
// callbacks below, which start as asynchronous alert windows in the bar's look.
class PresetBar : public juce::Component,
                  private juce::ChangeListener,
                  private juce::Timer
{
public:
    explicit PresetBar (VelmoraProcessor&);
    ~PresetBar() override;

    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // What the name box shows.
    juce::String displayedName() const;

    // Opens the browser below the name, over the bar's parent; closes it when open.
    void toggleBrowser();
    // The open browser, or null.
    PresetBrowser* browser() const noexcept { return presetBrowser.get(); }

    // Asks for a name; answer is called only when the user confirms, with what they typed.
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& initialName,
                        std::function<void (const juce::String&)> answer)> askForName;
    // Asks a yes/no question; the answer is true for the confirming button.
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        std::function<void (bool)> answer)> askToConfirm;
    // Tells the user why something did not happen.
    std::function<void (const juce::String& message)> tell;

    void saveAs();
    void renameCurrent();
    void deleteCurrent();

private:
    class Arrow;
    class NameBox;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void update();
    void installDialogs();
    std::unique_ptr<juce::AlertWindow> makeDialog (const juce::String& title, const juce::String& message,
                                                   juce::MessageBoxIconType icon);
    // Shows the dialog without a modal loop; done gets the button's result while the window still exists.
    void openDialog (std::unique_ptr<juce::AlertWindow>, std::function<void (int, juce::AlertWindow&)> done);
    void saveAs (const juce::String& name);
    void perform (PresetBrowser::Action);
    void closeBrowser();
    void report (const juce::Result& result);

    VelmoraProcessor& processor;
    std::unique_ptr<Arrow> previousButton, nextButton;
    std::unique_ptr<NameBox> nameButton;
    juce::TextButton mixLockButton { "LOCK MIX" };
    // The manager's count of parameter changes when the name was last shown:
    // automation off the message thread reaches the changed mark through it.
    juce::uint32 seenChanges = 0;
    std::unique_ptr<juce::AlertWindow> dialog;
    std::unique_ptr<PresetBrowser> presetBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
