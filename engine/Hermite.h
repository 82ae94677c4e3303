#pragma once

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
} // namespace velmora
