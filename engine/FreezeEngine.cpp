/*
 * Holds a reverb tail by copying the live network into one of two layers, which then play beside
 * it. configure() turns changes of the freeze switch into a request, and capture() fills a free
 * layer and a stash, then empties the live network. In a block, recordLayers() and stepReleases()
 * track fades sample by sample, the stash and layers are read and then fed using those recorded
 * gains, and retireLayers() frees layers that have died away. A network must be read before it is
 * fed, and longestBlock() limits how many samples one pass may cover.
 */
#include "engine/FreezeEngine.h"

#include "engine/MathConstants.h"
#include "engine/OnePole.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
float perSampleStep (double seconds, double sampleRate)
{
    // The step of a linear ramp between 0 and 1: 0.03 s at 48 kHz gives 1/1440. The lower bound of
    // one sample keeps the step at 1 or less for very short or zero times.
    return (float) (1.0 / std::max (seconds * sampleRate, 1.0));
}
} // namespace

void FreezeEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // All networks share one rate because capture() copies state between them without reallocating
    // their lines.
    for (auto& layer : layers)
        layer.network.prepare (sampleRate);
    stashNetwork.prepare (sampleRate);
    stashActive = false;
}

void FreezeEngine::reset (const Config& config)
{
    const double fs = sampleRate;
    // Takes over the switch as it stands, so the next configure() sees no change and requests no
    // capture for a freeze that is already on.
    frozen = config.freeze;
    dualFreeze = config.mode == Mode::dual;

    // A freeze that is on while preparing has no layer: in Single mode the live
    // network then takes no input until the freeze is released.
    const int rampSteps = (int) std::floor (freezeRampSeconds * fs);
    liveGain.reset (rampSteps);
    // Sets the gain without a ramp, so a start in Single mode with freeze on lets no input
    // through.
    liveGain.setCurrentAndTargetValue (! frozen || dualFreeze ? 1.0f : 0.0f);

    livePowerL = livePowerR = 0.0f;
    levelSmoothing = onePoleCoefficient (levelSeconds, fs);
    correctionSmoothing = onePoleCoefficient (correctionSeconds, fs);

    progressStep = perSampleStep (fadeInSeconds, fs);
    releaseStep = perSampleStep (releaseSeconds, fs);
    fastReleaseStep = perSampleStep (forcedReleaseSeconds, fs);

    for (auto& layer : layers)
    {
        layer.freezeAmount.reset (rampSteps);
        layer.freezeAmount.setCurrentAndTargetValue (0.0f);
    }
    silenceLayers();
    liveFadeStep = perSampleStep (liveFadeSeconds, fs);
}

// No layer sounding or pending, and the live network's input fully open.
void FreezeEngine::silenceLayers() noexcept
{
    for (auto& layer : layers)
    {
        // Only flags and gains change. The networks keep their contents, which are not played
        // while inactive and are overwritten by the next capture.
        layer.active = layer.releasing = false;
        layer.releaseGain = 1.0f;
        layer.progress = 0.0f;
    }
    activeLayer = -1;
    captureRequested = false;
    liveFade = 1.0f;
}

void FreezeEngine::configure (const Config& config, bool refreeze)
{
    const bool freezeOn = config.freeze;
    const bool dualMode = config.mode == Mode::dual;
    if (freezeOn && ! frozen)
    {
        frozen = true;
        captureRequested = true;
        // The mode is latched when freeze goes on; changing it during a hold has no effect until
        // the next freeze.
        dualFreeze = dualMode;
        if (! dualFreeze)
            liveGain.setCurrentAndTargetValue (0.0f);
    }
    else if (freezeOn)
    {
        // A refreeze during a hold stacks a new capture in Dual mode and is ignored in Single
        // mode.
        if (refreeze && dualFreeze)
            captureRequested = true;
    }
    else if (frozen)
    {
        frozen = false;
        // A request still waiting for a free slot is dropped when freeze is released.
        captureRequested = false;
        // The layer thaws over 50 ms and then decays with its captured settings.
        if (activeLayer >= 0)
            layers[(size_t) activeLayer].freezeAmount.setTargetValue (0.0f);
        liveGain.setTargetValue (1.0f);
    }

    // The peak builds up from here through the following renders, and retireLayers() judges
    // silence by it.
    for (auto& layer : layers)
        layer.blockPeak = 0.0f;
}

bool FreezeEngine::releaseEndsNext() const noexcept
{
    for (const auto& layer : layers)
        if (layer.releasing && layer.releaseGain - layer.releaseStep <= 0.0f)
            return true;
    return false;
}

int FreezeEngine::longestBlock() const noexcept
{
    int longest = maxBlock;
    // Only networks that are sounding limit the block; an idle layer with short delays does not.
    if (stashActive)
        longest = std::min (longest, stashNetwork.readAhead());
    for (const auto& layer : layers)
        if (layer.active)
            longest = std::min (longest, layer.network.readAhead());
    return longest;
}

void FreezeEngine::recordLayers (int n, float newest, Gains& gains) noexcept
{
    if (stashActive)
    {
        // Counts the samples for which the stash sounds. The sample on which the fade-in reaches 1
        // is still included, so the read and write counts agree even though the flag drops here.
        gains.stashSamples = n + 1;
        if (newest >= 1.0f)
            stashActive = false;
    }

    for (size_t k = 0; k < 2; ++k)
    {
        auto& layer = layers[k];
        if (! layer.active)
            continue;
        gains.layerSamples[k] = n + 1;
        // The fade-in is recorded before progress moves on, so a new layer's first sample uses
        // progress 0.
        gains.fadeIn[k][n] = FrozenLayer::fadeIn (layer.progress);
        layer.progress = std::min (layer.progress + progressStep, 1.0f);
        gains.release[k][n] = layer.releaseGain;
    }
}

void FreezeEngine::stepReleases() noexcept
{
    for (auto& layer : layers)
    {
        if (! layer.releasing)
            continue;
        layer.releaseGain -= layer.releaseStep;
        if (layer.releaseGain <= 0.0f)
        {
            // The slot is free from here on, and its gain goes back to 1 for the next capture.
            layer.active = layer.releasing = false;
            layer.releaseGain = 1.0f;
        }
    }
}

void FreezeEngine::capture (Fdn& live, const Levels& levels) noexcept
{
    const int current = activeLayer;
    const int target = ! layers[0].active ? 0 : (! layers[1].active ? 1 : -1);
    if (target < 0)
    {
        // captureRequested stays set, so the capture can be tried again once a slot is free.
        forceReleases (current);
        return;
    }

    // current can equal target when the newest layer has already ended and its slot is being
    // reused; there is then nothing to release.
    if (current >= 0 && current != target)
    {
        auto& previous = layers[(size_t) current];
        // A layer already releasing keeps its step, which forceReleases() may have made faster.
        if (previous.active && ! previous.releasing)
        {
            previous.releasing = true;
            previous.releaseStep = releaseStep;
        }
    }

    // What has not yet faded out of the previous stash carries over into this capture.
    if (current >= 0 && stashActive)
        live.addScaled (stashNetwork, 1.0f - FrozenLayer::fadeIn (layers[(size_t) current].progress));

    // Both copies start from the same state: the layer goes on to freeze while the stash decays
    // normally, and they crossfade. The copies must come before live.reset(), which removes the
    // tail from the live network so that it is not heard twice.
    layers[(size_t) target].network.copyFrom (live);
    stashNetwork.copyFrom (live);
    stashActive = true;
    live.reset();
    startLayer (layers[(size_t) target], live.outputNormalisation(), levels);

    liveFade = 0.0f;
    activeLayer = target;
    captureRequested = false;
}

// Both slots busy: the older one(s) go within 30 ms, and the capture waits for a slot.
void FreezeEngine::forceReleases (int current) noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        if (k == current)
            continue;
        auto& layer = layers[(size_t) k];
        layer.releasing = true;
        // The larger step wins, and the gain continues from where it is: at 0.5 with a step of
        // 1/1440, the layer ends after 720 samples.
        layer.releaseStep = std::max (layer.releaseStep, fastReleaseStep);
    }
}

// A layer just captured: the levels of the moment, its fade-in from the
// start, and the level matching towards the live tail's loudness.
void FreezeEngine::startLayer (FrozenLayer& layer, float normalisation, const Levels& levels) noexcept
{
    layer.normalisation = normalisation;
    // Width, mix and output are latched here, so later changes to those settings leave a held
    // layer as it was.
    layer.width = levels.width;
    layer.mix = levels.mix;
    layer.outputGain = levels.output;
    // The current value has to be set first, so that the ramp starts from 0 even if the slot's
    // last ramp ended elsewhere.
    layer.freezeAmount.setCurrentAndTargetValue (0.0f);
    layer.freezeAmount.setTargetValue (1.0f);
    layer.releaseGain = 1.0f;
    layer.progress = 0.0f;
    // The running power starts at the live tail's level instead of climbing from zero, which would
    // mislead the level matching at the start.
    layer.powerL = livePowerL;
    layer.powerR = livePowerR;
    layer.targetPowerL = livePowerL * FrozenLayer::matchHeadroom;
    layer.targetPowerR = livePowerR * FrozenLayer::matchHeadroom;
    layer.correctionL = layer.correctionR = 1.0f;
    layer.correctionCountdown = (int) (sampleRate * matchingSeconds);
    layer.active = true;
    layer.releasing = false;
}

// The stash rings out the pre-capture tail along the complement of the newest layer's fade-in.
void FreezeEngine::addStash (int count, const Gains& gains, const float* clearGain, float* tankL, float* tankR) noexcept
{
    if (const int stashed = gains.stashSamples; stashed > 0)
    {
        alignas (16) float sL[maxBlock], sR[maxBlock];
        // Read without a freeze curve, so the stash decays normally. At a fade-in of 0.25 it is
        // weighted by 0.75.
        stashNetwork.read (stashed, nullptr, sL, sR);
        const float normalisation = stashNetwork.outputNormalisation();
        for (int n = 0; n < stashed; ++n)
        {
            const float w = (1.0f - gains.newestFadeIn[n]) * clearGain[n] * normalisation;
            tankL[n] += sL[n] * w;
            tankR[n] += sR[n] * w;
        }
    }
    for (int n = 0; n < count; ++n)
    {
        // Measured after the stash is added, so a capture made during a crossfade is matched to
        // the whole tail. It runs over the full count, even when the stash ends early.
        livePowerL = levelSmoothing * livePowerL + (1.0f - levelSmoothing) * (tankL[n] * tankL[n]);
        livePowerR = levelSmoothing * livePowerR + (1.0f - levelSmoothing) * (tankR[n] * tankR[n]);
    }
}

void FreezeEngine::feedStash (const Gains& gains, const float* dL, const float* dR) noexcept
{
    // Uses the recorded count instead of stashActive, which may have dropped within this block. It
    // must follow addStash(), whose read left these samples waiting in the stash network.
    const int stashed = gains.stashSamples;
    alignas (16) float inL[maxBlock], inR[maxBlock];
    for (int n = 0; n < stashed; ++n)
    {
        inL[n] = gains.newestInput[n] * dL[n];
        inR[n] = gains.newestInput[n] * dR[n];
    }
    stashNetwork.write (stashed, inL, inR);
}

void FreezeEngine::renderLayers (int count, const Gains& gains, const float* clearGain, const float* dL, const float* dR,
                                 Output& out) noexcept
{
    // The layers add into these buffers, so they are cleared even when nothing sounds.
    for (auto* channel : { out.left, out.right, out.rawLeft, out.rawRight })
        std::fill (channel, channel + count, 0.0f);

    for (int k = 0; k < 2; ++k)
    {
        // Can be below the block length when a release ends partway; the samples after that stay
        // as they are.
        const int sounding = gains.layerSamples[k];
        if (sounding == 0)
            continue;
        renderLayer (k, sounding, gains, clearGain, out);

        // Only the newest layer takes input, along the complement of the live fade.
        alignas (16) float inL[maxBlock], inR[maxBlock];
        for (int n = 0; n < sounding; ++n)
        {
            const float e = k == activeLayer ? gains.newestInput[n] : 0.0f;
            inL[n] = e * dL[n];
            inR[n] = e * dR[n];
        }
        layers[(size_t) k].network.write (sounding, inL, inR);
    }
}

void FreezeEngine::renderLayer (int k, int count, const Gains& gains, const float* clearGain, Output& out) noexcept
{
    auto& layer = layers[(size_t) k];
    alignas (16) float freeze[maxBlock], yL[maxBlock], yR[maxBlock];
    for (int n = 0; n < count; ++n)
        freeze[n] = layer.freezeAmount.getNextValue();
    layer.network.read (count, freeze, yL, yR);

    const float norm = layer.normalisation;
    const float wet = layer.mix * layer.outputGain;
    for (int n = 0; n < count; ++n)
    {
        // Level correction adapts only while the countdown runs.
        const bool adapting = layer.correctionCountdown > 0;
        if (adapting)
            --layer.correctionCountdown;
        // Matching sees the normalised sample before correction, so the correction does not feed
        // back into its own measurement.
        FrozenLayer::matchLevel ((yL[n] * norm) * (yL[n] * norm), layer.powerL, layer.targetPowerL, layer.correctionL,
                                 adapting, levelSmoothing, correctionSmoothing);
        FrozenLayer::matchLevel ((yR[n] * norm) * (yR[n] * norm), layer.powerR, layer.targetPowerR, layer.correctionR,
                                 adapting, levelSmoothing, correctionSmoothing);
        const float zL = yL[n] * layer.correctionL;
        const float zR = yR[n] * layer.correctionR;

        // A quarter-sine release: sin(pi/2 x gain).
        const float releaseGain = gains.release[k][n];
        // At a release gain of 0.5 this gives sin (pi/4) = 0.707. The test avoids a sine per
        // sample for layers that are not releasing.
        const float release = releaseGain >= 1.0f ? 1.0f : std::sin (pi<float> * 0.5f * releaseGain);
        const float gain = clearGain[n] * norm * release * gains.fadeIn[k][n] * 0.5f;

        const float m = (zL + zR) * gain;
        // The 0.5 in gain makes these the mid and side signals. With the other gains at 1, inputs
        // of 0.8 and 0.2 give mid 0.5 and side 0.3: width 1 returns 0.8 and 0.2, width 0 gives 0.5
        // on both sides.
        const float s = layer.width * (zL - zR) * gain;
        const float left = m + s, right = m - s;
        // Taken before mix and output gain, so a layer captured with the mix at zero is not
        // mistaken for a silent one.
        layer.blockPeak = std::max (layer.blockPeak, std::abs (left) + std::abs (right));
        out.rawLeft[n] += left;
        out.rawRight[n] += right;
        out.left[n] += left * wet;
        out.right[n] += right * wet;
    }
}

void FreezeEngine::retireLayers() noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        auto& layer = layers[(size_t) k];
        const bool holding = frozen && activeLayer == k;
        // A layer retires only after its thaw has finished and its peak is low. The held layer is
        // exempt however quiet it is, and releasing layers are left to stepReleases().
        if (layer.active && ! layer.releasing && ! holding && ! layer.freezeAmount.isSmoothing()
            && layer.freezeAmount.getCurrentValue() <= 0.0f && layer.blockPeak < silentPeak)
        {
            layer.active = false;
            // The stash follows the newest layer's fade-in, which stops with the
            // layer: without this it would ring on unheard for ever.
            if (k == activeLayer)
                stashActive = false;
        }
    }
}

void FreezeEngine::clear() noexcept
{
    for (auto& layer : layers)
        layer.network.reset();
    stashNetwork.reset();
    stashActive = false;
    // frozen is left alone, so a freeze that is still on does not capture again by itself; that
    // takes a new press, or a refreeze in Dual mode.
    silenceLayers();
}
} // namespace velmora
