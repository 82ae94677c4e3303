#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/PresetState.h"

#include <utility>
#include <vector>

namespace velmora
{
// A factory preset: plain parameter values (ms, %, s, Hz, dB, choice index)
// by handle; a parameter it does not mention keeps its default.
struct FactoryPreset
{
    const char* name;
    const char* purpose;
    std::vector<std::pair<Parameters::Handle, float>> values;

    // The preset's value of a parameter, or the fallback when it does not set it.
    float valueOr (Parameters::Handle, float fallback) const;
};

const std::vector<FactoryPreset>& factoryPresets();

// Case-insensitive look-up by name; nullptr when there is none.
const FactoryPreset* findFactoryPreset (const juce::String& name);

// One line per name used twice, per value outside its parameter's range and
// per choice value that is not an index; empty when the table is sound.
juce::StringArray checkFactoryPresets();

// The saved state the preset stands for: every parameter of the table and the
// preset's name, no accent hue (a loaded preset keeps the instance's colour).
juce::MemoryBlock factoryPresetState (const FactoryPreset& preset);

// Every parameter's plain value in table order: the preset's or the default.
PresetValues factoryPresetValues (const FactoryPreset& preset);
} // namespace velmora
