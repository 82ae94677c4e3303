#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/GrainShifter.h"
#include "engine/OnePole.h"
#include "engine/PitchIntervals.h"
#include "engine/VocoderShifter.h"

#include <algorithm>
#include "engine/Magnitude.h"
#include "engine/SvfFilter.h"

#include <array>
#include <cmath>

namespace velmora
{
// The shimmer: the previous sample's tank output, band-limited, shifted down
// by the granular or the vocoder shifters (all four always run; the mode only
// moves a 20 ms crossfade), high-passed at 30 Hz and held back by the bloom
// swell. The engine adds it, scaled by the shimmer amount, to the network's input.
struct ShimmerPath
{
    using Filter = SvfFilter;

    static constexpr float highPassHz = 30.0f;
    static constexpr double crossfadeSeconds = 0.02;
    static constexpr double powerSeconds = 0.05;
    // Below this power the tail counts as silent and the bloom gain is 1.
    static constexpr float silentPower = 1.0e-18f;
    // Blooms this short are off.
    static constexpr float shortestBloomSeconds = 0.005f;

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
    // resting at 0). Unheard shifters keep their buffers and phases current
    // but skip (grains) or defer (vocoder) the output.
    bool grainsHeard = true;

    ShimmerPath()
    {
        // Two stages with these resonances make a fourth-order Butterworth low-pass.
        bandLimit1.setType (Filter::Type::lowpass);
        bandLimit1.setResonance (0.5412f);
        bandLimit2.setType (Filter::Type::lowpass);
        bandLimit2.setResonance (1.3066f);
        highPass.setType (Filter::Type::highpass);
        highPass.setResonance (juce::MathConstants<float>::sqrt2 * 0.5f);
        highPass.setCutoffFrequency (highPassHz);
    }

    void prepare (double sampleRate, bool vocoder)
    {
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

    // Block settings: the interval, the bloom time, the band limit below the
    // highest frequency the engine lets through, and the mode's crossfade target.
    void configure (const PitchInterval& interval, float bloomSeconds, bool vocoder, double sampleRate, double frequencyLimit) noexcept
    {
        const float ratio = pitchRatio (interval);
        for (auto& shifter : grainShifters)
            shifter.ratio = ratio;
        for (auto& shifter : vocoderShifters)
            shifter.ratio = ratio;

        // exp(-3) ~ 0.05: the bloom follower covers 95 % of a rise in `bloomSeconds`.
        bloomEnabled = bloomSeconds > shortestBloomSeconds;
        bloomCoefficient = bloomEnabled ? (float) std::exp (-3.0 / (sampleRate * bloomSeconds)) : 0.0f;

        const auto cutoff = (float) (frequencyLimit / std::max ((double) ratio, 1.0));
        bandLimit1.setCutoffFrequency (cutoff);
        bandLimit2.setCutoffFrequency (cutoff);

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

    // One sample: the shifted, bloom-weighted return from the tank's previous output.
    void process (float tankL, float tankR, float& returnL, float& returnR) noexcept
    {
        const float grainsWeight = grainsMix.getNextValue();
        const float vocoderWeight = vocoderMix.getNextValue();

        float limited[2] { tankL, tankR }, grains[2], shifted[2];
        bandLimit1.processPair (limited[0], limited[1]);
        bandLimit2.processPair (limited[0], limited[1]);
        if (grainsHeard)
        {
            GrainShifter::processPair (grainShifters[0], grainShifters[1], limited[0], limited[1], grains[0], grains[1]);
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                grainShifters[(size_t) ch].listen (limited[ch]);
                grains[ch] = 0.0f;
            }
        }
        for (int ch = 0; ch < 2; ++ch)
        {
            const float v = vocoderShifters[(size_t) ch].processSample (limited[ch]);
            shifted[ch] = vocoderWeight * v + grainsWeight * grains[ch];
        }
        highPass.processPair (shifted[0], shifted[1]);

        // Bloom: a slow follower of the shimmer's power holds a sudden rise back,
        // B = sqrt(bloom power / power) <= 1; falls follow at once. Off, the
        // follower tracks the power itself and B is 1.
        const float p = (shifted[1] * shifted[1] + shifted[0] * shifted[0]) * 0.5f;
        shimmerPower = p + powerSmoothing * (shimmerPower - p);
        float bloomGain = 1.0f;
        if (bloomEnabled && bloomPower < shimmerPower)
            bloomPower = shimmerPower + bloomCoefficient * (bloomPower - shimmerPower);
        else
            bloomPower = shimmerPower;
        if (bloomEnabled && shimmerPower > silentPower)
            bloomGain = std::sqrt (bloomPower / shimmerPower);

        returnL = shifted[0] * bloomGain;
        returnR = shifted[1] * bloomGain;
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
        const auto scan = [&largest] (const std::vector<float>& values) { largest = std::max (largest, velmora::largestMagnitude (values)); };
        for (const auto& shifter : grainShifters)
            scan (shifter.buffer);
        for (const auto& shifter : vocoderShifters)
            largest = std::max (largest, shifter.largestMagnitude());
        return largest;
    }

    void flush() noexcept
    {
        for (auto& shifter : grainShifters)
            shifter.flush();
        for (auto& shifter : vocoderShifters)
            shifter.flush();
        for (auto* filter : { &bandLimit1, &bandLimit2, &highPass })
            filter->reset();
        shimmerPower = bloomPower = 0.0f;
    }
};
} // namespace velmora
