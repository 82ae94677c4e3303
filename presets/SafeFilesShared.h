#pragma once

#include "presets/SafeFiles.h"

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
} // namespace velmora::SafeFiles::shared
