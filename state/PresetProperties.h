#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{
// Root properties of a saved state that belong to the preset bar. A project's
// state carries all of them; a preset file carries only the name, which is how a
// state loaded from the host's preset browser is told apart from a project.
namespace PresetProperties
{
inline constexpr const char* name = "presetName";
inline constexpr const char* changed = "presetChanged";
inline constexpr const char* mixLock = "mixLock";
// The subfolder of the user's presets the named preset is in, when it is in one.
inline constexpr const char* category = "presetCategory";

// Longer names are cut when a state is read.
inline constexpr int maximumNameLength = 100;
} // namespace PresetProperties

// True for a state written as a preset file rather than by a project.
inline bool isPresetFileState (const juce::ValueTree& state)
{
    return state.hasProperty (PresetProperties::name) && ! state.hasProperty (PresetProperties::mixLock);
}
} // namespace velmora
