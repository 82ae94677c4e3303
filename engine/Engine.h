#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/ClearFade.h"
#include "engine/Ducker.h"
#include "engine/Fdn.h"
#include "engine/FreezeEngine.h"
#include "engine/InputStage.h"
#include "engine/Magnitude.h"
#include "engine/Settings.h"
#include "engine/ShimmerPath.h"
#include "engine/SpectrumTap.h"

#include <atomic>

namespace velmora
{
struct StageProbe;

// The whole reverb: input stage, live network, shimmer feedback, freeze layers,
// width, ducking, mix and output, and the three spectrum taps. Settings arrive
// once per block; requests may come from any thread; everything else happens
// in process().
//
// A block runs in runs of up to Fdn::maxBlock samples, stage by stage: the
// networks' outputs first (their lines reach further back than a run), then
// the shimmer from them, the input stage, the networks' inputs and the mix.
class Engine
{
public:
    struct SpectrumTaps
    {
        SpectrumTap input, tail, frozen;
    };

    // Settings for the next block (or for prepare()), clamped to their ranges here.
    void setSettings (const Settings& newSettings) noexcept { settings = newSettings; }

    // Sizes and clears everything for a sample rate and settles every smoother
    // at the current settings. Allocates; never while process() runs.
    void prepare (double sampleRate, int maximumBlockSize);
    // Back to silence at the prepared rate.
    void reset();

    // One-shot requests, taken at the start of the next block: CLEAR fades the
    // reverb out and empties it; a refreeze captures a new layer while frozen in Dual.
    void requestClear() noexcept { clearRequested.store (true); }
    void requestRefreeze() noexcept { refreezeRequested.store (true); }
    bool clearRequestWaiting() const noexcept { return clearRequested.load(); }
    bool refreezeRequestWaiting() const noexcept { return refreezeRequested.load(); }

    // While set, every block's input, tail and frozen signals go into the taps.
    void setSpectrumTapsActive (bool active) noexcept { tapsActive.store (active); }
    bool spectrumTapsActive() const noexcept { return tapsActive.load(); }
    const SpectrumTaps& spectrumTaps() const noexcept { return taps; }

    // One or two channels, in place or not; the right channel is the left one
    // again for mono.
    void process (const float* const* input, float* const* output, int channels, int numSamples) noexcept;

    // Silence in, silence out: once the input and everything that rings have
    // stayed below -120 dBFS and nothing is frozen or thawing, blocks only pass
    // the dry signal until a louder sample, a freeze or a clear wakes the engine.
    // On by default; a render that must match a never-sleeping engine bit for
    // bit turns it off.
    void setSleepAllowed (bool allowed) noexcept { sleepAllowed = allowed; }
    bool isAsleep() const noexcept { return asleep; }
    static constexpr float sleepThreshold = silentMagnitude;

    double getSampleRate() const noexcept { return sampleRate; }

private:
    friend struct StageProbe;
    using LinearSmoother = juce::SmoothedValue<float>;
    static constexpr int maxBlock = Fdn::maxBlock;

    static constexpr double smoothingSeconds = 0.02;
    // The shimmer return at 100 %.
    static constexpr float fullShimmer = 0.7f;

    // The settings decoded for the stages, within their ranges.
    struct Configs
    {
        InputStage::Config input;
        Fdn::Config network;
        ShimmerPath::Config shimmer;
        FreezeEngine::Config freeze;
        // The smoothed quantities.
        float shimmerGain, mix, output, duck, width;
    };

    // The block's channels: the right ones are the left ones again for mono.
    struct Channels
    {
        const float* inLeft;
        const float* inRight;
        float* outLeft;
        float* outRight;
        bool stereo;
    };

    // Per-sample values of one run, each stage's result for the next.
    struct Run
    {
        float wetInL[maxBlock], wetInR[maxBlock];
        float shimmerGain[maxBlock], mix[maxBlock], output[maxBlock], duck[maxBlock], width[maxBlock];
        float clearGain[maxBlock];
        // The tank output one sample earlier: tank[n] comes before sample n, tank[count] after the run.
        float tankL[maxBlock + 1], tankR[maxBlock + 1];
        float returnL[maxBlock], returnR[maxBlock];
        float networkInL[maxBlock], networkInR[maxBlock];
        float liveInL[maxBlock], liveInR[maxBlock];
        FreezeEngine::Gains freeze;
        FreezeEngine::Output frozen;
    };

    Configs decode() const noexcept;
    void beginBlock() noexcept;
    int processRun (const Channels& io, int start, int remaining) noexcept;
    int runControls (int limit) noexcept;
    void takeInput (const Channels& io, int start, int count) noexcept;
    void readTank (int count) noexcept;
    void feedNetworks (int count) noexcept;
    void mixOutput (const Channels& io, int start, int count) noexcept;
    void storeTaps (int slot, float input, float tail, float frozen) noexcept;
    void publishTaps (int numSamples) noexcept;
    void clearStages() noexcept;

    static float peakOf (const Channels& io, int numSamples) noexcept;
    bool staysAsleep (float inputPeak) const noexcept;
    void updateSleep (float inputPeak) noexcept;
    bool quietEnoughToSleep (float inputPeak) const noexcept;
    bool ringsBelowThreshold() const noexcept;
    void sleepBlock (const Channels& io, int numSamples) noexcept;
    void wake() noexcept;

    Settings settings;
    double sampleRate = 48000.0;
    int maximumBlock = 512;

    InputStage frontEnd;
    Fdn live;
    float tankOutL = 0.0f, tankOutR = 0.0f;
    FreezeEngine freezeEngine;
    ShimmerPath shimmer;
    LinearSmoother shimmerAmount, mixAmount, outputGain, duckAmount, widthAmount;
    Ducker ducker;
    ClearFade clearFade;
    Run run;
    bool tapping = false;
    std::uint32_t tapsWritten = 0;

    // Quiet blocks between two looks at whether everything rings below the threshold.
    static constexpr int blocksBetweenSleepChecks = 8;
    bool sleepAllowed = true;
    bool asleep = false;
    int quietBlocks = 0;
    long long sleptSamples = 0;

    std::atomic<bool> clearRequested { false };
    std::atomic<bool> refreezeRequested { false };
    std::atomic<bool> tapsActive { false };
    SpectrumTaps taps;
};
} // namespace velmora
