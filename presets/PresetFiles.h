#pragma once

#include <juce_core/juce_core.h>

namespace velmora
{
// The VST3 component's class ID as a .vstpreset names it: JUCE builds it from
// a fixed prefix and the manufacturer and plug-in codes.
juce::String vst3ComponentClassId();

// A Steinberg .vstpreset file: header, the component state ("Comp"), the meta
// information ("Info") and the chunk list ("List").
juce::MemoryBlock vstPresetFile (const juce::MemoryBlock& componentState, const juce::String& presetName);
} // namespace velmora
