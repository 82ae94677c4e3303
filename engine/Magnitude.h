#pragma once

#include <vector>

namespace velmora
{
// Below this a signal counts as silence: -120 dBFS.
inline constexpr float silentMagnitude = 1.0e-6f;

// The largest magnitude among count values: how loud what they hold can
// still get. A NaN among them makes the result NaN, which is never silent.
float largestMagnitude (const float* values, int count) noexcept;

inline float largestMagnitude (const std::vector<float>& values) noexcept
{
    return largestMagnitude (values.data(), (int) values.size());
}
} // namespace velmora
