#pragma once

#include <algorithm>

namespace velmora::lv2
{
// The host's bypass (the lv2:enabled port): the processed signal's share of
// the output, moving linearly between 0 and 1 over fadeSeconds so that
// switching never clicks.
struct BypassFade
{
    static constexpr double fadeSeconds = 0.02;

    float gain = 1.0f;
    float target = 1.0f;
    float step = 1.0f;

    void prepare (double sampleRate, bool enabled) noexcept
    {
        step = (float) (1.0 / (fadeSeconds * sampleRate));
        gain = target = enabled ? 1.0f : 0.0f;
    }

    void setEnabled (bool enabled) noexcept { target = enabled ? 1.0f : 0.0f; }

    bool fullyOn() const noexcept { return gain == 1.0f && target == 1.0f; }
    bool fullyOff() const noexcept { return gain == 0.0f && target == 0.0f; }

    // The processed share for the next sample: g += clamp (target - g, -step, step).
    float next() noexcept
    {
        gain = target > gain ? std::min (target, gain + step) : std::max (target, gain - step);
        return gain;
    }
};
} // namespace velmora::lv2
