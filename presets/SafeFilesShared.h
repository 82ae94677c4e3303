#pragma once

#include "presets/SafeFiles.h"

#include <algorithm>
#include <string>

// What the preset folder's file operations share on every platform: the
// temporary files' names, the stale age, the messages. Each platform's file
// (presets/posix, presets/windows) implements SafeFiles.h on its own calls.
namespace velmora::SafeFiles::shared
{
// Hidden, so that neither this plug-in nor a host lists one as a preset.
inline const std::string temporaryPrefix = ".velmora-";
inline const std::string temporarySuffix = ".tmp";
// No write takes this long: an older temporary file was left by one that was interrupted.
inline constexpr long long staleSeconds = 60;

inline constexpr const char* tooLarge = "the file is too large";
inline constexpr const char* unreadable = "the file cannot be read";

inline Read refused (const juce::String& problem)
{
    Read read;
    read.status = Result::fail (Result::Outcome::cannotRead, problem);
    return read;
}

// One byte past the cap tells a file over it, whatever size was reported.
// readSome (into, most) reads up to `most` bytes: how many, 0 at the end,
// below 0 on an error.
template <typename ReadSome>
Read readAtMost (ReadSome&& readSome, size_t maximumBytes, size_t reportedBytes)
{
    Read read;
    read.bytes.setSize (std::min (reportedBytes, maximumBytes) + 1);
    size_t got = 0;
    for (;;)
    {
        if (got > maximumBytes)
            return refused (tooLarge);
        if (got == read.bytes.getSize())
            read.bytes.setSize (std::min (maximumBytes + 1, std::max ((size_t) 4096, 2 * got)));
        const long long n = readSome (static_cast<char*> (read.bytes.getData()) + got, read.bytes.getSize() - got);
        if (n < 0)
            return refused (unreadable);
        if (n == 0)
            break;
        got += (size_t) n;
    }
    read.bytes.setSize (got);
    return read;
}
} // namespace velmora::SafeFiles::shared
