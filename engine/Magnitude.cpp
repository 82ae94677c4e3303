#include "engine/Magnitude.h"

#include "engine/VectorClones.h"

#include <cstdint>
#include <cstring>

namespace velmora
{
namespace
{
// With the sign bit cleared, IEEE floats order as their bit patterns do (NaNs
// above infinity), so the largest magnitude is an integer maximum, which
// vectorises without any reordering question. A function with load-time
// clones stays local to one file, so that the program has exactly one of it.
VELMORA_VECTOR_CLONES std::uint32_t largestMagnitudeBits (const float* __restrict values, int count) noexcept
{
    std::uint32_t largest = 0;
    for (int i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, values + i, sizeof bits);
        bits &= 0x7fffffffu;
        largest = bits > largest ? bits : largest;
    }
    return largest;
}
} // namespace

float largestMagnitude (const float* values, int count) noexcept
{
    const std::uint32_t bits = largestMagnitudeBits (values, count);
    float largest;
    std::memcpy (&largest, &bits, sizeof largest);
    return largest;
}
} // namespace velmora
