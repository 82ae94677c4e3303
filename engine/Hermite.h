#pragma once

#include "engine/Lanes.h"

namespace velmora
{
// Four-point, third-order Hermite (Catmull-Rom) interpolation between y0 and y1
// at fraction t, shared by the network's and the grain shifter's reads; for
// one float or, lane by lane, for a vector of them.
template <typename Value>
inline Value hermite (Value ym1, Value y0, Value y1, Value y2, Value t) noexcept
{
    const Value c1 = 0.5f * (y1 - ym1);
    const Value c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const Value c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}

// The samples one read needs: one before its position and two after it.
inline constexpr int hermiteTaps = 4;

// Four reads at once, each given as its four taps in a row (ym1, y0, y1, y2):
// the rows are transposed so that each tap has a vector, then interpolated
// lane by lane at the four fractions.
inline Float4 hermiteRows (Float4 a, Float4 b, Float4 c, Float4 d, Float4 t) noexcept
{
    const Float4 lowAB = __builtin_shufflevector (a, b, 0, 4, 1, 5), highAB = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Float4 lowCD = __builtin_shufflevector (c, d, 0, 4, 1, 5), highCD = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    return hermite (__builtin_shufflevector (lowAB, lowCD, 0, 1, 4, 5), __builtin_shufflevector (lowAB, lowCD, 2, 3, 6, 7),
                    __builtin_shufflevector (highAB, highCD, 0, 1, 4, 5), __builtin_shufflevector (highAB, highCD, 2, 3, 6, 7), t);
}
} // namespace velmora
