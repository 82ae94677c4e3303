#pragma once

#include "presets/FactoryPresets.h"

#include <utility>
#include <vector>

namespace velmora
{
// The LV2 preset bundle's folder name; it is installed beside Velmora.lv2.
inline constexpr const char* lv2PresetBundleName = "Velmora-presets.lv2";

// An LV2 preset bundle for the plug-in's URI: manifest.ttl and one .ttl per
// preset, by file name, carrying the state as JUCE's LV2 wrapper stores it.
std::vector<std::pair<juce::String, juce::String>> lv2PresetBundle();

// The URI under which the LV2 bundle publishes each factory preset.
juce::String lv2PresetUri (const FactoryPreset& preset);
} // namespace velmora
