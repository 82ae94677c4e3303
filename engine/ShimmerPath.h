#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/GrainShifter.h"
#include "engine/OnePole.h"
#include "engine/VocoderShifter.h"

#include "engine/Choices.h"
#include "engine/Magnitude.h"
#include "engine/RunLength.h"
#include "engine/SvfFilter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora
{
struct StageProbe;

// The shimmer: the previous sample's tank output, band-limited, shifted down
// by the granular or the vocoder shifters (all four always run; the mode only
// moves a 20 ms crossfade), high-passed at 30 Hz and held back by the bloom
// swell. The engine adds it, scaled by the shimmer amount, to the network's input.
class ShimmerPath
{
public:
    using Filter = SvfFilter;

    static constexpr float highPassHz = 30.0f;
    static constexpr double crossfadeSeconds = 0.02;
    static constexpr double powerSeconds = 0.05;
    // Below this power the tail counts as silent and the bloom gain is 1.
    static constexpr float silentPower = 1.0e-18f;
    // Blooms this short are off.
    static constexpr float shortestBloomSeconds = 0.005f;
    // The longest block process() takes at once.
    static constexpr int maxBlock = longestRun;

    using Shifter = velmora::Shifter;

    // Block settings in plain units, already within their ranges.
    struct Config
    {
        float ratio = 0.5f;        // the shift, below 1
        float bloomSeconds = 0.0f; // 0 ... 4
        Shifter shifter = Shifter::grains;
        double bandLimitHz = 20000.0; // the highest frequency the engine lets through
    };


    ShimmerPath()
    {
        // Two stages with these resonances make a fourth-order Butterworth low-pass.
        bandLimit1.setType (Filter::Type::lowpass);
        bandLimit1.setResonance (0.5412f);
        bandLimit2.setType (Filter::Type::lowpass);
        bandLimit2.setResonance (1.3066f);
        highPass.setType (Filter::Type::highpass);
        highPass.setResonance (butterworthResonance);
        highPass.setCutoffFrequency (highPassHz);
    }

    void prepare (double sampleRate, Shifter mode)
    {
        const bool vocoder = mode == Shifter::vocoder;
        for (auto& shifter : grainShifters)
            shifter.prepare (sampleRate);
        for (auto& shifter : vocoderShifters)
            shifter.prepare (sampleRate);
        for (auto* filter : { &bandLimit1, &bandLimit2, &highPass })
            filter->prepare (sampleRate);

        const int steps = (int) std::floor (crossfadeSeconds * sampleRate);
        for (auto* mix : { &grainsMix, &vocoderMix })
            mix->reset (steps);
        grainsMix.setCurrentAndTargetValue (vocoder ? 0.0f : 1.0f);
        vocoderMix.setCurrentAndTargetValue (vocoder ? 1.0f : 0.0f);

        shimmerPower = bloomPower = 0.0f;
        powerSmoothing = onePoleCoefficient (powerSeconds, sampleRate);
        updateListening();
    }

    void configure (const Config& config, double sampleRate) noexcept
    {
        for (auto& shifter : grainShifters)
            shifter.configure (config.ratio);
        for (auto& shifter : vocoderShifters)
            shifter.configure (config.ratio);

        // exp(-3) ~ 0.05: the bloom follower covers 95 % of a rise in `bloomSeconds`.
        bloomEnabled = config.bloomSeconds > shortestBloomSeconds;
        bloomCoefficient = bloomEnabled ? (float) std::exp (-3.0 / (sampleRate * config.bloomSeconds)) : 0.0f;

        // A shift down by r moves the band limit down with it: what passes stays below the limit.
        const auto cutoff = (float) (config.bandLimitHz / std::max ((double) config.ratio, 1.0));
        bandLimit1.setCutoffFrequency (cutoff);
        bandLimit2.setCutoffFrequency (cutoff);

        const bool vocoder = config.shifter == Shifter::vocoder;
        grainsMix.setTargetValue (vocoder ? 0.0f : 1.0f);
        vocoderMix.setTargetValue (vocoder ? 1.0f : 0.0f);
        updateListening();
    }

    // A weight resting at 0 multiplies the shifters' output by 0 for the whole
    // block, so nobody can hear it.
    void updateListening() noexcept
    {
        const auto heard = [] (const juce::SmoothedValue<float>& weight) { return weight.isSmoothing() || weight.getCurrentValue() != 0.0f; };
        grainsHeard = heard (grainsMix);
        for (auto& shifter : vocoderShifters)
            shifter.setOutputWanted (heard (vocoderMix));
    }

    // A block: from the tank's output one sample earlier (tankL/R[n] is the
    // output before sample n), the shifted, bloom-weighted return.
    void process (int count, const float* tankL, const float* tankR, float* returnL, float* returnR) noexcept
    {
        alignas (16) float limitedL[maxBlock], limitedR[maxBlock], grainsL[maxBlock], grainsR[maxBlock];
        alignas (16) float vocoderL[maxBlock], vocoderR[maxBlock];

        for (int n = 0; n < count; ++n)
        {
            float l = tankL[n], r = tankR[n];
            bandLimit1.processPair (l, r);
            bandLimit2.processPair (l, r);
            limitedL[n] = l;
            limitedR[n] = r;
        }

        if (grainsHeard)
        {
            GrainShifter::processPair (grainShifters[0], grainShifters[1], limitedL, limitedR, grainsL, grainsR, count);
        }
        else
        {
            grainShifters[0].listen (limitedL, count);
            grainShifters[1].listen (limitedR, count);
            for (int n = 0; n < count; ++n)
                grainsL[n] = grainsR[n] = 0.0f;
        }
        vocoderShifters[0].process (limitedL, vocoderL, count);
        vocoderShifters[1].process (limitedR, vocoderR, count);

        for (int n = 0; n < count; ++n)
        {
            const float grainsWeight = grainsMix.getNextValue();
            const float vocoderWeight = vocoderMix.getNextValue();
            float shifted[2] { vocoderWeight * vocoderL[n] + grainsWeight * grainsL[n],
                               vocoderWeight * vocoderR[n] + grainsWeight * grainsR[n] };
            highPass.processPair (shifted[0], shifted[1]);
            const float bloomGain = bloom (shifted[0], shifted[1]);
            returnL[n] = shifted[0] * bloomGain;
            returnR[n] = shifted[1] * bloomGain;
        }
    }

    // Bloom: a slow follower of the shimmer's power holds a sudden rise back,
    // B = sqrt(bloom power / power) <= 1; falls follow at once. Off, the
    // follower tracks the power itself and B is 1.
    float bloom (float left, float right) noexcept
    {
        const float p = (right * right + left * left) * 0.5f;
        shimmerPower = p + powerSmoothing * (shimmerPower - p);
        float bloomGain = 1.0f;
        if (bloomEnabled && bloomPower < shimmerPower)
            bloomPower = shimmerPower + bloomCoefficient * (bloomPower - shimmerPower);
        else
            bloomPower = shimmerPower;
        if (bloomEnabled && shimmerPower > silentPower)
            bloomGain = std::sqrt (bloomPower / shimmerPower);
        return bloomGain;
    }

    // Keeps the shifters' grain phases and hop grids in time while the engine sleeps.
    void skip (long long samples) noexcept
    {
        for (auto& shifter : grainShifters)
            shifter.skip (samples);
        for (auto& shifter : vocoderShifters)
            shifter.skip (samples);
    }

    // The largest magnitude in the shifters' buffers: what they still have to play.
    float largestMagnitude() const noexcept
    {
        float largest = 0.0f;
        for (const auto& shifter : grainShifters)
            largest = std::max (largest, shifter.largestMagnitude());
        for (const auto& shifter : vocoderShifters)
            largest = std::max (largest, shifter.largestMagnitude());
        return largest;
    }

    // Back to silence.
    void reset() noexcept
    {
        for (auto& shifter : grainShifters)
            shifter.reset();
        for (auto& shifter : vocoderShifters)
            shifter.reset();
        for (auto* filter : { &bandLimit1, &bandLimit2, &highPass })
            filter->reset();
        shimmerPower = bloomPower = 0.0f;
    }
private:
    friend struct StageProbe;

    Filter bandLimit1, bandLimit2, highPass;
    std::array<GrainShifter, 2> grainShifters;
    std::array<VocoderShifter, 2> vocoderShifters;
    juce::SmoothedValue<float> grainsMix, vocoderMix;
    float shimmerPower = 0.0f;
    float bloomPower = 0.0f;
    float powerSmoothing = 0.0f;
    float bloomCoefficient = 0.0f;
    bool bloomEnabled = false;
    // Whether each pair of shifters is heard this block (its weight is not
    // resting at 0). Unheard grain shifters keep their buffers current but
    // skip the output; unheard vocoders only keep their input.
    bool grainsHeard = true;
};
} // namespace velmora
