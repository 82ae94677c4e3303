#pragma once

#include "presets/VstPresetReader.h"

namespace velmora
{
enum class PresetKind
{
    factory,
    user,    // in the preset folder itself
    category // in one of its subfolders
};

// One preset as the folder reading, the list, the browser and the arrows all
// know it: copied from one to the next, never pointed into.
struct Preset
{
    PresetKind kind = PresetKind::user;
    juce::String name;
    juce::String category; // a category preset's subfolder; empty otherwise
    juce::String purpose;  // factory presets only
    juce::File file;       // the user's presets only; none for a file name that is not UTF-8
    VstPresetContent content; // content.status says why it cannot be loaded

    bool isFactory() const noexcept { return kind == PresetKind::factory; }
    bool loadable() const noexcept { return content.ok(); }
    // The same preset, whatever was read from it since.
    bool isSame (const Preset& other) const { return kind == other.kind && category == other.category && name == other.name; }
};
} // namespace velmora
