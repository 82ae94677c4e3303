/*
 * Freezes the sound in the live network by copying it into one of two layers, which then ring on
 * while the live network starts again from empty. runFreezeStateMachine turns changes of the
 * freeze parameter into a capture request, and captureFrozenLayer serves it, which can take
 * several calls when both slots are busy. retireFrozenLayers frees thawed layers once they are
 * silent. The parts share frozen, activeLayer and captureRequested, and resetFreezeEngine must set
 * the step sizes for the sample rate first.
 */
#include "processor/VelmoraProcessor.h"

#include <cmath>

void VelmoraProcessor::resetFreezeEngine()
{
    const double fs = engineSampleRate;
    frozen = readParameter (freezeParam) > 0.5f;
    dualFreeze = juce::roundToInt (readParameter (freezeModeParam)) == 1;

    // A freeze that is on while preparing has no layer: in Single mode the live
    // network then takes no input until the freeze is released.
    const int freezeSteps = (int) std::floor (0.05 * fs);
    liveInputGain.reset (freezeSteps);
    liveInputGain.setCurrentAndTargetValue (! frozen || dualFreeze ? 1.0f : 0.0f);

    livePowerL = livePowerR = 0.0f;
    // Multiplying by this once per sample decays a value to 1/e in 0.2 s; the next line does the
    // same for 0.3 s.
    levelSmoothing = (float) std::exp (-1.0 / (0.2 * fs));
    correctionSmoothing = (float) std::exp (-1.0 / (0.3 * fs));

    // Steps per sample for ramps between 0 and 1: one second here, 30 ms for the fast release
    // (1440 samples at 48 kHz). The lower bound of 1 prevents a division by zero.
    progressStep = releaseStep = (float) (1.0 / juce::jmax (fs, 1.0));
    fastReleaseStep = (float) (1.0 / juce::jmax (0.03 * fs, 1.0));

    for (auto& layer : layers)
    {
        layer.freezeAmount.reset (freezeSteps);
        layer.freezeAmount.setCurrentAndTargetValue (0.0f);
    }
    silenceLayers();
    refreezeRequested.store (false, std::memory_order_release);
    liveFadeStep = (float) (1.0 / juce::jmax (0.05 * fs, 1.0));
}

// No layer sounding or pending, and the live network's input fully open.
void VelmoraProcessor::silenceLayers()
{
    for (auto& layer : layers)
    {
        layer.active = layer.releasing = false;
        layer.releaseGain = 1.0f;
        layer.progress = 0.0f;
    }
    // -1 means that no layer has been captured.
    activeLayer = -1;
    captureRequested = false;
    liveFade = 1.0f;
}

void VelmoraProcessor::runFreezeStateMachine (bool refreeze)
{
    const bool freezeOn = readParameter (freezeParam) > 0.5f;

    if (freezeOn && ! frozen)
    {
        frozen = true;
        captureRequested = true;
        // The mode is latched when freeze goes on, so switching freezeMode during a freeze has no
        // effect until the next one.
        dualFreeze = juce::roundToInt (readParameter (freezeModeParam)) == 1;
        if (! dualFreeze)
            liveInputGain.setCurrentAndTargetValue (0.0f);
    }
    else if (freezeOn)
    {
        // A repeated capture needs live input to have built up again, which only Dual mode lets in
        // during a freeze.
        if (refreeze && dualFreeze)
            captureRequested = true;
    }
    else if (frozen)
    {
        frozen = false;
        // Drops a capture still waiting for a slot, so no layer appears after the release.
        captureRequested = false;
        // The layer thaws over 50 ms and then decays with its captured settings.
        if (activeLayer >= 0)
            layers[(size_t) activeLayer].freezeAmount.setTargetValue (0.0f);
        liveInputGain.setTargetValue (1.0f);
    }
}

void VelmoraProcessor::captureFrozenLayer()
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
            // The maximum keeps a release that is already faster from slowing down.
            // captureRequested stays set on return, so a later call can capture once a slot is
            // free.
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

    const float capturedWidth = widthAmount.getCurrentValue();
    const float capturedMix = mixAmount.getCurrentValue();
    const float capturedOutput = outputGain.getCurrentValue();

    // What has not yet faded out of the previous stash carries over into this capture.
    if (current >= 0 && stashActive)
    {
        // The stash is a copy of the last capture. If fadeIn gives 0.25, the remaining 0.75 of it
        // is added to the live network, and this must come before the copies below so that both
        // contain it.
        const float p = layers[(size_t) current].progress;
        liveNetwork.addScaled (stashNetwork, 1.0f - velmora::FrozenLayer::fadeIn (p));
    }

    auto& layer = layers[(size_t) target];
    layer.network.copyFrom (liveNetwork);
    stashNetwork.copyFrom (liveNetwork);
    stashActive = true;
    // Clearing must follow both copies, as they read the live network.
    liveNetwork.clear();

    layer.normalisation = liveNetwork.normalisation;
    layer.width = capturedWidth;
    layer.mix = capturedMix;
    layer.outputGain = capturedOutput;
    // Jumps to 0 first so that a reused slot ramps up from there, not from its old value.
    layer.freezeAmount.setCurrentAndTargetValue (0.0f);
    layer.freezeAmount.setTargetValue (1.0f);
    layer.releaseGain = 1.0f;
    layer.progress = 0.0f;
    layer.powerL = livePowerL;
    layer.powerR = livePowerR;
    layer.targetPowerL = livePowerL * velmora::FrozenLayer::matchHeadroom;
    layer.targetPowerR = livePowerR * velmora::FrozenLayer::matchHeadroom;
    layer.correctionL = layer.correctionR = 1.0f;
    layer.correctionCountdown = (int) (engineSampleRate * 3.0);
    layer.active = true;
    layer.releasing = false;

    liveFade = 0.0f;
    activeLayer = target;
    captureRequested = false;
}

void VelmoraProcessor::retireFrozenLayers()
{
    // A layer still held by the freeze stays active even when silent, and releasing layers are
    // left alone. The others must be fully thawed and peak below 1.0e-5, which is -100 dB, before
    // the slot can be captured into again.
    for (int k = 0; k < 2; ++k)
    {
        auto& layer = layers[(size_t) k];
        const bool holding = frozen && activeLayer == k;
        if (layer.active && ! layer.releasing && ! holding && ! layer.freezeAmount.isSmoothing()
            && layer.freezeAmount.getCurrentValue() <= 0.0f && layer.blockPeak < 1.0e-5f)
            layer.active = false;
    }
}
