#pragma once

#include "presets/PresetState.h"

#include <array>

namespace velmora
{
// What a preset stores, as the processor's parameters: its values set on
// them and read back, and what a preset leaves alone (freeze, a locked mix).
class PresetParameters
{
public:
    using Normalised = std::array<float, Parameters::count>;

    explicit PresetParameters (juce::AudioProcessorValueTreeState&);

    // What a preset changes, each parameter that moves as one gesture the host can undo.
    void apply (const PresetValues&, bool mixLocked);
    PresetValues plainValues() const;
    Normalised normalised() const;
    // Whether anything a preset changes has moved away from the reference.
    bool movedFrom (const Normalised& reference, bool mixLocked) const;

    // A preset from the host's browser (a preset file's state, about to be
    // restored) leaves what presets do not change at its current value.
    void keepWhatPresetsLeave (juce::ValueTree& state, bool mixLocked) const;

private:
    juce::AudioProcessorValueTreeState& apvts;
};
} // namespace velmora
