#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
// Where presets live, in each platform's own places (presets/posix and
// presets/windows each give one file of them).
namespace PresetFolders
{
// The user's presets, the folder VST3 hosts browse for Velmora:
// ~/.vst3/presets/Vantel/Velmora, or Documents\VST3 Presets\Vantel\Velmora.
juce::File user();

// Where an installer puts the factory .vstpreset files for hosts:
// /usr/share/vst3/presets/Vantel/Velmora, or %PROGRAMDATA%\VST3 Presets\Vantel\Velmora.
juce::File factory();
} // namespace PresetFolders
} // namespace velmora
