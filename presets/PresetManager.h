#pragma once

#include "presets/PresetCatalog.h"

#include <atomic>
#include <vector>

// The preset bar's model, owned by the processor: the factory presets and the
// user's, the current preset's name and whether the sound has moved away from
// it, and the mix lock. Everything here runs on the message thread; a load
// changes the parameters through the host's notification, one gesture each,
// and the audio thread only ever sees the new parameter values.
//
// The manager is the one listener on every parameter: a change on the message
// thread is told to change listeners at once, one elsewhere (the host's
// automation on the audio thread) only counts, and the editor looks at the
// count on a timer.
class PresetManager : public juce::ChangeBroadcaster,
                      private juce::AudioProcessorParameter::Listener
{
public:
    PresetManager (juce::AudioProcessorValueTreeState&, juce::File userFolder);
    ~PresetManager() override;

    // Factory presets in table order, then the user's (see UserPresets), read again from the folder now.
    std::vector<velmora::Preset> refresh();
    // A copy of the list as last read: kept fresh in the background while the folder is watched.
    std::vector<velmora::Preset> entries() const { return list; }
    // While an editor shows the list; each new reading is told as a change.
    void watchFolder (bool shouldWatch) { catalog.watch (shouldWatch); }

    // A factory preset, or a user preset by name and category. Nothing changes when it fails.
    velmora::Result loadPreset (const juce::String& name, const juce::String& category = {});
    // A preset of the list: a user preset is read straight from the file it was listed from.
    velmora::Result loadPreset (const velmora::Preset&);
    // The next (delta 1) or previous (-1) loadable preset, wrapping around.
    velmora::Result step (int delta);
    void resetToDefaults();

    // The name shown in the bar for the defaults after a reset.
    static constexpr const char* defaultsName = "Default Settings";

    juce::String currentName() const;
    // The current user preset's category; empty for the folder itself and for factory presets.
    juce::String currentCategory() const;
    // The listed, loadable preset that is the current one.
    bool isCurrent (const velmora::Preset&) const;
    // Whether the current preset, as last listed, may be renamed or deleted; if not, why not.
    velmora::Result mayEditCurrent (velmora::PresetLibrary::Edit) const;
    // True once any parameter but freeze (and mix while locked) differs from the current preset.
    bool isChanged() const;

    // Grows with every parameter change, from any thread.
    juce::uint32 parameterChangeCount() const noexcept { return parameterChanges.load (std::memory_order_relaxed); }

    bool isMixLocked() const;
    void setMixLocked (bool locked);

    // Refused with the outcome exists when a preset of that name is there and overwrite is false.
    velmora::Result saveAs (const juce::String& name, bool overwrite);
    // A preset of the folder, or of the category given.
    velmora::Result rename (const juce::String& from, const juce::String& to, const juce::String& category = {});
    velmora::Result remove (const juce::String& name, const juce::String& category = {});

    const velmora::PresetLibrary& library() const noexcept { return userPresets; }

    // A preset from the host's browser (a preset file's state, about to be
    // restored) leaves what presets do not change at its current value.
    void keepWhatPresetsLeave (juce::ValueTree& state) const;

    // The saved state's preset properties: written into a copy of the state
    // tree, and read back after the parameters have taken a restored state.
    void addTo (juce::ValueTree& state) const;
    void restoreFrom (const juce::ValueTree& state);

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    velmora::Result loadUserPreset (const std::optional<velmora::Preset>&);
    void apply (const velmora::PresetValues& values);
    void becomeCurrent (const juce::String& name, const juce::String& category = {});
    void install (const velmora::UserPresets&);
    // Keeps the list right at once after a write of our own, until the next reading confirms it.
    void place (const juce::String& name, const juce::String& category);
    void forget (const juce::String& name, const juce::String& category);
    velmora::PresetLibrary libraryFor (const juce::String& category) const;
    velmora::PresetValues currentValues() const;

    juce::AudioProcessorValueTreeState& apvts;
    velmora::PresetLibrary userPresets;
    std::vector<velmora::Preset> list;

    // Read by getStateInformation, which some hosts call away from the message thread.
    juce::CriticalSection lock;
    juce::String name, category;
    std::array<float, Parameters::count> reference {}; // normalised values when the preset became current
    bool changedWhenRestored = false;
    bool mixLocked = false;

    std::atomic<juce::uint32> parameterChanges { 0 };

    // Last: its scans call back into the members above.
    velmora::PresetCatalog catalog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
