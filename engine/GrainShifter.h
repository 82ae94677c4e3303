#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/DelayLine.h"
#include "engine/Hermite.h"

namespace velmora
{
struct StageProbe;

// Two-tap delay-line pitch shifter: taps half a grain apart whose delay grows
// by (1 - ratio) samples per sample, each weighted by a sin^2 window that is 0
// where the tap jumps back. Shifts down only (ratios 0.25 and 0.5).
class GrainShifter
{
public:
    // The shift, below 1.
    void configure (float newRatio) noexcept { ratio = newRatio; }

    // What the buffer still holds: what the shifter has yet to play.
    float largestMagnitude() const noexcept { return buffer.largestMagnitude(); }


    void prepare (double sampleRate)
    {
        grainLength = (float) std::round (0.05 * sampleRate);
        int v = (int) grainLength + 7;
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        size = v + 1;
        mask = size - 1;
        buffer.prepare (size);
        writeIndex = 0;
        phase = 0.0;
        ahead.valid = false;
    }

    // Where a tap reads and how much it weighs: a function of the phase and
    // the write position only, so two shifters in step can share it.
    struct Tap
    {
        std::uint32_t base;
        float fraction;
        float weight;
    };

    // The two taps, half a grain apart.
    struct Taps
    {
        Tap a, b;
    };

    // The taps of the next tapsAhead samples are computed in one pass, their
    // sine windows side by side on SIMD lanes rather than inside every sample.
    static constexpr int tapsAhead = 32;
    static constexpr int wrapCopies = DelayLine::wrapCopies;
    static constexpr double tapOffsets[2] { 0.0, 0.5 };

    struct Ahead
    {
        std::uint32_t base[2][tapsAhead] {};
        float fraction[2][tapsAhead] {};
        float weight[2][tapsAhead] {};
        std::uint32_t start = 0; // the write position of the first entry
        float ratio = 0.0f;      // the ratio the phases advanced by
        double step = 0.0;       // and phaseStep() at that ratio
        bool valid = false;
    };

    // A tap's four samples, side by side.
    const float* tapSamples (const Tap& t) const noexcept { return buffer.taps ((int) (t.base & (std::uint32_t) mask)); }

    float read (const Tap& t) const noexcept
    {
        const float* y = tapSamples (t);
        return hermite (y[0], y[1], y[2], y[3], t.fraction);
    }

    Taps taps() noexcept
    {
        auto n = writeIndex - ahead.start;
        if (! ahead.valid || n >= (std::uint32_t) tapsAhead || ahead.ratio != ratio)
        {
            computeTapsAhead();
            n = 0;
        }
        const auto entry = [this, n] (int tap) { return Tap { ahead.base[tap][n], ahead.fraction[tap][n], ahead.weight[tap][n] }; };
        return { entry (0), entry (1) };
    }

    // The phases of the next tapsAhead samples, as advance() will step them,
    // then each sample's two taps: at phase q = phase + offset, p = q - floor(q),
    // weight sin^2 (pi p), reading p grain lengths plus two samples behind the
    // write position.
    void computeTapsAhead() noexcept;

    // The two taps' reads, weighted.
    static float weigh (float readA, float readB, const Taps& t) noexcept { return (readA * t.a.weight + 0.0f) + readB * t.b.weight; }

    float output (const Taps& t) const noexcept { return weigh (read (t.a), read (t.b), t); }

    void write (float x) noexcept { buffer.write ((int) (writeIndex & (std::uint32_t) mask), x); }

    // How far the grain phase moves per sample: the taps' delay grows by
    // (1 - ratio) samples per sample, over a grain.
    double phaseStep() const noexcept { return (1.0 - (double) ratio) / (double) grainLength; }

    // frac (p + step): the step is below 1 (a downward ratio), so the sum
    // stays below 2 and its whole part is 0 or 1.
    static double stepPhase (double p, double step) noexcept
    {
        const double next = p + step;
        return next >= 1.0 ? next - 1.0 : next;
    }

    void advance (double step) noexcept
    {
        phase = stepPhase (phase, step);
        ++writeIndex;
    }

    void advance() noexcept { advance (phaseStep()); }

    // After taps(), the batch ahead is current: its step is phaseStep().
    float processSample (float x) noexcept
    {
        write (x);
        const float y = output (taps());
        advance (ahead.step);
        return y;
    }

    // Takes a sample into the buffer and moves on without computing an output.
    void listen (float x) noexcept
    {
        write (x);
        advance();
    }

    // Moves the grain phase and write position on by `samples` without
    // processing, as silent input would.
    void skip (long long samples) noexcept
    {
        const double next = phase + (double) samples * phaseStep();
        phase = next - std::floor (next);
        writeIndex += (std::uint32_t) samples;
        ahead.valid = false;
    }

    bool inStepWith (const GrainShifter& other) const noexcept
    {
        return phase == other.phase && writeIndex == other.writeIndex && ratio == other.ratio
            && grainLength == other.grainLength && mask == other.mask;
    }

    // Left and right together: the same results as two processSample calls,
    // with the taps computed once while the two run in step (they always do
    // in the engine: prepared, reset and retuned together).
    static void processPair (GrainShifter& left, GrainShifter& right, float xL, float xR, float& yL, float& yR) noexcept
    {
        if (! left.inStepWith (right))
        {
            yL = left.processSample (xL);
            yR = right.processSample (xR);
            return;
        }
        left.write (xL);
        right.write (xR);
        const Taps shared = left.taps();

        // The four reads (taps a and b, left and right) side by side on lanes.
        const Float4 y = hermiteRows (load4 (left.tapSamples (shared.a)), load4 (left.tapSamples (shared.b)),
                                      load4 (right.tapSamples (shared.a)), load4 (right.tapSamples (shared.b)),
                                      Float4 { shared.a.fraction, shared.b.fraction, shared.a.fraction, shared.b.fraction });
        yL = weigh (y[0], y[1], shared);
        yR = weigh (y[2], y[3], shared);
        const double step = left.ahead.step; // phaseStep(), the same for both: they are in step
        left.advance (step);
        right.advance (step);
    }

    // A block of both channels, sample by sample as processPair.
    static void processPair (GrainShifter& left, GrainShifter& right, const float* xL, const float* xR, float* yL, float* yR, int count) noexcept
    {
        for (int n = 0; n < count; ++n)
            processPair (left, right, xL[n], xR[n], yL[n], yR[n]);
    }

    // A block taken in without output.
    void listen (const float* x, int count) noexcept
    {
        for (int n = 0; n < count; ++n)
            listen (x[n]);
    }

    void reset() noexcept
    {
        buffer.reset();
        writeIndex = 0;
        phase = 0.0;
        ahead.valid = false;
    }

private:
    friend struct StageProbe;

    DelayLine buffer;
    int size = 0;
    int mask = 0;
    std::uint32_t writeIndex = 0; // runs freely; size divides 2^32
    float grainLength = 0.0f;
    float ratio = 0.0f;
    double phase = 0.0;
    Ahead ahead;
};
} // namespace velmora
