#pragma once

#include <cstddef>

// Bytes the C runtime's heap holds in use, large blocks included, for what one
// plug-in instance holds: one file per platform (bench/posix, bench/windows).
namespace velmora::bench
{
std::size_t heapInUse();
} // namespace velmora::bench
