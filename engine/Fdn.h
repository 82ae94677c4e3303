#pragma once

#include <array>
#include <cmath>

#include "engine/DelayLine.h"
#include "engine/Lanes.h"
#include "engine/RunLength.h"

namespace velmora
{
struct StageProbe;

// Eight modulated delay lines, damped, weighted by per-line loop gains and mixed
// through a Hadamard matrix. A value type: a freeze capture copies its state
// into another network.
//
// A block runs in two passes: read() takes the next samples' outputs from the
// lines, write() feeds their inputs back in. No read reaches a sample written
// in the same block, as long as a block is shorter than the shortest line
// (readAhead), so the two passes give exactly what sample-by-sample
// processing gives.
class Fdn
{
public:
    static constexpr int numLines = 8;
    static constexpr float baseDelayMs[numLines] { 31.71f, 37.11f, 40.93f, 45.27f, 50.13f, 56.17f, 61.43f, 68.71f };
    static constexpr double lfoRateHz[numLines] { 0.17, 0.23, 0.31, 0.37, 0.43, 0.53, 0.61, 0.71 };
    static constexpr double lfoStartPhase[numLines] { 0.0, 0.618034, 0.236068, 0.854102, 0.472136, 0.09017, 0.708204, 0.326238 };
    static constexpr float hadamardScale = 0.35355338f; // 1/sqrt(8)
    // Size scales the line delays from 0.4 x (0 %) to 0.4 x 5.5 = 2.2 x the base table (100 %).
    static constexpr float smallestScale = 0.4f;
    static constexpr float scaleSpan = 5.5f;
    static constexpr double delayGlideSeconds = 0.05;
    // Modulation depth at 100 %; the read delay swings over twice this.
    static constexpr double deepestModulationSeconds = 0.002;
    // Room for the longest line at the largest size, its modulation swing and a
    // margin, plus four samples for the interpolation.
    static constexpr double bufferSeconds = 0.001 * 68.71 * (double) (smallestScale * scaleSpan) + 2.0 * deepestModulationSeconds + 0.002;
    static constexpr int bufferMargin = 4;
    // The damping a network has until it is first configured.
    static constexpr double initialDampingHz = 9000.0;
    // The longest block read() and write() take at once.
    static constexpr int maxBlock = longestRun;

    // The modulation is computed a few samples ahead, phases and sines of all
    // lines in one pass: the sine polynomials then run side by side on SIMD
    // lanes instead of as a long dependency chain inside every sample.
    static constexpr int lfoAhead = 32;

    // Block-rate settings in plain units, already within their ranges.
    struct Config
    {
        float size = 0.0f;         // 0 ... 1
        float decaySeconds = 4.0f; // time to fall by 60 dB
        double dampingHz = initialDampingHz;
        float modulation = 0.0f; // 0 ... 1

        bool operator== (const Config& other) const noexcept
        {
            return size == other.size && decaySeconds == other.decaySeconds && dampingHz == other.dampingHz && modulation == other.modulation;
        }
    };

    void prepare (double sampleRate);
    // Recomputes the delays and gains only when the settings changed.
    void configure (const Config& config) noexcept;

    // The outputs of the next `count` samples (at most readAhead()), from what
    // the lines hold now; freeze (per sample, or none for 0) blends from the
    // normal decay (0) to the 600 s hold (1). The samples' line values wait
    // for write().
    void read (int count, const float* freeze, float* outL, float* outR) noexcept;
    // The inputs of the `count` samples just read.
    void write (int count, const float* inL, const float* inR) noexcept;

    // One sample: read, then write.
    void process (float inL, float inR, float& outL, float& outR, float freeze) noexcept
    {
        read (1, &freeze, &outL, &outR);
        write (1, &inL, &inR);
    }

    // The most samples a block may have: their reads all lie behind the
    // write position. Never below maxBlock at common rates.
    int readAhead() const noexcept { return blockLimit; }

    float outputNormalisation() const noexcept { return normalisation; }

    // Moves the LFOs on by `samples` steps without processing: while the engine
    // sleeps, modulation keeps its time.
    void skip (long long samples) noexcept;

    // Copies the whole running state of a network prepared for the same rate,
    // without reallocating the lines.
    void copyFrom (const Fdn& other) noexcept;
    // Adds weight x another network's lines and damping states into this one.
    void addScaled (const Fdn& other, float weight) noexcept;

    // Back to silence at the prepared rate and settings.
    void reset() noexcept;

    float largestMagnitude() const noexcept;

private:
    friend struct StageProbe;

    // The damping low-pass for a cutoff: exp(-2 pi fc / fs).
    float dampingFor (double hz) const noexcept;

    // Hermite reads of all eight lines at their delays behind `position`. Each read position is
    // wrapped once (a delay never reaches the buffer's length); each line's
    // four taps are one load. The taps of four lines are then transposed into
    // four vectors and interpolated lane by lane.
    void readAll (int position, const float* delaySamples, float* out) const noexcept;

    // The phases of the next lfoAhead samples from the current ones, each
    // line's p = p + increment, wrapped into [0, 1), and sin (2 pi p) of each.
    void computeModulationAhead() noexcept;

    // Line i's modulation phase at the last sample processed.
    double currentLfoPhase (int i) const noexcept { return lfoBatch && lfoUsed > 0 ? aheadPhase[lfoUsed - 1][i] : lfoPhase[i]; }

    void updateBlockLimit() noexcept;

    double sampleRate = 48000.0;
    std::array<DelayLine, numLines> lines;
    int length = 1;
    int writeIndex = 0;
    int blockLimit = 1;
    float currentDelay[numLines] {};
    float targetDelay[numLines] {};
    float decayGain[numLines] {};
    float freezeGain[numLines] {};
    float dampState[numLines] {};
    // The phases before the batch ahead (or, with no batch, the current ones).
    double lfoPhase[numLines] {};
    double lfoIncrement[numLines] {};
    // The next lfoAhead samples' phases and sines; lfoUsed of them consumed.
    double aheadPhase[lfoAhead][numLines] {};
    float aheadSine[lfoAhead][numLines] {};
    int lfoUsed = lfoAhead;
    bool lfoBatch = false; // whether aheadPhase holds a batch
    float delaySmoothing = 0.0f;
    float dampingCoefficient = 0.0f;
    float decaySeconds = 4.0f;
    float modulationDepth = 0.0f;
    float normalisation = 1.0f;
    bool snapDelays = true;
    // The settings the delays and gains were last computed for, if any since prepare.
    Config configured;
    bool hasConfig = false;
    // The line values of the samples read and not yet written.
    alignas (16) float pending[maxBlock][numLines] {};
};
} // namespace velmora
