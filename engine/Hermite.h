#pragma once

namespace velmora
{
// Four-point, third-order Hermite (Catmull-Rom) interpolation between y0 and y1
// at fraction t, shared by the network's and the grain shifter's reads.
inline float hermite (float ym1, float y0, float y1, float y2, float t) noexcept
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
    return ((c3 * t + c2) * t + c1) * t + y0;
}
} // namespace velmora
