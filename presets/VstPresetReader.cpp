/*
 * Turns the bytes of a .vstpreset file into a name and a full set of parameter values, or into a
 * refusal with one reason. readVstPresetFile fetches the bytes under the size cap and hands them
 * to readVstPreset, which checks header, class ID and chunk list before it follows an offset. The
 * component chunk it finds goes to readComponentState, which parses the state, upgrades it and
 * fills in the values. Every refusal returns a fresh content object, so values read before the
 * failure never reach the caller.
 */
#include "presets/VstPresetReader.h"

#include "presets/PresetFiles.h"
#include "presets/SafeFiles.h"
#include "presets/VstPresetHeader.h"
#include "state/StateFormat.h"
#include "state/StateMigration.h"
#include "state/StateReader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace velmora
{
namespace
{
using Header = VstPresetHeader;

VstPresetContent refuse (const juce::String& problem)
{
    VstPresetContent content;
    content.status = Result::fail (Result::Outcome::cannotRead, problem);
    return content;
}

bool isChunk (const char* bytes, const char* id)
{
    return std::memcmp (bytes, id, Header::idBytes) == 0;
}

// The whole text must be one finite number.
bool parseNumber (const juce::String& text, float& result)
{
    // Trimmed first, because the end check below accepts nothing after the number: "0.5 " passes,
    // "0.5x" does not.
    const auto utf8 = text.trim().toStdString();
    if (utf8.empty())
        return false;
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return false;
    // Checked again after narrowing: 1e300 is finite as a double but not as a float.
    result = (float) value;
    return std::isfinite (result);
}

VstPresetContent readComponentState (const char* data, size_t size)
{
    // The cast to int cannot overflow, since the chunk lies within a file already held to 2 MiB.
    auto tree = readStateBlob (data, (int) size);
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (StateFormat::rootType))
        return refuse ("its settings are damaged");
    // Must come before the name and values are read, so that both are taken from the upgraded
    // tree.
    upgradeState (tree);

    VstPresetContent content;
    content.name = tree.getProperty (PresetProperties::name).toString();
    // Starting from the defaults gives a value to each parameter the state does not mention.
    content.values = defaultPresetValues();
    const auto& table = Parameters::table();
    for (const auto& child : tree)
    {
        if (! child.hasType (StateFormat::parameterType))
            continue;
        const auto id = child.getProperty (StateFormat::idProperty).toString();
        // An id that matches no row is ignored. If an id appears twice, the later child wins.
        for (size_t i = 0; i < table.size(); ++i)
        {
            if (id != table[i].id)
                continue;
            float value = 0.0f;
            // A missing value property reads as empty text and is refused here too.
            if (! parseNumber (child.getProperty (StateFormat::valueProperty).toString(), value))
                return refuse ("the value of " + id + " is not a number");
            // A number outside the parameter's range is brought to the nearest end of it rather
            // than refused.
            content.values[i] = juce::jlimit (table[i].range.min, table[i].range.max, value);
        }
    }
    return content;
}
} // namespace

VstPresetContent readVstPreset (const void* data, size_t size)
{
    // The header is 48 bytes, so passing this also keeps size - listHeaderBytes below from
    // wrapping round.
    if (data == nullptr || size < Header::bytes)
        return refuse ("the file is too short");
    if (size > (size_t) VstPresetLimits::maximumFileBytes)
        return refuse ("the file is too large");
    const auto* bytes = static_cast<const char*> (data);
    if (! isChunk (bytes, Header::fileId))
        return refuse ("it is not a VST3 preset");
    juce::String classId;
    // Characters that are not hex digits are dropped before comparing, so separators inside the ID
    // field do not matter, nor does letter case.
    for (size_t i = Header::classIdOffset; i < Header::listOffsetAt; ++i)
        if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) bytes[i]) >= 0)
            classId += juce::String::charToString ((juce::juce_wchar) (unsigned char) bytes[i]);
    if (! classId.equalsIgnoreCase (vst3ComponentClassId()))
        return refuse ("it belongs to another plug-in");

    const auto listOffset = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + Header::listOffsetAt);
    // The offset is read as signed, so a huge unsigned value turns negative and fails the first
    // test. The list may not start inside the header, and its own 8 bytes must fit before its ID
    // is looked at.
    if (listOffset < (juce::int64) Header::bytes || (juce::uint64) listOffset > size - Header::listHeaderBytes
        || ! isChunk (bytes + listOffset, Header::listId))
        return refuse ("its chunk list is damaged");
    const auto count = juce::ByteOrder::littleEndianInt (bytes + listOffset + Header::idBytes);
    // The count is capped first, which keeps the product small: at most 64 entries of 20 bytes,
    // 1280 in all.
    if (count > (juce::uint32) VstPresetLimits::maximumChunks
        || (size_t) listOffset + Header::listHeaderBytes + count * Header::listEntryBytes > size)
        return refuse ("its chunk list is damaged");

    const char* component = nullptr;
    size_t componentSize = 0;
    for (juce::uint32 i = 0; i < count; ++i)
    {
        const auto* entry = bytes + listOffset + Header::listHeaderBytes + i * Header::listEntryBytes;
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + Header::idBytes);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + Header::idBytes + 8);
        // The length is compared with what is left after the offset, so no sum can overflow. In a
        // file of 1000 bytes, offset 900 with length 100 passes and length 101 is refused.
        if (offset < 0 || length < 0 || (juce::uint64) offset > size || (juce::uint64) length > size - (size_t) offset)
            return refuse ("a chunk reaches past the end of the file");
        // The first component chunk is used and later ones are ignored, but the loop goes on so
        // that every entry's bounds are checked.
        if (isChunk (entry, Header::componentStateId) && component == nullptr)
        {
            component = bytes + offset;
            componentSize = (size_t) length;
        }
    }
    if (component == nullptr)
        return refuse ("it holds no settings");
    return readComponentState (component, componentSize);
}

VstPresetContent readVstPresetFile (const juce::File& file)
{
    const auto read = SafeFiles::readRegularFile (file.getFullPathName().toStdString(), (size_t) VstPresetLimits::maximumFileBytes);
    if (read.status.failed())
        return refuse (read.status.message);
    return readVstPreset (read.bytes.getData(), read.bytes.getSize());
}
} // namespace velmora
