#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What a hosted VST3 keeps in a .vstpreset file, for tests that move a
// processor state between formats or read the preset files' chunks.
namespace velmora::test
{
// A chunk of a .vstpreset file by its ID, from the chunk list (ID, offset, size per entry).
inline juce::MemoryBlock vstPresetChunk (const juce::MemoryBlock& file, const char* id)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    if (file.getSize() < 48)
        return {};
    const auto list = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    if (list + 8 > file.getSize() || juce::String (bytes + list, 4) != "List")
        return {};
    const auto count = (size_t) juce::ByteOrder::littleEndianInt (bytes + list + 4);
    for (size_t i = 0; i < count && list + 8 + 20 * (i + 1) <= file.getSize(); ++i)
    {
        const auto* entry = bytes + list + 8 + 20 * i;
        const auto offset = (size_t) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto size = (size_t) juce::ByteOrder::littleEndianInt64 (entry + 12);
        if (juce::String (entry, 4) == id && offset + size <= file.getSize())
            return { bytes + offset, size };
    }
    return {};
}

// The hosted VST3's current state as a .vstpreset file.
inline juce::MemoryBlock vstPresetOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        juce::MemoryBlock preset;
        void visitVST3Client (const VST3Client& client) override { preset = client.getPreset(); }
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.preset;
}
} // namespace velmora::test
