#pragma once

#include <juce_core/juce_core.h>

namespace velmora::lv2
{
// The saved state the earlier, JUCE-built plug-in kept as text: JUCE's own
// base64 form, "<bytes>.<characters>". Empty when the text is not of that form
// or claims more bytes than its characters hold (a claim that would otherwise
// be allocated as it stands).
juce::MemoryBlock legacyStateBlob (const char* text, size_t bytes);
} // namespace velmora::lv2
