#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/ParameterTable.h"
#include "state/PresetProperties.h"

#include <array>

namespace velmora
{
// Plain values (ms, %, s, Hz, dB, choice index) in parameter-table order.
using PresetValues = std::array<float, Parameters::count>;

// Freeze and the triggers are played, not stored: a preset neither carries them nor changes them.
inline bool presetCarries (Parameters::Handle handle)
{
    return handle != Parameters::Handle::freeze && ! Parameters::isTrigger (handle);
}

// What loading a preset changes: what it carries, except a locked mix, which
// stays where the user put it.
inline bool presetChanges (Parameters::Handle handle, bool mixLocked)
{
    return presetCarries (handle) && ! (mixLocked && handle == Parameters::Handle::mix);
}

// The saved state a preset file carries: every parameter of the table, the
// preset's name, no accent hue (a loaded preset keeps the instance's colour);
// what presets do not carry (freeze, the triggers) is written at its default.
juce::MemoryBlock presetState (const PresetValues& values, const juce::String& name);

// The table's defaults.
PresetValues defaultPresetValues();
} // namespace velmora
