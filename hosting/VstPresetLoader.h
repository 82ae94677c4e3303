#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velmora
{
// Loads a .vstpreset file into a plug-in hosted through JUCE's VST3 hosting,
// as a host's preset browser does; false when the plug-in refuses it.
bool loadVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file);
} // namespace velmora
