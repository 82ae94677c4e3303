#pragma once

#include "presets/Preset.h"
#include "presets/PresetParameters.h"

namespace velmora
{
// The current preset: its name and category, whether the sound has moved
// away from it, and the mix lock; and these as a saved state's properties.
// Read by getStateInformation, which some hosts call away from the message thread.
class CurrentPreset
{
public:
    explicit CurrentPreset (const PresetParameters&);

    juce::String name() const;
    // The user preset's category; empty for the folder itself and for factory presets.
    juce::String category() const;
    // The listed, loadable preset that is the current one.
    bool isCurrent (const Preset&) const;
    // True once any parameter but freeze (and mix while locked) differs from the preset.
    bool isChanged() const;

    bool isMixLocked() const;
    // False when it was so already.
    bool setMixLocked (bool locked);

    // With the parameters as they are now as its values.
    void become (const juce::String& name, const juce::String& category);
    void renamed (const juce::String& from, const juce::String& to, const juce::String& category);
    void removed (const juce::String& name, const juce::String& category);

    // Written into a copy of the state tree, and read back after the parameters have taken a restored state.
    void addTo (juce::ValueTree& state) const;
    void restoreFrom (const juce::ValueTree& state);

private:
    const PresetParameters& parameters;

    juce::CriticalSection lock;
    juce::String presetName, presetCategory;
    PresetParameters::Normalised reference {};
    bool changedWhenRestored = false;
    bool mixLocked = false;

    JUCE_DECLARE_NON_COPYABLE (CurrentPreset)
};
} // namespace velmora
