#include "bench/HeapInUse.h"

#include <malloc.h>

// msvcrt's heap, walked block by block (large blocks among them).
namespace velmora::bench
{
std::size_t heapInUse()
{
    std::size_t used = 0;
    _HEAPINFO entry {};
    while (_heapwalk (&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    return used;
}
} // namespace velmora::bench
