#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
// What JUCE's VST3 hosting is to open for a bundle: on Windows it loads the
// path as a DLL, so the binary inside the bundle; elsewhere the bundle itself.
juce::String vst3PathToOpen (const juce::File& bundle);
} // namespace velmora
