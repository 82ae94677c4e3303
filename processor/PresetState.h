#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterTable.h"

#include <array>

namespace velmora
{
// Plain values (ms, %, s, Hz, dB, choice index) in parameter-table order.
using PresetValues = std::array<float, Parameters::count>;

// Root properties of a saved state that belong to the preset bar. A project's
// state carries all three; a preset file carries only the name, which is how a
// state loaded from the host's preset browser is told apart from a project.
namespace PresetProperties
{
inline constexpr const char* name = "presetName";
inline constexpr const char* changed = "presetChanged";
inline constexpr const char* mixLock = "mixLock";

// Longer names are cut when a state is read.
inline constexpr int maximumNameLength = 100;
} // namespace PresetProperties

// The saved state a preset file carries: every parameter of the table, the
// preset's name, no accent hue (a loaded preset keeps the instance's colour);
// what presets do not carry (freeze) is written at its default.
juce::MemoryBlock presetState (const PresetValues& values, const juce::String& name);

// The table's defaults.
PresetValues defaultPresetValues();

// True for a state written as a preset file rather than by a project.
bool isPresetFileState (const juce::ValueTree& state);
} // namespace velmora
