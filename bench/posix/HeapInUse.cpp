#include "bench/HeapInUse.h"

#include <malloc.h>

// glibc's heap: small blocks, and the large ones it maps on their own.
namespace velmora::bench
{
std::size_t heapInUse()
{
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
} // namespace velmora::bench
