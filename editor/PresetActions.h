#pragma once

#include "presets/PresetManager.h"

#include <functional>

// What the preset bar's and the browser's buttons do: each workflow with its
// questions and messages, through the three callbacks below (the bar sets
// them to its dialogs; tests answer them). The widgets only forward here.
class PresetActions
{
public:
    explicit PresetActions (velmora::PresetManager&);

    // Asks for a name; answer is called only when the user confirms, with what they typed.
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& initialName,
                        std::function<void (const juce::String&)> answer)> askForName;
    // Asks a yes/no question; the answer is true for the confirming button.
    std::function<void (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                        std::function<void (bool)> answer)> askToConfirm;
    // Tells the user why something did not happen.
    std::function<void (const juce::String& message)> tell;

    static constexpr const char* dialogTitle = "Velmora Presets";

    void saveAs();
    void renameCurrent();
    void deleteCurrent();
    void reset();
    void toggleMixLock();
    void setMixLocked (bool locked);
    void load (const velmora::Preset&);
    void step (int delta);

    bool canRenameCurrent() const;
    bool canDeleteCurrent() const;
    bool isMixLocked() const;

private:
    void saveAs (const juce::String& name);
    void report (const velmora::Result&);

    velmora::PresetManager& presets;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetActions)
    JUCE_DECLARE_NON_COPYABLE (PresetActions)
};
