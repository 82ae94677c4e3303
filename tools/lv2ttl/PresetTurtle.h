#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace velmora::turtle
{
// The factory presets' entries in manifest.ttl.
juce::String presetManifestEntries();

// One TTL per factory preset, by file name: the port values of every
// parameter a preset carries, and the state the VST3's preset file holds.
std::vector<std::pair<juce::String, juce::String>> presetFiles();
} // namespace velmora::turtle
