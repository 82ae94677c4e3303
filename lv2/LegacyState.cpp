/*
 * Validates the decimal byte count before the dot against the text's length, then lets JUCE decode
 * the whole text.
 */
#include "lv2/LegacyState.h"

#include <cstring>

namespace velmora::lv2
{
juce::MemoryBlock legacyStateBlob (const char* text, size_t bytes)
{
    const auto* dot = static_cast<const char*> (std::memchr (text, '.', bytes));
    if (dot == nullptr || dot == text || dot - text > 10)
        return {};
    size_t claimed = 0;
    for (const auto* c = text; c != dot; ++c)
    {
        if (*c < '0' || *c > '9')
            return {};
        claimed = 10 * claimed + (size_t) (*c - '0');
    }
    // Each character carries six bits.
    const auto characters = bytes - (size_t) (dot + 1 - text);
    juce::MemoryBlock blob;
    // Six characters hold (36 + 7) / 8 = 5 bytes at most, so a claim of 6 is refused before
    // decoding.
    if (claimed == 0 || claimed > (characters * 6 + 7) / 8
        || ! blob.fromBase64Encoding (juce::String::fromUTF8 (text, (int) bytes)))
        return {};
    return blob;
}
} // namespace velmora::lv2
