#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/Hermite.h"
#include "engine/Lanes.h"
#include "engine/MathConstants.h"
#include "engine/OnePole.h"
#include "engine/Settings.h"

namespace velmora
{
// Eight modulated delay lines, damped, weighted by per-line loop gains and mixed
// through a Hadamard matrix. A plain value type: the freeze capture copies it.
struct Fdn
{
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

    // The modulation is computed a few samples ahead, phases and sines of all
    // lines in one pass: the sine polynomials then run side by side on SIMD
    // lanes instead of as a long dependency chain inside every sample.
    static constexpr int lfoAhead = 32;
    // Each line holds the ring's `length` samples and, after them, copies of
    // its first wrapCopies samples, so that a read's four taps lie side by side.
    static constexpr int wrapCopies = hermiteTaps - 1;

    double sampleRate = 48000.0;
    std::array<std::vector<float>, numLines> lines;
    int length = 1;
    int writeIndex = 0;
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

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        length = (int) std::ceil (newSampleRate * bufferSeconds) + bufferMargin;
        for (auto& line : lines)
            line.assign ((size_t) (length + wrapCopies), 0.0f);
        writeIndex = 0;
        delaySmoothing = onePoleCoefficient (delayGlideSeconds, newSampleRate);
        dampingCoefficient = dampingFor (initialDampingHz);
        for (int i = 0; i < numLines; ++i)
        {
            lfoPhase[i] = lfoStartPhase[i];
            lfoIncrement[i] = lfoRateHz[i] / newSampleRate;
            dampState[i] = 0.0f;
        }
        lfoUsed = lfoAhead;
        lfoBatch = false;
        snapDelays = true;
    }

    // Block-rate settings from the plain parameter values (percent, seconds, hertz, percent).
    void configure (float sizePercent, float decay, float dampingHz, float modulationPercent) noexcept
    {
        const auto fs = sampleRate;
        const auto f = (float) fs;

        const float size = Settings::percentRange.clamp (sizePercent) * 0.01f;
        const float scale = smallestScale * std::pow (scaleSpan, size);
        for (int i = 0; i < numLines; ++i)
            targetDelay[i] = (float) ((double) (baseDelayMs[i] * scale) * 0.001 * fs);

        if (snapDelays)
        {
            for (int i = 0; i < numLines; ++i)
                currentDelay[i] = targetDelay[i];
            snapDelays = false;
        }

        decaySeconds = Settings::decayRange.clamp (decay);

        const float mod = Settings::percentRange.clamp (modulationPercent) * 0.01f;
        modulationDepth = (float) deepestModulationSeconds * mod * f;

        // 10^(-3 d / (T fs)) falls by 60 dB in T seconds around a line of d samples.
        float delaySum = 0.0f;
        for (int i = 0; i < numLines; ++i)
        {
            const float d = targetDelay[i];
            decayGain[i] = std::pow (10.0f, -3.0f * d / (decaySeconds * f));
            freezeGain[i] = std::pow (10.0f, -3.0f * d / (600.0f * f));
            delaySum += d;
        }
        const float g = std::pow (10.0f, -3.0f * 0.125f * delaySum / (decaySeconds * f));
        normalisation = std::sqrt (8.0f * std::max (1.0f - g * g, 0.0001f));

        dampingCoefficient = dampingFor (Settings::dampingRange.clamp (dampingHz));
    }

    // The damping low-pass for a cutoff, limited to 0.45 fs: exp(-2 pi fc / fs).
    float dampingFor (double hz) const noexcept
    {
        return (float) std::exp (-twoPi<double> * std::min (hz, Settings::highestCutoffRatio * sampleRate) / sampleRate);
    }

    // Hermite reads of all eight lines at their delays. Each read position is
    // wrapped once (a delay never reaches the buffer's length); a read at the
    // ring's first sample starts from its end instead, where the copies of
    // the first samples continue it, so each line's four taps are one load.
    // The taps of four lines are then transposed into four vectors and
    // interpolated lane by lane.
    void readAll (const float* delaySamples, float* out) const noexcept
    {
        alignas (16) int first[numLines];
        alignas (16) float t[numLines];
        for (int i = 0; i < numLines; i += 2)
        {
            Double2 pos = (double) writeIndex - __builtin_convertvector (load2 (delaySamples + i), Double2);
            pos = select (pos < 0.0, pos + (double) length, pos);
            const Int2 k = __builtin_convertvector (pos, Int2);
            store2 (t + i, __builtin_convertvector (pos - __builtin_convertvector (k, Double2), Float2));
            store2 (first + i, select (k == 0, Int2 {} + length, k) - 1);
        }
        for (int half = 0; half < numLines; half += 4)
        {
            const auto row = [&] (int i) { return load4 (lines[(size_t) (half + i)].data() + first[half + i]); };
            store4 (out + half, hermiteRows (row (0), row (1), row (2), row (3), load4 (t + half)));
        }
    }

    // One sample; freeze blends from normal decay (0) to the 600 s hold (1).
    void process (float inL, float inR, float& outL, float& outR, float freeze) noexcept
    {
        const float a = (1.0f - freeze) * dampingCoefficient;
        const float m = modulationDepth;
        alignas (16) float r[numLines];
        alignas (16) float read[numLines];

        if (lfoUsed == lfoAhead)
            computeModulationAhead();
        const auto& sine = aheadSine[lfoUsed];
        ++lfoUsed;

        // Four lines to a vector: smoothed delays and read positions, then
        // (after the reads) damping and loop gains.
        for (int h = 0; h < numLines; h += 4)
        {
            const Float4 target = load4 (targetDelay + h);
            const Float4 current = target + delaySmoothing * (load4 (currentDelay + h) - target);
            store4 (currentDelay + h, current);
            store4 (r + h, (current + m) + m * load4 (sine + h));
        }

        readAll (r, read);

        Float4 v[2];
        for (int h = 0; h < 2; ++h)
        {
            const Float4 x = load4 (read + 4 * h);
            const Float4 damped = x + a * (load4 (dampState + 4 * h) - x);
            store4 (dampState + 4 * h, damped);
            const Float4 decay = load4 (decayGain + 4 * h);
            v[h] = damped * (decay + freeze * (load4 (freezeGain + 4 * h) - decay));
        }

        outL = 0.5f * (v[0][0] - v[0][2] + v[1][0] - v[1][2]);
        outR = 0.5f * (v[0][1] - v[0][3] + v[1][1] - v[1][3]);

        // Fast Walsh-Hadamard transform in Sylvester order: pairs, pairs of
        // pairs (both inside a vector), then the two vectors.
        for (auto& x : v)
        {
            Float4 even = __builtin_shufflevector (x, x, 0, 0, 2, 2), odd = __builtin_shufflevector (x, x, 1, 1, 3, 3);
            x = __builtin_shufflevector (even + odd, even - odd, 0, 5, 2, 7);
            even = __builtin_shufflevector (x, x, 0, 1, 0, 1);
            odd = __builtin_shufflevector (x, x, 2, 3, 2, 3);
            x = __builtin_shufflevector (even + odd, even - odd, 0, 1, 6, 7);
        }
        const Float4 low = v[0] + v[1], high = v[0] - v[1];

        const float halfL = 0.5f * inL, halfR = 0.5f * inR;
        alignas (16) float written[numLines];
        store4 (written, hadamardScale * low + Float4 { halfL, halfL, -halfL, -halfL });
        store4 (written + 4, hadamardScale * high + Float4 { halfR, halfR, -halfR, -halfR });
        for (int j = 0; j < numLines; ++j)
            lines[(size_t) j][(size_t) writeIndex] = written[j];
        if (writeIndex < wrapCopies)
            for (int j = 0; j < numLines; ++j)
                lines[(size_t) j][(size_t) (writeIndex + length)] = written[j];

        if (++writeIndex == length)
            writeIndex = 0;
    }

    // The phases of the next lfoAhead samples from the current ones, each
    // line's p = p + increment, wrapped into [0, 1), and sin (2 pi p) of each.
    void computeModulationAhead() noexcept;

    // Line i's modulation phase at the last sample processed.
    double currentLfoPhase (int i) const noexcept { return lfoBatch && lfoUsed > 0 ? aheadPhase[lfoUsed - 1][i] : lfoPhase[i]; }

    // Moves the LFOs on by `samples` steps without processing: while the engine
    // sleeps, modulation keeps its time.
    void skip (long long samples) noexcept
    {
        for (int i = 0; i < numLines; ++i)
        {
            const double p = currentLfoPhase (i) + (double) samples * lfoIncrement[i];
            lfoPhase[i] = p - std::floor (p);
        }
        lfoUsed = lfoAhead;
        lfoBatch = false;
    }

    // After the ring's first samples were written from outside (tests), their
    // copies behind the ring's end follow.
    void refreshWrapCopies() noexcept
    {
        for (auto& line : lines)
            std::copy (line.begin(), line.begin() + wrapCopies, line.begin() + length);
    }

    // Copies the whole running state of a network prepared for the same rate,
    // without reallocating the lines.
    void copyFrom (const Fdn& other) noexcept
    {
        for (int i = 0; i < numLines; ++i)
        {
            std::copy (other.lines[(size_t) i].begin(), other.lines[(size_t) i].end(), lines[(size_t) i].begin());
            currentDelay[i] = other.currentDelay[i];
            targetDelay[i] = other.targetDelay[i];
            decayGain[i] = other.decayGain[i];
            freezeGain[i] = other.freezeGain[i];
            dampState[i] = other.dampState[i];
            lfoPhase[i] = other.currentLfoPhase (i);
            lfoIncrement[i] = other.lfoIncrement[i];
        }
        writeIndex = other.writeIndex;
        delaySmoothing = other.delaySmoothing;
        dampingCoefficient = other.dampingCoefficient;
        decaySeconds = other.decaySeconds;
        modulationDepth = other.modulationDepth;
        normalisation = other.normalisation;
        snapDelays = other.snapDelays;
        lfoUsed = lfoAhead;
        lfoBatch = false;
    }

    // Adds weight x another network's lines and damping states into this one.
    void addScaled (const Fdn& other, float weight) noexcept
    {
        for (int i = 0; i < numLines; ++i)
        {
            auto& dst = lines[(size_t) i];
            const auto& src = other.lines[(size_t) i];
            for (size_t k = 0; k < dst.size(); ++k)
                dst[k] += weight * src[k];
            dampState[i] += weight * other.dampState[i];
        }
    }

    void clear() noexcept
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        std::fill (std::begin (dampState), std::end (dampState), 0.0f);
    }
};
} // namespace velmora
