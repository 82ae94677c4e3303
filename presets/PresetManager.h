#pragma once

#include "presets/CurrentPreset.h"
#include "presets/PresetList.h"
#include "presets/PresetParameters.h"

#include <atomic>
#include <vector>

namespace velmora
{
// The preset bar's model, owned by the processor: the list of presets, the
// current one, and the loads, saves, renames and deletions between them and
// the parameters. Everything here runs on the message thread; a load changes
// the parameters through the host's notification, one gesture each, and the
// audio thread only ever sees the new parameter values.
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
    std::vector<Preset> refresh();
    // A copy of the list as last read: kept fresh in the background while the folder is watched.
    std::vector<Preset> entries() const { return list.entries(); }
    // While an editor shows the list; each new reading is told as a change.
    void watchFolder (bool shouldWatch) { list.watch (shouldWatch); }

    // A factory preset, or a user preset by name and category. Nothing changes when it fails.
    Result loadPreset (const juce::String& name, const juce::String& category = {});
    // A preset of the list: a user preset is read straight from the file it was listed from.
    Result loadPreset (const Preset&);
    // The next (delta 1) or previous (-1) loadable preset, wrapping around.
    Result step (int delta);
    void resetToDefaults();

    // The name shown in the bar for the defaults after a reset.
    static constexpr const char* defaultsName = "Default Settings";

    juce::String currentName() const { return current.name(); }
    juce::String currentCategory() const { return current.category(); }
    bool isCurrent (const Preset& preset) const { return current.isCurrent (preset); }
    bool isChanged() const { return current.isChanged(); }
    // Whether the current preset, as last listed, may be renamed or deleted; if not, why not.
    Result mayEditCurrent (PresetLibrary::Edit) const;

    // Grows with every parameter change, from any thread.
    juce::uint32 parameterChangeCount() const noexcept { return parameterChanges.load (std::memory_order_relaxed); }

    bool isMixLocked() const { return current.isMixLocked(); }
    void setMixLocked (bool locked);

    // Refused with the outcome exists when a preset of that name is there and overwrite is false.
    Result saveAs (const juce::String& name, bool overwrite);
    // A preset of the folder, or of the category given.
    Result rename (const juce::String& from, const juce::String& to, const juce::String& category = {});
    Result remove (const juce::String& name, const juce::String& category = {});

    const PresetLibrary& library() const noexcept { return userPresets; }

    void keepWhatPresetsLeave (juce::ValueTree& state) const { parameters.keepWhatPresetsLeave (state, isMixLocked()); }
    // The saved state's preset properties.
    void addTo (juce::ValueTree& state) const { current.addTo (state); }
    void restoreFrom (const juce::ValueTree& state);

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}

    Result loadUserPreset (const std::optional<Preset>&);
    void becomeCurrent (const juce::String& name, const juce::String& category = {});
    // Keeps the list right at once after a write of our own.
    void place (const juce::String& name, const juce::String& category);
    PresetLibrary libraryFor (const juce::String& category) const;

    juce::AudioProcessorValueTreeState& apvts;
    PresetLibrary userPresets;
    PresetParameters parameters;
    CurrentPreset current;
    std::atomic<juce::uint32> parameterChanges { 0 };
    // Last: its scans call back into the members above.
    PresetList list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
} // namespace velmora
