#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/OnePole.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
// Ducks the wet signal under the dry input: a peak follower (5 ms attack,
// 100 ms release) drives an attenuation of up to 24 dB x amount, rising
// linearly in dB from an envelope of -50 dBFS (none) to -20 dBFS (full).
struct Ducker
{
    static constexpr double attackSeconds = 0.005;
    static constexpr double releaseSeconds = 0.1;
    static constexpr float fullDepthDb = -24.0f;
    static constexpr float onsetDbfs = -50.0f;
    static constexpr float spanDb = 30.0f; // onset to full depth

    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;

    void prepare (double sampleRate) noexcept
    {
        envelope = 0.0f;
        attack = onePoleCoefficient (attackSeconds, sampleRate);
        release = onePoleCoefficient (releaseSeconds, sampleRate);
    }

    // One sample: follows the input peak and returns the wet gain for a duck
    // amount of 0 ... 1.
    float process (float peak, float amount) noexcept
    {
        // e = p + k (e - p), k the attack coefficient while rising, the release one while falling
        envelope = peak + (peak > envelope ? attack : release) * (envelope - peak);
        // Below the onset the gain is exactly 1, so the pow is skipped there.
        const float level = amount > 0.0f ? juce::Decibels::gainToDecibels (envelope) - onsetDbfs : 0.0f;
        if (! (level > 0.0f))
            return 1.0f;
        return juce::Decibels::decibelsToGain (fullDepthDb * amount * std::min (1.0f, level / spanDb));
    }
};
} // namespace velmora
