#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace velmora
{
// Below this a signal counts as silence: -120 dBFS.
inline constexpr float silentMagnitude = 1.0e-6f;

// The largest magnitude in a buffer: how loud what it holds can still get.
inline float largestMagnitude (const std::vector<float>& values) noexcept
{
    if (values.empty())
        return 0.0f;
    const auto range = juce::FloatVectorOperations::findMinAndMax (values.data(), (int) values.size());
    return std::max (-range.getStart(), range.getEnd());
}
} // namespace velmora
