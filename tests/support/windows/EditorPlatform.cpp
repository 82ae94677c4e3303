#include "tests/support/EditorPlatform.h"

#include <malloc.h>

// Editors shown in Win32 windows, which need no preparing; the heap is msvcrt's,
// which the plug-in DLL shares with the host.
namespace velmora::test
{
bool canShowEditors()
{
    return true;
}

void prepareToShowEditors() {}

std::size_t heapInUse()
{
    std::size_t used = 0;
    _HEAPINFO entry {};
    while (_heapwalk (&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    return used;
}
} // namespace velmora::test
