#pragma once

#include "processor/FactoryPresets.h"

namespace velmora
{
// The VST3 component's class ID as a .vstpreset names it: JUCE builds it from
// a fixed prefix and the manufacturer and plug-in codes.
juce::String vst3ComponentClassId();

// A Steinberg .vstpreset file: header, the component state ("Comp"), the meta
// information ("Info") and the chunk list ("List").
juce::MemoryBlock vstPresetFile (const juce::MemoryBlock& componentState, const juce::String& presetName);

// Loads a .vstpreset file into a plug-in hosted through JUCE's VST3 hosting,
// as a host's preset browser does; false when the plug-in refuses it.
bool loadVstPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file);

// The LV2 preset bundle's folder name; it is installed beside Velmora.lv2.
inline constexpr const char* lv2PresetBundleName = "Velmora-presets.lv2";

// An LV2 preset bundle for the plug-in's URI: manifest.ttl and one .ttl per
// preset, by file name, carrying the state as JUCE's LV2 wrapper stores it.
std::vector<std::pair<juce::String, juce::String>> lv2PresetBundle();

// The URI under which the LV2 bundle publishes each factory preset.
juce::String lv2PresetUri (const FactoryPreset& preset);
} // namespace velmora
