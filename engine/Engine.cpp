#include "engine/Engine.h"

#include "engine/TempoSync.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
// Every setting within its range, once, in the units the stages take. The
// low cut stays cutGapHz below the high cut, and both within 20 Hz ... 0.45 fs.
Engine::Configs Engine::decode() const noexcept
{
    const auto& s = settings;
    const double frequencyLimit = Settings::highestCutoffRatio * sampleRate;
    const auto limit = (float) frequencyLimit;
    const auto limitCutoff = [limit] (float x) { return x < Settings::lowestCutoffHz ? Settings::lowestCutoffHz : std::min (x, limit); };
    const float lowCut = Settings::lowCutRange.clamp (s.lowCutHz);
    const float highCut = Settings::highCutRange.clamp (s.highCutHz);
    const auto percent = [] (float x) { return Settings::percentRange.clamp (x) * 0.01f; };
    const auto& interval = pitchIntervals[std::clamp ((int) s.pitch, 0, numPitchIntervals - 1)];

    // A tempo change moves the target, which the pre-delay glides to as to any other.
    const float preDelayMs = s.preDelaySync ? noteMilliseconds (s.preDelayNote, s.tempoBpm) : Settings::preDelayRange.clamp (s.preDelayMs);

    Configs c;
    c.input = { preDelayMs, limitCutoff (std::min (lowCut, highCut - Settings::cutGapHz)), limitCutoff (highCut) };
    c.network = { percent (s.sizePercent), Settings::decayRange.clamp (s.decaySeconds),
                  std::min ((double) Settings::dampingRange.clamp (s.dampingHz), frequencyLimit), percent (s.modulationPercent) };
    c.shimmer = { pitchRatio (interval), Settings::bloomRange.clamp (s.bloomSeconds),
                  s.shifter, frequencyLimit };
    c.freeze = { s.freeze, s.freezeMode };
    c.shimmerGain = percent (s.shimmerPercent) * fullShimmer;
    c.mix = percent (s.mixPercent);
    c.output = juce::Decibels::decibelsToGain (Settings::outputRange.clamp (s.outputDb));
    c.duck = percent (s.duckPercent);
    c.width = Settings::widthRange.clamp (s.widthPercent) * 0.01f;
    return c;
}

void Engine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    maximumBlock = maximumBlockSize;
    const auto c = decode();

    frontEnd.prepare (sampleRate, longestPreDelayMs, c.input);
    live.prepare (sampleRate);
    freezeEngine.prepare (sampleRate);
    tankOutL = tankOutR = 0.0f;
    shimmer.prepare (sampleRate, c.shimmer.shifter);

    clearRequested.store (false);
    clearFade.prepare (sampleRate);

    const int steps = (int) std::floor (smoothingSeconds * sampleRate);
    const auto settle = [steps] (LinearSmoother& smoother, float value)
    {
        smoother.reset (steps);
        smoother.setCurrentAndTargetValue (value);
    };
    settle (shimmerAmount, c.shimmerGain);
    settle (mixAmount, c.mix);
    settle (outputGain, c.output);
    settle (duckAmount, c.duck);
    settle (widthAmount, c.width);

    freezeEngine.reset (c.freeze);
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

// Block-rate settings, then the freeze state machine, then the requests.
void Engine::beginBlock() noexcept
{
    const auto c = decode();
    live.configure (c.network);
    frontEnd.configure (c.input);
    shimmer.configure (c.shimmer, sampleRate);
    shimmerAmount.setTargetValue (c.shimmerGain);
    mixAmount.setTargetValue (c.mix);
    outputGain.setTargetValue (c.output);
    duckAmount.setTargetValue (c.duck);
    widthAmount.setTargetValue (c.width);

    freezeEngine.configure (c.freeze, refreezeRequested.exchange (false));

    if (clearRequested.exchange (false))
        clearFade.start();

    tapping = tapsActive.load (std::memory_order_relaxed);
    tapsWritten = (std::uint32_t) taps.input.written.load (std::memory_order_relaxed);
}

void Engine::process (const float* const* input, float* const* output, int channels, int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (channels <= 0)
        return;

    const bool stereo = channels >= 2;
    const Channels io { input[0], input[stereo ? 1 : 0], output[0], output[stereo ? 1 : 0], stereo };
    const float inputPeak = peakOf (io, numSamples);

    if (asleep)
    {
        if (staysAsleep (inputPeak))
        {
            sleepBlock (io, numSamples);
            return;
        }
        wake();
    }

    beginBlock();

    // An empty block has no peaks to judge by: retiring layers now would drop
    // a thawing layer that is still sounding.
    if (numSamples <= 0)
        return;

    for (int start = 0; start < numSamples;)
        start += processRun (io, start, numSamples - start);

    publishTaps (numSamples);
    freezeEngine.retireLayers();
    updateSleep (inputPeak);
}

// One run of the block, stage by stage; returns its length.
int Engine::processRun (const Channels& io, int start, int remaining) noexcept
{
    const int count = runControls (std::min ({ remaining, live.readAhead(), freezeEngine.longestBlock() }));
    takeInput (io, start, count);
    readTank (count);
    shimmer.process (count, run.tankL, run.tankR, run.returnL, run.returnR);
    for (int n = 0; n < count; ++n)
    {
        run.returnL[n] *= run.shimmerGain[n];
        run.returnR[n] *= run.shimmerGain[n];
    }
    frontEnd.process (count, run.wetInL, run.wetInR, run.returnL, run.returnR, run.networkInL, run.networkInR);
    feedNetworks (count);
    mixOutput (io, start, count);
    tankOutL = run.tankL[count];
    tankOutR = run.tankR[count];
    return count;
}

// Each sample's start, in order: the clear fade (emptying everything when it
// ends), the freeze's releases and captures, and the smoothers. A clear's end
// or a capture changes the networks, so it only happens at a run's first
// sample: the run ends before it.
int Engine::runControls (int limit) noexcept
{
    for (int n = 0; n < limit; ++n)
    {
        if (n > 0 && (clearFade.endsNext() || freezeEngine.capturesNext()))
            return n;
        if (clearFade.advance())
            clearStages();
        run.clearGain[n] = clearFade.gain;
        freezeEngine.startSample (n, live, { widthAmount.getCurrentValue(), mixAmount.getCurrentValue(), outputGain.getCurrentValue() },
                                  run.freeze);
        run.shimmerGain[n] = shimmerAmount.getNextValue();
        run.mix[n] = mixAmount.getNextValue();
        run.output[n] = outputGain.getNextValue();
        run.duck[n] = duckAmount.getNextValue();
        run.width[n] = widthAmount.getNextValue();
    }
    return limit;
}

// A non-finite input sample would poison the tank for good, so the wet path
// takes silence in its place; the dry path passes it untouched.
void Engine::takeInput (const Channels& io, int start, int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        const float inL = io.inLeft[start + n], inR = io.inRight[start + n];
        run.wetInL[n] = std::isfinite (inL) ? inL : 0.0f;
        run.wetInR[n] = std::isfinite (inR) ? inR : 0.0f;
    }
}

// The tank output of each sample: the live network, through the clear fade,
// plus the stash ringing out a capture's old tail.
void Engine::readTank (int count) noexcept
{
    run.tankL[0] = tankOutL;
    run.tankR[0] = tankOutR;
    float* tankL = run.tankL + 1;
    float* tankR = run.tankR + 1;
    live.read (count, nullptr, tankL, tankR);
    const float normalisation = live.outputNormalisation();
    for (int n = 0; n < count; ++n)
    {
        tankL[n] = tankL[n] * normalisation * run.clearGain[n];
        tankR[n] = tankR[n] * normalisation * run.clearGain[n];
    }
    freezeEngine.addStash (count, run.freeze, run.clearGain, tankL, tankR);
}

// What the input stage made of the run goes into the live network, the stash
// and the newest layer; the layers play.
void Engine::feedNetworks (int count) noexcept
{
    for (int n = 0; n < count; ++n)
    {
        run.liveInL[n] = run.freeze.liveInput[n] * run.networkInL[n];
        run.liveInR[n] = run.freeze.liveInput[n] * run.networkInR[n];
    }
    live.write (count, run.liveInL, run.liveInR);
    freezeEngine.feedStash (run.freeze, run.networkInL, run.networkInR);
    freezeEngine.renderLayers (count, run.freeze, run.clearGain, run.networkInL, run.networkInR, run.frozen);
}

// Width (the side signal scaled by 0 ... 1.5), ducking, the mix and output
// gain; the frozen layers join after them, at the levels captured with them.
void Engine::mixOutput (const Channels& io, int start, int count) noexcept
{
    const auto& frozen = run.frozen;
    for (int n = 0; n < count; ++n)
    {
        const float tankL = run.tankL[n + 1], tankR = run.tankR[n + 1];
        const float mid = (tankL + tankR) * 0.5f;
        const float side = run.width[n] * (tankL - tankR) * 0.5f;
        const float duckGain = ducker.process (std::max (std::abs (run.wetInL[n]), std::abs (run.wetInR[n])), run.duck[n]);
        const float wetL = (mid + side) * duckGain;
        const float wetR = (mid - side) * duckGain;

        const int i = start + n;
        const float inL = io.inLeft[i], inR = io.inRight[i];
        const float mix = run.mix[n], out = run.output[n];
        if (io.stereo)
        {
            io.outLeft[i] = frozen.left[n] + out * (inL + mix * (wetL - inL));
            io.outRight[i] = frozen.right[n] + out * (inR + mix * (wetR - inR));
        }
        else
        {
            io.outLeft[i] = (frozen.left[n] + frozen.right[n]) * 0.5f + out * (inL + mix * ((wetL + wetR) * 0.5f - inL));
        }

        if (tapping)
            storeTaps (i, io.stereo ? (inL + inR) * 0.5f : inL, (wetL + wetR) * 0.5f, (frozen.rawLeft[n] + frozen.rawRight[n]) * 0.5f);
    }
}

void Engine::storeTaps (int i, float input, float tail, float frozen) noexcept
{
    const auto slot = (size_t) ((tapsWritten + (std::uint32_t) i) & (std::uint32_t) SpectrumTap::mask);
    taps.input.store (slot, input);
    taps.tail.store (slot, tail);
    taps.frozen.store (slot, frozen);
}

void Engine::publishTaps (int numSamples) noexcept
{
    if (tapping)
        for (auto* tap : { &taps.input, &taps.tail, &taps.frozen })
            tap->written.fetch_add (numSamples, std::memory_order_release);
}

float Engine::peakOf (const Channels& io, int numSamples) noexcept
{
    float peak = 0.0f;
    if (numSamples > 0)
        for (const float* channel : { io.inLeft, io.inRight })
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channel, numSamples);
            peak = std::max (peak, std::max (-range.getStart(), range.getEnd()));
        }
    return peak;
}

bool Engine::staysAsleep (float inputPeak) const noexcept
{
    return sleepAllowed && inputPeak < sleepThreshold && ! settings.freeze && ! clearRequested.load();
}

// Looking at every buffer costs about a block's worth of work, so only every
// few quiet blocks.
void Engine::updateSleep (float inputPeak) noexcept
{
    if (! (sleepAllowed && quietEnoughToSleep (inputPeak)))
    {
        quietBlocks = 0;
        return;
    }
    if (++quietBlocks >= blocksBetweenSleepChecks)
    {
        quietBlocks = 0;
        asleep = ringsBelowThreshold();
        sleptSamples = 0;
    }
}

bool Engine::quietEnoughToSleep (float inputPeak) const noexcept
{
    return inputPeak < sleepThreshold && ! freezeEngine.isSounding() && ! clearFade.pending
        && std::abs (tankOutL) < sleepThreshold && std::abs (tankOutR) < sleepThreshold;
}

// Everything that could still ring: the live network, the pre-delay and
// diffusers, the shifters' buffers.
bool Engine::ringsBelowThreshold() const noexcept
{
    return std::max ({ frontEnd.largestMagnitude(), shimmer.largestMagnitude(), live.largestMagnitude() }) < sleepThreshold;
}

// A sleeping block: the output a silent tank gives (the dry signal through
// mix and output gain), and silence for the display's tail and frozen curves.
void Engine::sleepBlock (const Channels& io, int numSamples) noexcept
{
    refreezeRequested.store (false); // nothing is frozen to capture again
    tapping = tapsActive.load (std::memory_order_relaxed);
    tapsWritten = (std::uint32_t) taps.input.written.load (std::memory_order_relaxed);

    if (tapping)
        for (int i = 0; i < numSamples; ++i)
            storeTaps (i, io.stereo ? (io.inLeft[i] + io.inRight[i]) * 0.5f : io.inLeft[i], 0.0f, 0.0f);

    // out (in + mix (0 - in)): the dry part of the mix, times the output gain.
    if (! mixAmount.isSmoothing() && ! outputGain.isSmoothing())
    {
        const float gain = outputGain.getTargetValue() * (1.0f - mixAmount.getTargetValue());
        juce::FloatVectorOperations::multiply (io.outLeft, io.inLeft, gain, numSamples);
        if (io.stereo)
            juce::FloatVectorOperations::multiply (io.outRight, io.inRight, gain, numSamples);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float mix = mixAmount.getNextValue();
            const float out = outputGain.getNextValue();
            const float inL = io.inLeft[i], inR = io.inRight[i];
            io.outLeft[i] = out * (inL + mix * (0.0f - inL));
            if (io.stereo)
                io.outRight[i] = out * (inR + mix * (0.0f - inR));
        }
    }

    publishTaps (numSamples);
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

// The end of a clear's fade: every stage back to silence; settings, smoothers
// and the freeze switch stay.
void Engine::clearStages() noexcept
{
    frontEnd.reset();
    live.reset();
    freezeEngine.clear();
    shimmer.reset();
    tankOutL = tankOutR = 0.0f;
}
} // namespace velmora
