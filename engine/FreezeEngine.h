#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/Choices.h"
#include "engine/Fdn.h"
#include "engine/FrozenLayer.h"

#include <algorithm>
#include <array>

namespace velmora
{
struct StageProbe;

// Captures the live tail into one of two frozen layers and a stash network,
// then crossfades: the layer fades in over one second and is level-matched to
// the tail it replaced, the stash rings the old tail out along the complement
// of that fade, and the emptied live network fades its input back in over
// 50 ms. "Single" stops the live input while frozen, "Dual" keeps it.
//
// The engine runs it over blocks in three calls: startSample() for each sample
// (releases, a capture, the sample's gains into Gains), then addStash() and
// renderLayers() over the whole block with those gains.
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
    static constexpr int maxBlock = Fdn::maxBlock;

    using Mode = FreezeMode;

    struct Config
    {
        bool freeze = false;
        Mode mode = Mode::single;
    };

    // The wet levels of the moment, kept by a layer captured now.
    struct Levels
    {
        float width, mix, output;
    };

    // A block's per-sample gains, from startSample().
    struct Gains
    {
        float liveInput[maxBlock];    // the live network's: the freeze ramp x the fade back in after a capture
        float newestInput[maxBlock];  // the stash's and the newest layer's: the complement of that fade
        float newestFadeIn[maxBlock]; // the newest layer's fade-in; the stash rings along its complement
        float fadeIn[2][maxBlock];    // each layer's fade-in
        float release[2][maxBlock];   // each layer's release gain
        int layerSamples[2] {};       // layer k sounds for the block's first layerSamples[k] samples
        int stashSamples = 0;         // and the stash for its first stashSamples
    };

    // What the layers add to a block: at each layer's own mix and output
    // level, and unscaled for the spectrum display.
    struct Output
    {
        float left[maxBlock], right[maxBlock], rawLeft[maxBlock], rawRight[maxBlock];
    };

    void prepare (double sampleRate);
    // Back to silence, with the switch as given: a freeze that is on has no layer.
    void reset (const Config& config);

    // Block start: the state machine from the switch, the mode and a refreeze
    // request; then the layers' block peaks start over.
    void configure (const Config& config, bool refreeze);

    // Whether the next sample's start captures the live network: a block
    // that reads the networks ahead must end before it.
    bool capturesNext() const noexcept { return captureRequested && releaseEndsNext(); }

    // Sample n's start: release steps, then a pending capture of `live`, then
    // the sample's gains.
    // Inline: most samples have no release, capture, stash or layer to run.
    void startSample (int n, Fdn& live, const Levels& levels, Gains& gains) noexcept
    {
        if (n == 0)
            gains.layerSamples[0] = gains.layerSamples[1] = gains.stashSamples = 0;

        if (layers[0].releasing || layers[1].releasing)
            stepReleases();
        if (captureRequested)
            capture (live, levels);

        // The 50 ms ramps of freezing and thawing, times the live input's fade
        // back in after a capture, whose complement feeds the stash and the newest layer.
        const float gain = liveGain.getNextValue();
        const float fade = liveFade;
        liveFade = std::min (liveFade + liveFadeStep, 1.0f);
        gains.liveInput[n] = gain * fade;
        gains.newestInput[n] = 1.0f - fade;

        const float newest = activeLayer < 0 ? 1.0f : FrozenLayer::fadeIn (layers[(size_t) activeLayer].progress);
        gains.newestFadeIn[n] = newest;
        if (stashActive || layers[0].active || layers[1].active)
            recordLayers (n, newest, gains);
    }

    // After the live network's reads: the stash adds the pre-capture tail to
    // the tank output, then the live level is metered.
    void addStash (int count, const Gains& gains, const float* clearGain, float* tankL, float* tankR) noexcept;
    // The stash's inputs, once the block's network inputs dL, dR are known.
    void feedStash (const Gains& gains, const float* dL, const float* dR) noexcept;

    // The layers over the block (reading, rendering, taking the newest one's input).
    void renderLayers (int count, const Gains& gains, const float* clearGain, const float* dL, const float* dR,
                       Output& out) noexcept;

    // Block end: drops thawed layers that have fallen silent.
    void retireLayers() noexcept;

    // The clear request: every network emptied, no layer, no capture pending.
    void clear() noexcept;

    // Whether anything here can still sound: frozen, a layer, or the stash.
    bool isSounding() const noexcept { return frozen || layers[0].active || layers[1].active || stashActive; }
    int longestBlock() const noexcept;

private:
    friend struct StageProbe;

    void silenceLayers() noexcept;
    void capture (Fdn& live, const Levels& levels) noexcept;
    void forceReleases (int current) noexcept;
    void startLayer (FrozenLayer& layer, float normalisation, const Levels& levels) noexcept;
    void stepReleases() noexcept;
    bool releaseEndsNext() const noexcept;
    // The stash's and the layers' share of a sample's gains.
    void recordLayers (int n, float newest, Gains& gains) noexcept;
    void renderLayer (int k, int count, const Gains& gains, const float* clearGain, Output& out) noexcept;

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
};
} // namespace velmora
