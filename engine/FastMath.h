#pragma once

#include <cmath>

// Branch-light replacements for the transcendental functions the shifters and
// the delay network call per sample or per bin. Each stays within a stated
// error of the libm function it replaces (checked by the engine tests).
namespace velmora::fastmath
{
// sin(2 pi p) for p in [0, 1); odd Taylor series to degree 17 after folding
// into [-pi/2, pi/2] with selects, so loops over it vectorise. |error| < 1e-11.
inline double sinCycles (double p) noexcept
{
    double x = p >= 0.5 ? p - 1.0 : p; // [-0.5, 0.5)
    x = x > 0.25 ? 0.5 - x : x;
    x = x < -0.25 ? -0.5 - x : x;
    const double t = 6.283185307179586 * x; // [-pi/2, pi/2]
    const double s = t * t;
    return t * (1.0 + s * (-1.0 / 6.0 + s * (1.0 / 120.0 + s * (-1.0 / 5040.0 + s * (1.0 / 362880.0
              + s * (-1.0 / 39916800.0 + s * (1.0 / 6227020800.0 + s * (-1.0 / 1307674368000.0
              + s * (1.0 / 355687428096000.0)))))))));
}

// atan2 (y, x) in single precision: octant folding, then the atan series on
// |z| <= tan(pi/8). |error| < 4e-7 rad, about the float spacing near pi.
inline float atan2 (float y, float x) noexcept
{
    const float ax = std::abs (x), ay = std::abs (y);
    const float big = ax > ay ? ax : ay;
    const float small = ax > ay ? ay : ax;
    float a = big > 0.0f ? small / big : 0.0f; // [0, 1]

    // atan(a) = pi/4 + atan((a - 1) / (a + 1)) above tan(pi/8)
    const bool upper = a > 0.41421356f;
    const float z = upper ? (a - 1.0f) / (a + 1.0f) : a;
    const float s = z * z;
    float r = z * (1.0f + s * (-1.0f / 3.0f + s * (1.0f / 5.0f + s * (-1.0f / 7.0f + s * (1.0f / 9.0f
              + s * (-1.0f / 11.0f + s * (1.0f / 13.0f + s * (-1.0f / 15.0f))))))));
    if (upper)
        r += 0.78539816f;

    if (ay > ax)
        r = 1.57079633f - r;
    if (x < 0.0f)
        r = 3.14159265f - r;
    return std::signbit (y) ? -r : r;
}

// sin (x) and cos (x) in single precision: reduction by pi/2 in three parts
// (Cody-Waite), then Taylor series on [-pi/4, pi/4] and a quadrant swap done
// with selects rather than branches. Measured against libm: |error| < 2e-7
// for |x| < 4, < 3e-7 below 1000 (the vocoder's phases stay under about
// 810), < 2e-6 below 20000 (past about 13000 the reduction is no longer exact).
inline void sincos (float x, float& sine, float& cosine) noexcept
{
    const float scaled = x * 0.63661977f; // 2 / pi
    const int quadrant = (int) (scaled + (scaled < 0.0f ? -0.5f : 0.5f));
    const float n = (float) quadrant;
    const float r = ((x - n * 1.5703125f) - n * 4.837512969970703125e-4f) - n * 7.54978995489188216e-8f;
    const float r2 = r * r;
    const float s = r * (1.0f + r2 * (-1.0f / 6.0f + r2 * (1.0f / 120.0f + r2 * (-1.0f / 5040.0f + r2 * (1.0f / 362880.0f)))));
    const float c = 1.0f + r2 * (-0.5f + r2 * (1.0f / 24.0f + r2 * (-1.0f / 720.0f + r2 * (1.0f / 40320.0f + r2 * (-1.0f / 3628800.0f)))));
    const bool swap = (quadrant & 1) != 0;
    const float sinBase = swap ? c : s;
    const float cosBase = swap ? s : c;
    sine = (quadrant & 2) != 0 ? -sinBase : sinBase;
    cosine = ((quadrant + 1) & 2) != 0 ? -cosBase : cosBase;
}

// Rounds half away from zero as std::round does for |x| < 2^31 (a zero
// result is always +0). The correction is computed, not branched on: in the
// vocoder its direction is as good as random.
inline float roundHalfAway (float x) noexcept
{
    const float t = (float) (int) x; // truncation; x - t is exact
    const float f = x - t;
    return t + (float) ((int) (f >= 0.5f) - (int) (f <= -0.5f));
}
} // namespace velmora::fastmath
