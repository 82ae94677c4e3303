#pragma once

#include <cstring>

namespace velmora
{
// Four floats on SIMD lanes, as the compiler's vector extension (SSE on x86,
// NEON on ARM): each operation acts lane by lane, with the same rounding as
// the scalar one, so code written on lanes gives the scalar code's results.
using Float4 = float __attribute__ ((vector_size (16)));
using Int4 = int __attribute__ ((vector_size (16)));
using Float2 = float __attribute__ ((vector_size (8)));
using Int2 = int __attribute__ ((vector_size (8)));
using Double2 = double __attribute__ ((vector_size (16)));
using Long2 = long long __attribute__ ((vector_size (16)));

// Per lane, where `mask` is set (all ones), a; elsewhere b.
inline Int4 select (Int4 mask, Int4 a, Int4 b) noexcept { return (mask & a) | (~mask & b); }
inline Int2 select (Int2 mask, Int2 a, Int2 b) noexcept { return (mask & a) | (~mask & b); }
inline Double2 select (Long2 mask, Double2 a, Double2 b) noexcept { return (Double2) (((Long2) a & mask) | ((Long2) b & ~mask)); }

inline Float4 load4 (const float* source) noexcept
{
    Float4 x;
    std::memcpy (&x, source, sizeof x);
    return x;
}

inline Float2 load2 (const float* source) noexcept
{
    Float2 x;
    std::memcpy (&x, source, sizeof x);
    return x;
}

inline void store4 (float* destination, Float4 x) noexcept { std::memcpy (destination, &x, sizeof x); }
inline void store4 (int* destination, Int4 x) noexcept { std::memcpy (destination, &x, sizeof x); }
inline void store2 (float* destination, Float2 x) noexcept { std::memcpy (destination, &x, sizeof x); }
inline void store2 (int* destination, Int2 x) noexcept { std::memcpy (destination, &x, sizeof x); }
} // namespace velmora
