#pragma once

#include <juce_core/juce_core.h>

// The processor's saved state is JUCE's binary XML: a magic word, the text's
// length (both little-endian), the UTF-8 text and a zero. LV2 hosts keep the
// text, which stays readable in session and preset files.
namespace velmora::lv2
{
// The text of a saved state; empty when the blob is not of that form.
juce::String stateText (const juce::MemoryBlock& blob);

// The saved state of a text, for the processor's strict reader.
juce::MemoryBlock stateBlob (const char* text, size_t bytes);

// The saved state the earlier, JUCE-built plug-in kept as text: JUCE's own
// base64 form, "<bytes>.<characters>". Empty when the text is not of that form
// or claims more bytes than its characters hold (a claim that would otherwise
// be allocated as it stands).
juce::MemoryBlock legacyStateBlob (const char* text, size_t bytes);
} // namespace velmora::lv2
