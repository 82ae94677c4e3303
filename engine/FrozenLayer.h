#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Fdn.h"
#include "engine/MathConstants.h"

#include <cmath>

namespace velmora
{
// One frozen copy of the tank: its own network held at the 600 s gains, a
// one-second fade-in, a release fade and three seconds of level matching
// towards the loudness the live tail had at capture.
struct FrozenLayer
{
    Fdn network;
    juce::SmoothedValue<float> freezeAmount;
    bool active = false;
    bool releasing = false;
    float normalisation = 1.0f;
    float width = 1.0f;
    float mix = 0.0f;
    float outputGain = 1.0f;
    float releaseGain = 1.0f;
    float releaseStep = 0.0f;
    float progress = 0.0f;
    float blockPeak = 0.0f;
    float targetPowerL = 0.0f, targetPowerR = 0.0f;
    float powerL = 0.0f, powerR = 0.0f;
    float correctionL = 0.0f, correctionR = 0.0f;
    int correctionCountdown = 0;

    static constexpr float matchHeadroom = 0.70794576f; // -1.5 dB

    // The layer's raised-cosine fade-in, 0 -> 1 over its progress; exactly 1
    // at the end. The stash rings out along its complement.
    static float fadeIn (float progress) noexcept
    {
        return progress >= 1.0f ? 1.0f : 0.5f - 0.5f * std::cos (pi<float> * progress);
    }

    // One sample of the level matcher for one channel: smoothed power, and while
    // the countdown runs a correction that may only attenuate (0.25 ... 1).
    static void matchLevel (float p, float& power, float targetPower, float& correction,
                            bool adapting, float levelSmoothing, float correctionSmoothing) noexcept
    {
        power = levelSmoothing * power + (1.0f - levelSmoothing) * p;
        if (! adapting)
            return;
        const float q = power > 1.0e-20f ? juce::jlimit (0.25f, 1.0f, std::sqrt (targetPower / power)) : 1.0f;
        correction = q + correctionSmoothing * (correction - q);
    }
};
} // namespace velmora
