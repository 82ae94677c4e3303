#pragma once

#include <cmath>

namespace velmora
{
// Coefficient a of the one-pole follower y = x + a (y - x) with time constant
// T seconds at sample rate fs: a = exp(-1 / (T fs)).
inline float onePoleCoefficient (double seconds, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / (seconds * sampleRate));
}
} // namespace velmora
