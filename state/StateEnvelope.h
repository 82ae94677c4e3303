#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

// The envelope of a saved state, JUCE's binary XML: a magic word
// (StateFormat::magic) and the text's length, both little-endian, then the
// UTF-8 text and a zero. Hosts keep the blob; LV2 hosts keep the text alone,
// which stays readable in session and preset files.
namespace velmora::StateEnvelope
{
inline constexpr size_t headerBytes = 8;

// The text the envelope says it holds, cut to the bytes there are (a zero
// and whatever a host appended after it included); empty when the blob is
// no envelope.
std::string_view textOf (const void* data, size_t sizeInBytes) noexcept;
juce::String textOf (const juce::MemoryBlock& blob);

// The text wrapped as the processor saves it.
juce::MemoryBlock wrap (std::string_view text);
} // namespace velmora::StateEnvelope
