#pragma once

#include "presets/Result.h"

namespace velmora
{
// A preset's (or a category's) name: one line of the browser and a file name
// in the preset folder and nowhere else. Checked here and only here.
namespace PresetName
{
constexpr const char* extension = ".vstpreset";

// What keeps the name from being one, said of the name ("cannot be blank: ...");
// empty when nothing does.
juce::String fault (const juce::String& name);

// The same as the user is told it: invalidName, "A preset name cannot ...".
Result check (const juce::String& name);

// Names that differ only in letter case are one preset.
juce::String identity (const juce::String& name);
} // namespace PresetName
} // namespace velmora
