/*
 * Reads the text out of a saved state's envelope as a view, without copying, and builds the same
 * envelope around a text.
 */
#include "state/StateEnvelope.h"

#include "state/StateFormat.h"

namespace velmora::StateEnvelope
{
std::string_view textOf (const void* data, size_t sizeInBytes) noexcept
{
    if (data == nullptr || sizeInBytes < headerBytes)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != StateFormat::magic)
        return {};
    const auto stored = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    // A stored length beyond the blob is cut: 20 bytes claiming 50 of text give 12. The view
    // points into the caller's data, which must outlive it.
    return { bytes + headerBytes, std::min (stored, sizeInBytes - headerBytes) };
}

juce::String textOf (const juce::MemoryBlock& blob)
{
    const auto text = textOf (blob.getData(), blob.getSize());
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::MemoryBlock wrap (std::string_view text)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt ((int) StateFormat::magic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    out.flush();
    return blob;
}
} // namespace velmora::StateEnvelope
