#pragma once

#include "kit/EditorScale.h"

#include <juce_core/juce_core.h>

// The editor's one setting, the size the user last chose, in a small file of
// the user's: one line "scale=1.5". A file that is missing, damaged, too
// large, not a regular file or out of range is as good as none.
namespace EditorSettings
{
// $XDG_CONFIG_HOME/Vantel/Velmora (else ~/.config/...); on Windows under the user's application data.
juce::File folder();
inline constexpr const char* fileName = "editor.settings";

// The scale in a settings file's bytes, when they are exactly one valid line.
std::optional<float> parse (const juce::MemoryBlock& bytes);
juce::String format (float scale);

std::optional<float> recall();
void remember (float scale);

vantel::SizeMemory sizeMemory();
} // namespace EditorSettings
