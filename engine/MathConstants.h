#pragma once

namespace velmora
{
// The one pi of the engine, in the precision each caller computes in.
template <typename T>
inline constexpr T pi = static_cast<T> (3.141592653589793238L);

template <typename T>
inline constexpr T twoPi = static_cast<T> (6.283185307179586477L);
} // namespace velmora
