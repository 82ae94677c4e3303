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
struct StageProbe;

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
class InputStage
{
public:
    using Filter = SvfFilter;
    using FrequencySmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    static constexpr double glideSeconds = 0.02;
    // Block settings in plain units, already within their ranges.
    struct Config
    {
        float preDelayMs = 0.0f;
        float lowCutHz = 20.0f;
        float highCutHz = 20000.0f;
    };


    InputStage()
    {
        lowCutFilter.setType (Filter::Type::highpass);
        lowCutFilter.setResonance (butterworthResonance);
        highCutFilter.setType (Filter::Type::lowpass);
        highCutFilter.setResonance (butterworthResonance);
    }

    // The cutoffs start settled at the initial settings' values; the pre-delay
    // jumps to its first configured delay.
    void prepare (double sampleRate, float longestPreDelayMs, const Config& initial)
    {
        preDelay.prepare (sampleRate, longestPreDelayMs);
        for (size_t stage = 0; stage < 4; ++stage)
        {
            diffusers[0][stage].prepare (sampleRate, diffuserStages[stage].leftMs);
            diffusers[1][stage].prepare (sampleRate, diffuserStages[stage].rightMs);
        }
        for (auto* filter : { &lowCutFilter, &highCutFilter })
            filter->prepare (sampleRate);

        const int steps = (int) std::floor (glideSeconds * sampleRate);
        lowCutHz.reset (steps);
        lowCutHz.setCurrentAndTargetValue (initial.lowCutHz);
        highCutHz.reset (steps);
        highCutHz.setCurrentAndTargetValue (initial.highCutHz);
        lowCutFilter.setCutoffFrequency (lowCutHz.getCurrentValue());
        highCutFilter.setCutoffFrequency (highCutHz.getCurrentValue());
    }

    // Block start. Recomputing a filter costs a tan(), so the cutoffs follow
    // per sample only while they glide.
    void configure (const Config& config) noexcept
    {
        preDelay.setTarget (config.preDelayMs);
        lowCutHz.setTargetValue (config.lowCutHz);
        highCutHz.setTargetValue (config.highCutHz);
        cutoffsGlide = lowCutHz.isSmoothing() || highCutHz.isSmoothing();
        if (! cutoffsGlide)
        {
            lowCutFilter.setCutoffFrequency (lowCutHz.getTargetValue());
            highCutFilter.setCutoffFrequency (highCutHz.getTargetValue());
        }
    }

    // A block of both channels: the input plus the (scaled) shimmer return
    // in, what feeds the networks out.
    void process (int count, const float* inL, const float* inR, const float* shimmerL, const float* shimmerR,
                  float* outL, float* outR) noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            if (cutoffsGlide)
            {
                lowCutFilter.setCutoffFrequency (lowCutHz.getNextValue());
                highCutFilter.setCutoffFrequency (highCutHz.getNextValue());
            }
            preDelay.step();
            float l = preDelay.process (0, inL[n]) + shimmerL[n];
            float r = preDelay.process (1, inR[n]) + shimmerR[n];
            preDelay.advance();
            lowCutFilter.processPair (l, r);
            highCutFilter.processPair (l, r);
            outL[n] = l;
            outR[n] = r;
        }
        diffuse (diffusers[0], outL, count);
        diffuse (diffusers[1], outR, count);
    }

    // The soft clip and the four all-passes of one channel, in place.
    static void diffuse (std::array<Allpass, 4>& chain, float* x, int count) noexcept
    {
        for (int n = 0; n < count; ++n)
        {
            float y = softClip (x[n]);
            for (size_t stage = 0; stage < 4; ++stage)
                y = chain[stage].process (y, diffuserStages[stage].gain);
            x[n] = y;
        }
    }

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

    // Back to silence; the delay and the cutoffs stay where they are.
    void reset() noexcept
    {
        preDelay.reset();
        for (auto& chain : diffusers)
            for (auto& stage : chain)
                stage.reset();
        lowCutFilter.reset();
        highCutFilter.reset();
    }
private:
    friend struct StageProbe;

    PreDelay preDelay;
    std::array<std::array<Allpass, 4>, 2> diffusers;
    Filter lowCutFilter, highCutFilter;
    FrequencySmoother lowCutHz, highCutHz;
    bool cutoffsGlide = false;
};
} // namespace velmora
