#pragma once

#include "presets/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora
{
// The file operations under the user's presets. Paths are a folder and one
// raw file name joined here, never parsed, so no name can lead out of its
// folder. Reading never waits on a pipe or device nor takes more than it was
// asked for, and a write reaches the disk before it is reported done.
namespace SafeFiles
{
struct Read
{
    juce::MemoryBlock bytes;
    Result status; // cannotRead, with why, when not read
};

// A regular file, or a link to one, of at most maximumBytes, whatever size the file system reports.
Read readRegularFile (const std::string& path, size_t maximumBytes);

std::string join (const std::string& folder, const std::string& name);

// The raw names in the folder, without "." and "..".
std::vector<std::string> entryNames (const std::string& folder);

// Following links.
bool isDirectory (const std::string& path);

// Changes whenever a name in the folder is added, removed or renamed (and
// when the folder itself is replaced); 0 for no folder.
std::uint64_t changeStamp (const std::string& folder);

// Written to a temporary file in the folder and flushed, then renamed over the
// name and the folder flushed: the name holds the old bytes or the new, whatever happens.
bool writeDurably (const std::string& folder, const std::string& name, const void* data, size_t size);

// Refused when another file has the name already (a change of letter case only is the same file).
bool renameWithoutReplacing (const std::string& folder, const std::string& from, const std::string& to);

bool removeDurably (const std::string& folder, const std::string& name);

// A write's temporary file: never a preset. Once it is stale it is one an
// interrupted write left, which removeStaleTemporaries takes away.
bool isTemporaryName (const std::string& name);
void removeStaleTemporaries (const std::string& folder);
} // namespace SafeFiles
} // namespace velmora
