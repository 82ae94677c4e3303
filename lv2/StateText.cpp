/*
 * Converts between the processor's binary state and the text an LV2 host keeps. Saving strips the
 * eight-byte header and restoring puts it back, while the older base64 text is checked and decoded
 * straight into a blob. Both checked conversions answer a wrong form with an empty result.
 */
#include "lv2/StateText.h"

#include "state/StateFormat.h"

#include <cstring>

namespace velmora::lv2
{
juce::String stateText (const juce::MemoryBlock& blob)
{
    constexpr size_t header = 8;
    if (blob.getSize() < header)
        return {};
    const auto* bytes = static_cast<const char*> (blob.getData());
    if (juce::ByteOrder::littleEndianInt (bytes) != StateFormat::magic)
        return {};
    // A length beyond the blob is cut to what is there: 108 bytes claiming 500 give 100.
    const auto length = std::min ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - header);
    return juce::String::fromUTF8 (bytes + header, (int) length);
}

juce::MemoryBlock stateBlob (const char* text, size_t bytes)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt ((int) StateFormat::magic);
    out.writeInt ((int) bytes);
    out.write (text, bytes);
    out.writeByte (0);
    out.flush();
    return blob;
}
juce::MemoryBlock legacyStateBlob (const char* text, size_t bytes)
{
    const auto* dot = static_cast<const char*> (std::memchr (text, '.', bytes));
    // At most ten digits, so the sum below stays within a 64-bit size_t.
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
    // Tested before decoding, which allocates the claimed size: four characters hold 24 bits, so a
    // claim of 3 passes and 4 is refused.
    if (claimed == 0 || claimed > (characters * 6 + 7) / 8
        || ! blob.fromBase64Encoding (juce::String::fromUTF8 (text, (int) bytes)))
        return {};
    return blob;
}
} // namespace velmora::lv2
