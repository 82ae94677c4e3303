#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Allpass.h"
#include "engine/PreDelay.h"

#include "engine/Magnitude.h"
#include "engine/SvfFilter.h"

#include <array>
#include <cmath>

namespace velmora
{
// Bounds the network input to +-2: identity up to 1, then 1 + a / (a + 1) with
// a = |x| - 1 above it.
inline float softClip (float x) noexcept
{
    const float magnitude = std::abs (x);
    if (magnitude <= 1.0f)
        return x;
    const float a = magnitude - 1.0f;
    return std::copysign (a / (a + 1.0f) + 1.0f, x);
}

// What feeds the networks, per channel: pre-delay, plus the shimmer return,
// the low-cut and high-cut filters (their cutoffs glide multiplicatively over
// 20 ms), the soft clip and a chain of four all-pass diffusers.
struct InputStage
{
    using Filter = SvfFilter;
    using FrequencySmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    static constexpr double glideSeconds = 0.02;

    PreDelay preDelay;
    std::array<std::array<Allpass, 4>, 2> diffusers;
    Filter lowCutFilter, highCutFilter;
    FrequencySmoother lowCutHz, highCutHz;
    bool cutoffsGlide = false;

    InputStage()
    {
        const float butterworth = juce::MathConstants<float>::sqrt2 * 0.5f;
        lowCutFilter.setType (Filter::Type::highpass);
        lowCutFilter.setResonance (butterworth);
        highCutFilter.setType (Filter::Type::lowpass);
        highCutFilter.setResonance (butterworth);
    }

    void prepare (double sampleRate, float lowCut, float highCut)
    {
        preDelay.prepare (sampleRate);
        for (size_t stage = 0; stage < 4; ++stage)
        {
            diffusers[0][stage].prepare (sampleRate, diffuserStages[stage].leftMs);
            diffusers[1][stage].prepare (sampleRate, diffuserStages[stage].rightMs);
        }
        for (auto* filter : { &lowCutFilter, &highCutFilter })
            filter->prepare (sampleRate);

        const int steps = (int) std::floor (glideSeconds * sampleRate);
        lowCutHz.reset (steps);
        lowCutHz.setCurrentAndTargetValue (lowCut);
        highCutHz.reset (steps);
        highCutHz.setCurrentAndTargetValue (highCut);
        lowCutFilter.setCutoffFrequency (lowCutHz.getCurrentValue());
        highCutFilter.setCutoffFrequency (highCutHz.getCurrentValue());
    }

    void setCutoffTargets (float lowCut, float highCut) noexcept
    {
        lowCutHz.setTargetValue (lowCut);
        highCutHz.setTargetValue (highCut);
    }

    // Block start, after the targets are set: recomputing a filter costs a tan(),
    // so the cutoffs follow per sample only while they glide.
    void beginBlock() noexcept
    {
        cutoffsGlide = lowCutHz.isSmoothing() || highCutHz.isSmoothing();
        if (! cutoffsGlide)
        {
            lowCutFilter.setCutoffFrequency (lowCutHz.getTargetValue());
            highCutFilter.setCutoffFrequency (highCutHz.getTargetValue());
        }
    }

    // Sample start: the gliding cutoffs and the pre-delay's read position.
    void startSample() noexcept
    {
        if (cutoffsGlide)
        {
            lowCutFilter.setCutoffFrequency (lowCutHz.getNextValue());
            highCutFilter.setCutoffFrequency (highCutHz.getNextValue());
        }
        preDelay.step();
    }

    // One sample of both channels: the input plus the shimmer return in, what
    // feeds the networks out.
    void process (float inL, float inR, float shimmerL, float shimmerR, float& outL, float& outR) noexcept
    {
        float x[2] { preDelay.process (0, inL) + shimmerL, preDelay.process (1, inR) + shimmerR };
        lowCutFilter.processPair (x[0], x[1]);
        highCutFilter.processPair (x[0], x[1]);
        for (size_t channel = 0; channel < 2; ++channel)
        {
            float y = softClip (x[channel]);
            for (size_t stage = 0; stage < 4; ++stage)
                y = diffusers[channel][stage].process (y, diffuserStages[stage].gain);
            x[channel] = y;
        }
        outL = x[0];
        outR = x[1];
    }

    void endSample() noexcept { preDelay.advance(); }

    // The largest magnitude held in the pre-delay and the diffusers.
    float largestMagnitude() const noexcept
    {
        float largest = 0.0f;
        const auto scan = [&largest] (const std::vector<float>& values) { largest = std::max (largest, velmora::largestMagnitude (values)); };
        for (const auto& buffer : preDelay.buffers)
            scan (buffer);
        for (const auto& chain : diffusers)
            for (const auto& stage : chain)
                scan (stage.buffer);
        return largest;
    }

    void flush() noexcept
    {
        preDelay.clear();
        for (auto& chain : diffusers)
            for (auto& stage : chain)
                stage.clear();
        lowCutFilter.reset();
        highCutFilter.reset();
    }
};
} // namespace velmora
