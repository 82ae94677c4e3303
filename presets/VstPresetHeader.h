#pragma once

#include <cstddef>

namespace velmora
{
// Steinberg's .vstpreset layout, as both our reader and our writer follow
// it; numbers are little-endian. The header is "VST3", a version, the
// component's 32-character class ID and the offset of the chunk list; the
// list is "List", a count, and for each chunk its ID, offset and size.
struct VstPresetHeader
{
    static constexpr const char* fileId = "VST3";
    static constexpr int version = 1;
    static constexpr size_t idBytes = 4;
    static constexpr size_t classIdOffset = 8;
    static constexpr size_t classIdBytes = 32;
    static constexpr size_t listOffsetAt = classIdOffset + classIdBytes;
    static constexpr size_t bytes = listOffsetAt + 8;

    static constexpr const char* listId = "List";
    static constexpr size_t listHeaderBytes = idBytes + 4; // ID, count
    static constexpr size_t listEntryBytes = idBytes + 8 + 8; // ID, offset, size

    static constexpr const char* componentStateId = "Comp";
    static constexpr const char* metaInfoId = "Info";
};
} // namespace velmora
