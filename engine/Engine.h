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
// The whole reverb: input stage, live network, shimmer feedback, freeze layers,
// width, ducking, mix and output, and the three spectrum taps. Settings arrive
// once per block; requests may come from any thread; everything else happens
// in process().
class Engine
{
public:
    struct SpectrumTaps
    {
        SpectrumTap input, tail, frozen;
    };

    // Settings for the next block (or for prepare()); plain units, clamped here.
    void setSettings (const Settings& newSettings) noexcept { settings = newSettings; }

    // Sizes and clears everything for a sample rate and settles every smoother
    // at the current settings. Allocates; never while process() runs.
    void prepare (double sampleRate, int maximumBlockSize);
    // Starts again from silence at the prepared rate.
    void reset();

    // One-shot requests, taken at the start of the next block: CLEAR fades the
    // reverb out and flushes it; a refreeze captures a new layer while frozen in Dual.
    void requestClear() noexcept { clearRequested.store (true); }
    void requestRefreeze() noexcept { refreezeRequested.store (true); }

    // While set, every block's input, tail and frozen signals go into the taps.
    void setSpectrumTapsActive (bool active) noexcept { tapsActive.store (active); }
    bool spectrumTapsActive() const noexcept { return tapsActive.load(); }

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
    const SpectrumTaps& spectrumTaps() const noexcept { return taps; }
    const FreezeEngine& freeze() const noexcept { return freezeEngine; }
    const Fdn& liveNetwork() const noexcept { return live; }
    const InputStage& inputStage() const noexcept { return frontEnd; }
    const ShimmerPath& shimmerPath() const noexcept { return shimmer; }
    float shimmerReturnAmount() const noexcept { return shimmerAmount.getTargetValue(); }
    bool clearRunning() const noexcept { return clearFade.pending; }
    bool clearRequestWaiting() const noexcept { return clearRequested.load(); }
    bool refreezeRequestWaiting() const noexcept { return refreezeRequested.load(); }
    float clearGain() const noexcept { return clearFade.gain; }

private:
    using LinearSmoother = juce::SmoothedValue<float>;

    static constexpr double smoothingSeconds = 0.02;
    // The shimmer return at 100 %.
    static constexpr float fullShimmer = 0.7f;

    // The smoothed quantities, mapped from the settings.
    struct Targets
    {
        float lowCutHz, highCutHz, shimmer, mix, output, duck, width;
    };

    Targets mapSettings() const noexcept;
    const PitchInterval& interval() const noexcept;
    bool vocoderMode() const noexcept;
    bool freezeOn() const noexcept;
    bool dualMode() const noexcept;
    void beginBlock() noexcept;
    void flush() noexcept;
    bool quietEnoughToSleep (float inputPeak) const noexcept;
    bool ringsBelowThreshold() const noexcept;
    void sleepBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight, bool stereo, int numSamples) noexcept;
    void wake() noexcept;

    Settings settings;
    double sampleRate = 48000.0;
    double frequencyLimit = Settings::highestCutoffRatio * 48000.0;
    int maximumBlock = 512;

    InputStage frontEnd;
    Fdn live;
    float tankOutL = 0.0f, tankOutR = 0.0f;
    FreezeEngine freezeEngine;
    ShimmerPath shimmer;
    LinearSmoother shimmerAmount, mixAmount, outputGain, duckAmount, widthAmount;
    Ducker ducker;
    ClearFade clearFade;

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
