#include "tests/support/EditorPlatform.h"

#include "tests/support/X11Host.h"

#include <malloc.h>

// Editors shown in X11 windows; the heap is glibc's.
namespace velmora::test
{
bool canShowEditors()
{
    return hasDisplay();
}

void prepareToShowEditors()
{
    prepareX11LikeAHost();
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}
} // namespace velmora::test
