#pragma once

#include "editor/PresetActions.h"
#include "editor/PresetBrowser.h"
#include "editor/PresetDialogs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VelmoraProcessor;

// The header's preset bar: previous and next arrows, the current preset's name
// (marked " *" once the sound differs from it) opening the preset browser,
// and the mix lock. It lays them out and forwards their clicks to its
// actions, whose questions and messages start as its dialogs.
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

    PresetActions& actions() noexcept { return presetActions; }

private:
    class Arrow;
    class NameBox;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void update();
    void closeBrowser();

    VelmoraProcessor& processor;
    PresetDialogs dialogs { *this };
    PresetActions presetActions;
    std::unique_ptr<Arrow> previousButton, nextButton;
    std::unique_ptr<NameBox> nameButton;
    juce::TextButton mixLockButton { "LOCK MIX" };
    // The manager's count of parameter changes when the name was last shown:
    // automation off the message thread reaches the changed mark through it.
    juce::uint32 seenChanges = 0;
    std::unique_ptr<PresetBrowser> presetBrowser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
