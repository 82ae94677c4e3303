/*
 * Builds a .vstpreset file wholly in memory: fixed header, component state, an XML description of
 * the preset, and a list saying where each chunk lies. Offsets are taken from the stream as the
 * chunks are written, so the order of the writes is the file layout. Nothing touches the disk
 * here; PresetLibrary writes the returned block.
 */
#include "presets/PresetFiles.h"

#include "presets/VstPresetHeader.h"

namespace velmora
{
namespace
{
using Header = VstPresetHeader;

void writeChunkId (juce::MemoryOutputStream& out, const char* id)
{
    out.write (id, Header::idBytes);
}

juce::String metaInfoXml (const juce::String& presetName)
{
    juce::XmlElement info ("MetaInfo");
    const auto attribute = [&info] (const char* id, const juce::String& value, const char* flags)
    {
        // The new element belongs to info, which frees it with the rest of the tree.
        auto* element = info.createNewChildElement ("Attribute");
        element->setAttribute ("id", id);
        element->setAttribute ("value", value);
        element->setAttribute ("type", "string");
        element->setAttribute ("flags", flags);
    };
    attribute ("MediaType", "VstPreset", "writeProtected");
    attribute ("PlugInCategory", JucePlugin_Vst3Category, "writeProtected");
    attribute ("PlugInName", JucePlugin_Name, "writeProtected");
    attribute ("Name", presetName, "");
    juce::XmlElement::TextFormat format;
    format.customEncoding = "utf-8";
    return info.toString (format);
}
} // namespace

juce::String vst3ComponentClassId()
{
    // The four words of JUCE's DECLARE_CLASS_IID for its VST3 component.
    const juce::uint32 words[] { 0xABCDEF01, 0x9182FAEB, (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode };
    juce::String id;
    // Each word gives exactly eight digits: 0x1A would become 0000001A. The four make the 32
    // characters the header has room for, so a dropped leading zero would shift everything after
    // it.
    for (auto word : words)
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

juce::MemoryBlock vstPresetFile (const juce::MemoryBlock& componentState, const juce::String& presetName)
{
    struct Chunk
    {
        const char* id;
        juce::int64 offset, size;
    };

    juce::MemoryOutputStream out;
    writeChunkId (out, Header::fileId);
    out.writeInt (Header::version);
    out.write (vst3ComponentClassId().toRawUTF8(), Header::classIdBytes);
    const auto listOffsetPosition = out.getPosition();
    // Placeholder for the chunk list's offset, known only after both chunks are written.
    out.writeInt64 (0);

    const auto info = metaInfoXml (presetName);
    Chunk entries[] { { Header::componentStateId, 0, (juce::int64) componentState.getSize() },
                      { Header::metaInfoId, 0, (juce::int64) info.getNumBytesAsUTF8() } };
    // With a 48-byte header, a 100-byte state starts at 48 and the XML at 148.
    entries[0].offset = out.getPosition();
    out.write (componentState.getData(), componentState.getSize());
    entries[1].offset = out.getPosition();
    out.write (info.toRawUTF8(), info.getNumBytesAsUTF8());

    const auto listOffset = out.getPosition();
    writeChunkId (out, Header::listId);
    out.writeInt ((int) std::size (entries));
    for (const auto& entry : entries)
    {
        writeChunkId (out, entry.id);
        out.writeInt64 (entry.offset);
        out.writeInt64 (entry.size);
    }
    // Going back overwrites the eight placeholder bytes only; the stream keeps its full length.
    out.setPosition (listOffsetPosition);
    out.writeInt64 (listOffset);
    return out.getMemoryBlock();
}
} // namespace velmora
