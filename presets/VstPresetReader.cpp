/*
 * Extracts this plug-in's parameter values and preset name from a VST3 preset container. The
 * header, class ID and chunk list are checked against the length in hand, then the first component
 * chunk is decoded as a state tree. A stage that fails returns through refuse, which leaves ok
 * false and gives a one-line reason; ok turns true only after the last parameter has been
 * converted.
 */
#include "presets/VstPresetReader.h"

#include "presets/PresetFiles.h"
#include "presets/SafeFiles.h"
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
// Header: "VST3", version, 32-character class ID, offset of the chunk list.
constexpr size_t headerBytes = 48;
constexpr size_t listEntryBytes = 20; // ID, offset, size

VstPresetContent refuse (const juce::String& problem)
{
    VstPresetContent content;
    content.problem = problem;
    return content;
}

// The whole text must be one finite number.
bool parseNumber (const juce::String& text, float& result)
{
    const auto utf8 = text.trim().toStdString();
    // Without this check strtod would consume nothing, end would equal the end of the text, and an
    // empty value would pass as 0.
    if (utf8.empty())
        return false;
    char* end = nullptr;
    const auto value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return false;
    result = (float) value;
    // A double such as 1e300 is finite but has no finite float, so the narrowed value is tested
    // again.
    return std::isfinite (result);
}

VstPresetContent readComponentState (const char* data, size_t size)
{
    // The cast to int fits because the chunk lies inside a file already held to maximumFileBytes.
    auto tree = readStateBlob (data, (int) size);
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (StateFormat::rootType))
        return refuse ("its settings are damaged");
    upgradeState (tree);

    VstPresetContent content;
    content.name = tree.getProperty (PresetProperties::name).toString();
    content.values = defaultPresetValues();
    const auto& table = Parameters::table();
    for (const auto& child : tree)
    {
        if (! child.hasType (StateFormat::parameterType))
            continue;
        const auto id = child.getProperty (StateFormat::idProperty).toString();
        for (size_t i = 0; i < table.size(); ++i)
        {
            // An id missing from the table matches no row and is ignored. If an id appears twice,
            // the later child overwrites the earlier one.
            if (id != table[i].id)
                continue;
            float value = 0.0f;
            // Returning a fresh refusal drops the values converted so far, so no half-loaded
            // preset gets out.
            if (! parseNumber (child.getProperty (StateFormat::valueProperty).toString(), value))
                return refuse ("the value of " + id + " is not a number");
            content.values[i] = juce::jlimit (table[i].range.min, table[i].range.max, value);
        }
    }
    content.ok = true;
    return content;
}
} // namespace

VstPresetContent readVstPreset (const void* data, size_t size)
{
    // With 48 bytes present, the magic, the class ID at 8 to 39 and the list offset at 40 to 47
    // can be read without further checks.
    if (data == nullptr || size < headerBytes)
        return refuse ("the file is too short");
    if (size > (size_t) VstPresetLimits::maximumFileBytes)
        return refuse ("the file is too large");
    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VST3", 4) != 0)
        return refuse ("it is not a VST3 preset");
    juce::String classId;
    for (size_t i = 8; i < 40; ++i)
        if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) bytes[i]) >= 0)
            classId += juce::String::charToString ((juce::juce_wchar) (unsigned char) bytes[i]);
    if (! classId.equalsIgnoreCase (vst3ComponentClassId()))
        return refuse ("it belongs to another plug-in");

    const auto listOffset = (juce::int64) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    // The offset tests must come before memcmp, which reads at that offset. Since size is at least
    // 48, size - 8 cannot wrap, and it leaves room for the list's ID and count.
    if (listOffset < (juce::int64) headerBytes || (juce::uint64) listOffset > size - 8
        || std::memcmp (bytes + listOffset, "List", 4) != 0)
        return refuse ("its chunk list is damaged");
    const auto count = juce::ByteOrder::littleEndianInt (bytes + listOffset + 4);
    // A list at offset 100 with 2 entries needs 100 + 8 + 2 * 20 = 148 bytes.
    if (count > (juce::uint32) VstPresetLimits::maximumChunks
        || (size_t) listOffset + 8 + count * listEntryBytes > size)
        return refuse ("its chunk list is damaged");

    const char* component = nullptr;
    size_t componentSize = 0;
    for (juce::uint32 i = 0; i < count; ++i)
    {
        const auto* entry = bytes + listOffset + 8 + i * listEntryBytes;
        const auto offset = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 4);
        const auto length = (juce::int64) juce::ByteOrder::littleEndianInt64 (entry + 12);
        // Comparing length with what remains after offset avoids a sum that could overflow; the
        // offset test before it keeps the subtraction from wrapping.
        if (offset < 0 || length < 0 || (juce::uint64) offset > size || (juce::uint64) length > size - (size_t) offset)
            return refuse ("a chunk reaches past the end of the file");
        // The first component chunk wins, but the loop goes on so that later entries are still
        // bounds-checked.
        if (std::memcmp (entry, "Comp", 4) == 0 && component == nullptr)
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
    if (read.problem.isNotEmpty())
        return refuse (read.problem);
    return readVstPreset (read.bytes.getData(), read.bytes.getSize());
}
} // namespace velmora
