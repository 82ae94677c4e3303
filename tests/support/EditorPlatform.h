#pragma once

#include <cstddef>

// What hosting an editor on screen takes on each platform, as a DAW does it:
// one file per platform (support/posix, support/windows).
namespace velmora::test
{
// Whether editors can be shown: Linux needs an X display; Windows always has a desktop.
bool canShowEditors();

// What a host does once before it opens any window.
void prepareToShowEditors();

// Bytes the C runtime's heap holds in use, to see an editor that leaks.
std::size_t heapInUse();
} // namespace velmora::test
