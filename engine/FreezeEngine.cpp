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
    return (float) (1.0 / std::max (seconds * sampleRate, 1.0));
}
} // namespace

void FreezeEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& layer : layers)
        layer.network.prepare (sampleRate);
    stashNetwork.prepare (sampleRate);
    stashActive = false;
}

void FreezeEngine::reset (bool freezeOn, bool dualMode)
{
    const double fs = sampleRate;
    frozen = freezeOn;
    dualFreeze = dualMode;

    // A freeze that is on while preparing has no layer: in Single mode the live
    // network then takes no input until the freeze is released.
    const int rampSteps = (int) std::floor (freezeRampSeconds * fs);
    liveGain.reset (rampSteps);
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
        layer.active = layer.releasing = false;
        layer.releaseGain = 1.0f;
        layer.progress = 0.0f;
    }
    activeLayer = -1;
    captureRequested = false;
    liveFade = 1.0f;
}

void FreezeEngine::update (bool freezeOn, bool dualMode, bool refreeze)
{
    if (freezeOn && ! frozen)
    {
        frozen = true;
        captureRequested = true;
        dualFreeze = dualMode;
        if (! dualFreeze)
            liveGain.setCurrentAndTargetValue (0.0f);
    }
    else if (freezeOn)
    {
        if (refreeze && dualFreeze)
            captureRequested = true;
    }
    else if (frozen)
    {
        frozen = false;
        captureRequested = false;
        // The layer thaws over 50 ms and then decays with its captured settings.
        if (activeLayer >= 0)
            layers[(size_t) activeLayer].freezeAmount.setTargetValue (0.0f);
        liveGain.setTargetValue (1.0f);
    }
}

void FreezeEngine::beginBlock() noexcept
{
    for (auto& layer : layers)
        layer.blockPeak = 0.0f;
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
            layer.active = layer.releasing = false;
            layer.releaseGain = 1.0f;
        }
    }
}

void FreezeEngine::capture (Fdn& live, const Levels& levels) noexcept
{
    const int current = activeLayer;

    int target = -1;
    if (! layers[0].active)
        target = 0;
    else if (! layers[1].active)
        target = 1;

    if (target < 0)
    {
        // Both slots busy: force the older one(s) out within 30 ms and capture then.
        for (int k = 0; k < 2; ++k)
        {
            if (k == current)
                continue;
            auto& layer = layers[(size_t) k];
            layer.releasing = true;
            layer.releaseStep = std::max (layer.releaseStep, fastReleaseStep);
        }
        return;
    }

    if (current >= 0 && current != target)
    {
        auto& previous = layers[(size_t) current];
        if (previous.active && ! previous.releasing)
        {
            previous.releasing = true;
            previous.releaseStep = releaseStep;
        }
    }

    // What has not yet faded out of the previous stash carries over into this capture.
    if (current >= 0 && stashActive)
        live.addScaled (stashNetwork, 1.0f - FrozenLayer::fadeIn (layers[(size_t) current].progress));

    auto& layer = layers[(size_t) target];
    layer.network.copyFrom (live);
    stashNetwork.copyFrom (live);
    stashActive = true;
    live.clear();

    layer.normalisation = live.normalisation;
    layer.width = levels.width;
    layer.mix = levels.mix;
    layer.outputGain = levels.output;
    layer.freezeAmount.setCurrentAndTargetValue (0.0f);
    layer.freezeAmount.setTargetValue (1.0f);
    layer.releaseGain = 1.0f;
    layer.progress = 0.0f;
    layer.powerL = livePowerL;
    layer.powerR = livePowerR;
    layer.targetPowerL = livePowerL * FrozenLayer::matchHeadroom;
    layer.targetPowerR = livePowerR * FrozenLayer::matchHeadroom;
    layer.correctionL = layer.correctionR = 1.0f;
    layer.correctionCountdown = (int) (sampleRate * matchingSeconds);
    layer.active = true;
    layer.releasing = false;

    liveFade = 0.0f;
    activeLayer = target;
    captureRequested = false;
}

// The stash rings out the pre-capture tail along the complement of the layer's fade-in.
void FreezeEngine::runStash (float dL, float dR, float clearGain, float& tankL, float& tankR) noexcept
{
    const float h = activeFadeIn;
    float sL, sR;
    stashNetwork.process ((1.0f - fade) * dL, (1.0f - fade) * dR, sL, sR, 0.0f);
    const float w = (1.0f - h) * clearGain * stashNetwork.normalisation;
    tankL += sL * w;
    tankR += sR * w;
    if (h >= 1.0f)
        stashActive = false;
}

FreezeEngine::Output FreezeEngine::renderActiveLayers (float dL, float dR, float clearGain) noexcept
{
    Output out;
    for (int k = 0; k < 2; ++k)
    {
        auto& layer = layers[(size_t) k];
        if (! layer.active)
            continue;
        const float e = k == activeLayer ? 1.0f - fade : 0.0f;
        float yL, yR;
        layer.network.process (e * dL, e * dR, yL, yR, layer.freezeAmount.getNextValue());

        const float n = layer.normalisation;
        const bool adapting = layer.correctionCountdown > 0;
        if (adapting)
            --layer.correctionCountdown;
        FrozenLayer::matchLevel ((yL * n) * (yL * n), layer.powerL, layer.targetPowerL, layer.correctionL,
                                 adapting, levelSmoothing, correctionSmoothing);
        FrozenLayer::matchLevel ((yR * n) * (yR * n), layer.powerR, layer.targetPowerR, layer.correctionR,
                                 adapting, levelSmoothing, correctionSmoothing);
        const float zL = yL * layer.correctionL;
        const float zR = yR * layer.correctionR;

        const float h = k == activeLayer ? activeFadeIn : FrozenLayer::fadeIn (layer.progress);
        layer.progress = std::min (layer.progress + progressStep, 1.0f);
        // A quarter-sine release: sin(pi/2 x gain).
        const float release = layer.releaseGain >= 1.0f ? 1.0f : std::sin (pi<float> * 0.5f * layer.releaseGain);
        const float gain = clearGain * n * release * h * 0.5f;

        const float m = (zL + zR) * gain;
        const float s = layer.width * (zL - zR) * gain;
        const float L = m + s, R = m - s;
        layer.blockPeak = std::max (layer.blockPeak, std::abs (L) + std::abs (R));
        out.rawLeft += L;
        out.rawRight += R;
        out.left += L * (layer.mix * layer.outputGain);
        out.right += R * (layer.mix * layer.outputGain);
    }
    return out;
}

void FreezeEngine::retireLayers() noexcept
{
    for (int k = 0; k < 2; ++k)
    {
        auto& layer = layers[(size_t) k];
        const bool holding = frozen && activeLayer == k;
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

void FreezeEngine::flush() noexcept
{
    for (auto& layer : layers)
        layer.network.clear();
    stashNetwork.clear();
    stashActive = false;
    silenceLayers();
}
} // namespace velmora
