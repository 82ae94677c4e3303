#pragma once

#include <juce_core/juce_core.h>

#include "state/StateEnvelope.h"

#include <string>

namespace velmora::test
{
// A blob in JUCE's binary XML form: magic, little-endian length, text, zero.
// The text is taken byte for byte, so it may hold zeros or malformed UTF-8.
inline juce::MemoryBlock stateBlob (const std::string& text)
{
    return StateEnvelope::wrap (text);
}

inline juce::MemoryBlock stateBlob (const juce::String& text) { return stateBlob (text.toStdString()); }
} // namespace velmora::test
