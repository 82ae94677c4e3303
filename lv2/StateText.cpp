#include "lv2/StateText.h"

#include "state/StateFormat.h"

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
} // namespace velmora::lv2
