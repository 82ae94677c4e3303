#include "engine/Engine.h"

#include <cmath>

namespace velmora
{
Engine::Targets Engine::mapSettings() const noexcept
{
    const auto& s = settings;
    const auto limit = (float) frequencyLimit;
    // The low cut stays 100 Hz below the high cut, and both within 20 Hz ... 0.45 fs.
    const auto limitCutoff = [limit] (float x) { return x < Settings::lowestCutoffHz ? Settings::lowestCutoffHz : std::min (x, limit); };
    const float lowCut = Settings::lowCutRange.clamp (s.lowCutHz);
    const float highCut = Settings::highCutRange.clamp (s.highCutHz);
    return {
        limitCutoff (std::min (lowCut, highCut - Settings::cutGapHz)),
        limitCutoff (highCut),
        Settings::percentRange.clamp (s.shimmerPercent) * 0.01f * fullShimmer,
        Settings::percentRange.clamp (s.mixPercent) * 0.01f,
        juce::Decibels::decibelsToGain (Settings::outputRange.clamp (s.outputDb)),
        Settings::percentRange.clamp (s.duckPercent) * 0.01f,
        Settings::widthRange.clamp (s.widthPercent) * 0.01f,
    };
}

const PitchInterval& Engine::interval() const noexcept
{
    return pitchIntervals[juce::roundToInt (Settings::pitchRange.clamp (settings.pitch))];
}

bool Engine::vocoderMode() const noexcept { return juce::roundToInt (Settings::twoWayRange.clamp (settings.shifter)) == 1; }
bool Engine::freezeOn() const noexcept { return settings.freeze > 0.5f; }
bool Engine::dualMode() const noexcept { return juce::roundToInt (Settings::twoWayRange.clamp (settings.freezeMode)) == 1; }

void Engine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    frequencyLimit = Settings::highestCutoffRatio * sampleRate;
    maximumBlock = maximumBlockSize;
    const auto targets = mapSettings();

    frontEnd.prepare (sampleRate, targets.lowCutHz, targets.highCutHz);
    live.prepare (sampleRate);
    freezeEngine.prepare (sampleRate);
    tankOutL = tankOutR = 0.0f;
    shimmer.prepare (sampleRate, vocoderMode());

    clearRequested.store (false);
    clearFade.prepare (sampleRate);

    const int steps = (int) std::floor (smoothingSeconds * sampleRate);
    const auto settle = [steps] (LinearSmoother& smoother, float value)
    {
        smoother.reset (steps);
        smoother.setCurrentAndTargetValue (value);
    };
    settle (shimmerAmount, targets.shimmer);
    settle (mixAmount, targets.mix);
    settle (outputGain, targets.output);
    settle (duckAmount, targets.duck);
    settle (widthAmount, targets.width);

    freezeEngine.reset (freezeOn(), dualMode());
    refreezeRequested.store (false);

    asleep = false;
    quietBlocks = 0;
    sleptSamples = 0;

    ducker.prepare (sampleRate);
}

void Engine::reset()
{
    prepare (sampleRate, maximumBlock);
}

// Block-rate settings, in the order the block loop relies on: networks and
// filters, smoother targets, the freeze state machine, then the requests.
void Engine::beginBlock() noexcept
{
    const auto& s = settings;
    live.configure (s.sizePercent, s.decaySeconds, s.dampingHz, s.modulationPercent);
    frontEnd.preDelay.setTarget (s.preDelayMs, (float) sampleRate);
    shimmer.configure (interval(), Settings::bloomRange.clamp (s.bloomSeconds), vocoderMode(), sampleRate, frequencyLimit);

    const auto targets = mapSettings();
    frontEnd.setCutoffTargets (targets.lowCutHz, targets.highCutHz);
    shimmerAmount.setTargetValue (targets.shimmer);
    mixAmount.setTargetValue (targets.mix);
    outputGain.setTargetValue (targets.output);
    duckAmount.setTargetValue (targets.duck);
    widthAmount.setTargetValue (targets.width);

    freezeEngine.update (freezeOn(), dualMode(), refreezeRequested.exchange (false));
    frontEnd.beginBlock();

    if (clearRequested.exchange (false))
        clearFade.start();

    freezeEngine.beginBlock();
}

void Engine::process (const float* const* input, float* const* output, int channels, int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (channels <= 0)
        return;

    const bool stereo = channels >= 2;
    const float* inLeft = input[0];
    const float* inRight = input[stereo ? 1 : 0];
    float* outLeft = output[0];
    float* outRight = output[stereo ? 1 : 0];

    float inputPeak = 0.0f;
    for (const float* channel : { inLeft, inRight })
    {
        if (numSamples <= 0)
            break;
        const auto range = juce::FloatVectorOperations::findMinAndMax (channel, numSamples);
        inputPeak = std::max (inputPeak, std::max (-range.getStart(), range.getEnd()));
    }

    if (asleep)
    {
        if (sleepAllowed && inputPeak < sleepThreshold && ! freezeOn() && ! clearRequested.load())
        {
            refreezeRequested.store (false); // nothing is frozen to capture again
            sleepBlock (inLeft, inRight, outLeft, outRight, stereo, numSamples);
            return;
        }
        wake();
    }

    beginBlock();

    const bool tapping = tapsActive.load (std::memory_order_relaxed);
    const auto written = (juce::uint32) taps.input.written.load (std::memory_order_relaxed);

    // An empty block has no peaks to judge by: retiring layers now would drop
    // a thawing layer that is still sounding.
    if (numSamples <= 0)
        return;

    const float normalisation = live.normalisation;

    for (int i = 0; i < numSamples; ++i)
    {
        if (clearFade.advance())
            flush();

        freezeEngine.startSample (live, { widthAmount.getCurrentValue(), mixAmount.getCurrentValue(), outputGain.getCurrentValue() });
        frontEnd.startSample();

        const float shimmerGain = shimmerAmount.getNextValue();
        const float mix = mixAmount.getNextValue();
        const float out = outputGain.getNextValue();
        const float duck = duckAmount.getNextValue();
        const float width = widthAmount.getNextValue();

        const float inL = inLeft[i];
        const float inR = inRight[i];

        // The shimmer return, from the previous sample's tank output.
        float returnL, returnR;
        shimmer.process (tankOutL, tankOutR, returnL, returnR);

        // A non-finite input sample would poison the tank for good, so the wet
        // path takes silence in its place; the dry path passes it untouched.
        const float wetInL = std::isfinite (inL) ? inL : 0.0f;
        const float wetInR = std::isfinite (inR) ? inR : 0.0f;
        float dL, dR;
        frontEnd.process (wetInL, wetInR, returnL * shimmerGain, returnR * shimmerGain, dL, dR);
        frontEnd.endSample();

        // The live network, then the stash ringing out a capture's old tail.
        const float liveGain = freezeEngine.nextLiveInput();
        float oL, oR;
        live.process (liveGain * dL, liveGain * dR, oL, oR, 0.0f);
        tankOutL = oL * normalisation * clearFade.gain;
        tankOutR = oR * normalisation * clearFade.gain;
        freezeEngine.addStash (dL, dR, clearFade.gain, tankOutL, tankOutR);

        // Width: the side signal scaled by 0 ... 1.5.
        const float mid = (tankOutL + tankOutR) * 0.5f;
        const float side = width * (tankOutL - tankOutR) * 0.5f;
        const float duckGain = ducker.process (std::max (std::abs (wetInL), std::abs (wetInR)), duck);
        const float wetL = (mid + side) * duckGain;
        const float wetR = (mid - side) * duckGain;

        // Frozen layers join after the mix and output gain, at the levels captured with them.
        const auto frozen = freezeEngine.renderLayers (dL, dR, clearFade.gain);

        if (stereo)
        {
            outLeft[i] = frozen.left + out * (inL + mix * (wetL - inL));
            outRight[i] = frozen.right + out * (inR + mix * (wetR - inR));
        }
        else
        {
            outLeft[i] = (frozen.left + frozen.right) * 0.5f + out * (inL + mix * ((wetL + wetR) * 0.5f - inL));
        }

        if (tapping)
        {
            const auto slot = (size_t) ((written + (juce::uint32) i) & (juce::uint32) SpectrumTap::mask);
            taps.input.store (slot, stereo ? (inL + inR) * 0.5f : inL);
            taps.tail.store (slot, (wetL + wetR) * 0.5f);
            taps.frozen.store (slot, (frozen.rawLeft + frozen.rawRight) * 0.5f);
        }
    }

    if (tapping)
        for (auto* tap : { &taps.input, &taps.tail, &taps.frozen })
            tap->written.fetch_add (numSamples, std::memory_order_release);

    freezeEngine.retireLayers();

    // Looking at every buffer costs about a block's worth of work, so only every
    // few quiet blocks.
    if (sleepAllowed && quietEnoughToSleep (inputPeak))
    {
        if (++quietBlocks >= blocksBetweenSleepChecks)
        {
            quietBlocks = 0;
            asleep = ringsBelowThreshold();
            sleptSamples = 0;
        }
    }
    else
    {
        quietBlocks = 0;
    }
}

bool Engine::quietEnoughToSleep (float inputPeak) const noexcept
{
    const auto& f = freezeEngine;
    return inputPeak < sleepThreshold && ! f.isFrozen() && ! f.layer (0).active && ! f.layer (1).active && ! f.stashRunning()
        && ! clearFade.pending && std::abs (tankOutL) < sleepThreshold && std::abs (tankOutR) < sleepThreshold;
}

// Everything that could still ring: the live network, the pre-delay and
// diffusers, the shifters' buffers.
bool Engine::ringsBelowThreshold() const noexcept
{
    float largest = std::max (frontEnd.largestMagnitude(), shimmer.largestMagnitude());
    for (const auto& line : live.lines)
        largest = std::max (largest, largestMagnitude (line));
    for (const float state : live.dampState)
        largest = std::max (largest, std::abs (state));
    return largest < sleepThreshold;
}

// A sleeping block: the output a silent tank gives (the dry signal through
// mix and output gain), and silence for the display's tail and frozen curves.
void Engine::sleepBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, bool stereo, int numSamples) noexcept
{
    const bool tapping = tapsActive.load (std::memory_order_relaxed);
    const auto written = (juce::uint32) taps.input.written.load (std::memory_order_relaxed);

    if (tapping)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto slot = (size_t) ((written + (juce::uint32) i) & (juce::uint32) SpectrumTap::mask);
            taps.input.store (slot, stereo ? (inLeft[i] + inRight[i]) * 0.5f : inLeft[i]);
            taps.tail.store (slot, 0.0f);
            taps.frozen.store (slot, 0.0f);
        }

    // out (in + mix (0 - in)): the dry part of the mix, times the output gain.
    if (! mixAmount.isSmoothing() && ! outputGain.isSmoothing())
    {
        const float gain = outputGain.getTargetValue() * (1.0f - mixAmount.getTargetValue());
        juce::FloatVectorOperations::multiply (outLeft, inLeft, gain, numSamples);
        if (stereo)
            juce::FloatVectorOperations::multiply (outRight, inRight, gain, numSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float mix = mixAmount.getNextValue();
            const float out = outputGain.getNextValue();
            const float inL = inLeft[i], inR = inRight[i];
            outLeft[i] = out * (inL + mix * (0.0f - inL));
            if (stereo)
                outRight[i] = out * (inR + mix * (0.0f - inR));
        }
    }

    if (tapping)
        for (auto* tap : { &taps.input, &taps.tail, &taps.frozen })
            tap->written.fetch_add (numSamples, std::memory_order_release);

    sleptSamples += numSamples;
}

// What slept is silent already; only the modulation and the shifters' grids
// must have kept time, so that what comes next sounds as if nothing had stopped.
void Engine::wake() noexcept
{
    live.skip (sleptSamples);
    shimmer.skip (sleptSamples);
    asleep = false;
    sleptSamples = 0;
    quietBlocks = 0;
}

void Engine::flush() noexcept
{
    frontEnd.flush();
    live.clear();
    freezeEngine.flush();
    shimmer.flush();
    tankOutL = tankOutR = 0.0f;
}
} // namespace velmora
