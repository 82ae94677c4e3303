#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Fdn.h"
#include "engine/FrozenLayer.h"

#include <algorithm>
#include <array>

namespace velmora
{
// Captures the live tail into one of two frozen layers and a stash network,
// then crossfades: the layer fades in over one second and is level-matched to
// the tail it replaced, the stash rings the old tail out along the complement
// of that fade, and the emptied live network fades its input back in over
// 50 ms. "Single" stops the live input while frozen, "Dual" keeps it.
class FreezeEngine
{
public:
    static constexpr double freezeRampSeconds = 0.05;
    static constexpr double liveFadeSeconds = 0.05;
    static constexpr double fadeInSeconds = 1.0;
    static constexpr double releaseSeconds = 1.0;
    static constexpr double forcedReleaseSeconds = 0.03;
    static constexpr double levelSeconds = 0.2;
    static constexpr double correctionSeconds = 0.3;
    static constexpr double matchingSeconds = 3.0;
    // A thawed layer retires at the end of the first block whose peak stays below this.
    static constexpr float silentPeak = 1.0e-5f;

    // The wet levels of the moment, kept by a layer captured now.
    struct Levels
    {
        float width, mix, output;
    };

    // What the layers add to the output this sample: at each layer's own mix
    // and output level, and unscaled for the spectrum display.
    struct Output
    {
        float left = 0.0f, right = 0.0f, rawLeft = 0.0f, rawRight = 0.0f;
    };

    void prepare (double sampleRate);
    void reset (bool freezeOn, bool dualMode);

    // Block start: the state machine from the freeze switch, the mode and a
    // refreeze request; then the layers' block peaks start over.
    void update (bool freezeOn, bool dualMode, bool refreeze);
    void beginBlock() noexcept;

    // The per-sample calls are inline: most samples have no release, capture,
    // stash or layer to run, and the engine's loop keeps its state in registers.

    // Sample start: release steps, then a pending capture of `live`.
    void startSample (Fdn& live, const Levels& levels) noexcept
    {
        if (layers[0].releasing || layers[1].releasing)
            stepReleases();
        if (captureRequested)
            capture (live, levels);
    }

    // The gain of the live network's input this sample (the 50 ms ramps of
    // freezing and thawing times the fade-in after a capture).
    float nextLiveInput() noexcept
    {
        const float gain = liveGain.getNextValue();
        fade = liveFade;
        liveFade = std::min (liveFade + liveFadeStep, 1.0f);
        activeFadeIn = activeLayer < 0 ? 1.0f : FrozenLayer::fadeIn (layers[(size_t) activeLayer].progress);
        return gain * fade;
    }

    // The live section after the live network ran: the stash adds the
    // pre-capture tail to the tank output, then the live level is metered.
    void addStash (float dL, float dR, float clearGain, float& tankL, float& tankR) noexcept
    {
        if (stashActive)
            runStash (dL, dR, clearGain, tankL, tankR);
        livePowerL = levelSmoothing * livePowerL + (1.0f - levelSmoothing) * (tankL * tankL);
        livePowerR = levelSmoothing * livePowerR + (1.0f - levelSmoothing) * (tankR * tankR);
    }

    Output renderLayers (float dL, float dR, float clearGain) noexcept
    {
        if (! layers[0].active && ! layers[1].active)
            return {};
        return renderActiveLayers (dL, dR, clearGain);
    }

    // Block end: drops thawed layers that have fallen silent.
    void retireLayers() noexcept;

    // The clear request: every network emptied, no layer, no capture pending.
    void flush() noexcept;

    bool isFrozen() const noexcept { return frozen; }
    bool isDual() const noexcept { return dualFreeze; }
    int activeLayerIndex() const noexcept { return activeLayer; }
    bool capturePending() const noexcept { return captureRequested; }
    bool stashRunning() const noexcept { return stashActive; }
    const FrozenLayer& layer (int index) const noexcept { return layers[(size_t) index]; }
    float liveInputGain() const noexcept { return liveGain.getCurrentValue(); }
    bool liveInputRamping() const noexcept { return liveGain.isSmoothing(); }
    float normalReleaseStep() const noexcept { return releaseStep; }
    float forcedReleaseStep() const noexcept { return fastReleaseStep; }

private:
    void silenceLayers() noexcept;
    void capture (Fdn& live, const Levels& levels) noexcept;
    void stepReleases() noexcept;
    void runStash (float dL, float dR, float clearGain, float& tankL, float& tankR) noexcept;
    Output renderActiveLayers (float dL, float dR, float clearGain) noexcept;

    double sampleRate = 48000.0;
    bool frozen = false;
    bool dualFreeze = false;
    std::array<FrozenLayer, 2> layers;
    int activeLayer = -1;
    bool captureRequested = false;
    Fdn stashNetwork;
    bool stashActive = false;
    float progressStep = 0.0f;
    float releaseStep = 0.0f;
    float fastReleaseStep = 0.0f;
    float livePowerL = 0.0f, livePowerR = 0.0f;
    float levelSmoothing = 0.0f;
    float correctionSmoothing = 0.0f;
    float liveFade = 1.0f;
    float liveFadeStep = 0.0f;
    juce::SmoothedValue<float> liveGain;

    // Per sample, from nextLiveInput(): the live fade before its step and the
    // newest layer's fade-in, shared by the stash (its complement) and the layer.
    float fade = 1.0f;
    float activeFadeIn = 1.0f;
};
} // namespace velmora
