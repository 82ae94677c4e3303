#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "ReferenceVocoder.h"
#include "TestSignals.h"

#include "engine/GrainShifter.h"
#include "engine/VocoderShifter.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace
{
using velmora::GrainShifter;
using velmora::VocoderShifter;

constexpr double pi = 3.141592653589793;
constexpr double fs = 48000.0;

enum class Mode { grains, vocoder };
const char* name (Mode m) { return m == Mode::grains ? "grains" : "vocoder"; }

std::vector<float> sine (double hz, int count, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) count);
    for (int n = 0; n < count; ++n)
        out[(size_t) n] = amplitude * (float) std::sin (2.0 * pi * hz * n / fs);
    return out;
}

using velmora::test::noise;

template <typename Shifter>
std::vector<float> run (Shifter& shifter, const std::vector<float>& input)
{
    std::vector<float> out;
    out.reserve (input.size());
    for (const float x : input)
        out.push_back (shifter.processSample (x));
    return out;
}

std::vector<float> shift (Mode mode, float ratio, const std::vector<float>& input)
{
    if (mode == Mode::grains)
    {
        GrainShifter shifter;
        shifter.prepare (fs);
        shifter.configure (ratio);
        return run (shifter, input);
    }
    VocoderShifter shifter;
    shifter.prepare (fs);
    shifter.configure (ratio);
    return run (shifter, input);
}

double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t n = from; n < x.size(); ++n)
        sum += (double) x[n] * x[n];
    return std::sqrt (sum / (double) (x.size() - from));
}

// Hann-windowed spectrum of the last 2^15 samples: frequency of the strongest
// component (parabolic peak interpolation) and the level at any frequency.
struct Spectrum
{
    static constexpr int order = 15, size = 1 << order;
    std::vector<float> magnitude;

    explicit Spectrum (const std::vector<float>& x)
    {
        std::vector<float> data ((size_t) size * 2, 0.0f);
        const size_t start = x.size() - (size_t) size;
        for (int n = 0; n < size; ++n)
            data[(size_t) n] = x[start + (size_t) n] * (float) (0.5 - 0.5 * std::cos (2.0 * pi * n / size));
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
        magnitude.assign (data.begin(), data.begin() + size / 2);
    }

    double peakHz() const
    {
        size_t k = 1;
        for (size_t i = 2; i + 1 < magnitude.size(); ++i)
            if (magnitude[i] > magnitude[k])
                k = i;
        const double a = magnitude[k - 1], b = magnitude[k], c = magnitude[k + 1];
        return ((double) k + 0.5 * (a - c) / (a - 2.0 * b + c)) * fs / size;
    }

    double levelDb (double hz) const
    {
        const auto k = (size_t) std::lround (hz * size / fs);
        float m = 0.0f;
        for (size_t i = k - 2; i <= k + 2; ++i)
            m = std::max (m, magnitude[i]);
        return 20.0 * std::log10 (std::max (m, 1.0e-12f));
    }
};
} // namespace

TEST (GrainShifter, GrainAndBufferSizes)
{
    const struct { double fs; float grain; int size; } cases[] { { 44100.0, 2205.0f, 4096 }, { 48000.0, 2400.0f, 4096 }, { 96000.0, 4800.0f, 8192 } };
    for (const auto& c : cases)
    {
        GrainShifter shifter;
        shifter.prepare (c.fs);
        EXPECT_EQ (velmora::StageProbe::grainLength (shifter), c.grain);
        EXPECT_EQ (velmora::StageProbe::size (shifter), c.size);
        EXPECT_EQ (velmora::StageProbe::mask (shifter), c.size - 1);
        EXPECT_EQ ((int) velmora::StageProbe::buffer (shifter).samples().size(), c.size + GrainShifter::wrapCopies);
    }
}

TEST (GrainShifter, ConstantInputPassesUnchanged)
{
    for (const float ratio : { 0.25f, 0.5f })
    {
        const auto out = shift (Mode::grains, ratio, std::vector<float> (20000, 0.75f));
        for (size_t n = 2405; n < out.size(); ++n) // once the longest tap reads inside the input
            ASSERT_NEAR (out[n], 0.75f, 1.0e-6f) << "ratio " << ratio << " sample " << n;
    }
}

TEST (GrainShifter, FreeRunningCounterWrapsWithoutAGlitch)
{
    const auto input = sine (700.0, 6000);
    GrainShifter fresh, wrapping;
    fresh.prepare (fs);
    wrapping.prepare (fs);
    fresh.configure (0.5f);
    wrapping.configure (0.5f);
    velmora::StageProbe::setWriteIndex (wrapping, 0xFFFFFFFFu - 2999u);
    EXPECT_EQ (run (wrapping, input), run (fresh, input));
}

// The stereo path shares the tap geometry while the two shifters run in step;
// its output must be exactly that of two separate shifters, and shifters out
// of step must still each get their own.
TEST (GrainShifter, PairMatchesTwoSeparateShiftersExactly)
{
    struct Case { const char* name; float rightRatio; int rightHeadStart; };
    for (const auto& c : { Case { "in step", 0.5f, 0 }, Case { "other ratio", 0.25f, 0 }, Case { "one sample ahead", 0.5f, 1 } })
    {
        GrainShifter pairL, pairR, soloL, soloR;
        for (auto* s : { &pairL, &pairR, &soloL, &soloR })
            s->prepare (fs);
        for (auto* s : { &pairL, &soloL })
            s->configure (0.5f);
        for (auto* s : { &pairR, &soloR })
            s->configure (c.rightRatio);
        for (int n = 0; n < c.rightHeadStart; ++n)
        {
            pairR.processSample (0.1f);
            soloR.processSample (0.1f);
        }

        const auto left = noise (12000, 1), right = noise (12000, 2);
        for (size_t n = 0; n < left.size(); ++n)
        {
            float yL, yR;
            GrainShifter::processPair (pairL, pairR, left[n], right[n], yL, yR);
            ASSERT_EQ (yL, soloL.processSample (left[n])) << c.name << " at " << n;
            ASSERT_EQ (yR, soloR.processSample (right[n])) << c.name << " at " << n;
        }
    }
}

TEST (PitchShifters, ToneComesOutAtTheShiftedFrequency)
{
    // 3000 Hz is bin 128 of the vocoder's 2048-point frame at 48 kHz, and a
    // whole number of periods fits between the grain taps (half a grain, 25 ms),
    // so the taps add in phase. (Elsewhere the crossfade between them modulates
    // the tone at the grain rate, down to a full-depth sideband pair at 1500 Hz.)
    const struct { Mode mode; float ratio; double expectedHz; } cases[] {
        { Mode::grains, 0.5f, 1500.0 },
        { Mode::grains, 0.25f, 750.0 },
        { Mode::vocoder, 0.5f, 1500.0 },
        { Mode::vocoder, 0.25f, 750.0 },
    };
    for (const auto& c : cases)
    {
        const auto input = sine (3000.0, 48000 * 2);
        const auto out = shift (c.mode, c.ratio, input);
        const Spectrum spectrum (out);
        EXPECT_NEAR (spectrum.peakHz(), c.expectedHz, c.expectedHz * 0.01) << name (c.mode) << " " << c.ratio;
        // The original pitch is gone.
        EXPECT_LT (spectrum.levelDb (3000.0), spectrum.levelDb (c.expectedHz) - 20.0) << name (c.mode) << " " << c.ratio;
        // Roughly unit gain.
        EXPECT_NEAR (20.0 * std::log10 (rms (out, 24000) / rms (input, 24000)), 0.0, 1.0) << name (c.mode) << " " << c.ratio;
    }
}

TEST (PitchShifters, FlushRestartsLikeAFreshInstance)
{
    const auto history = noise (20000, 4);
    const auto input = sine (900.0, 20000);
    for (const Mode mode : { Mode::grains, Mode::vocoder })
    {
        const auto fresh = shift (mode, 0.5f, input);
        std::vector<float> afterReset, silence;
        const auto afterFlushes = [&] (auto shifter)
        {
            shifter.prepare (fs);
            shifter.configure (0.5f);
            run (shifter, history);
            shifter.reset();
            silence = run (shifter, std::vector<float> (10000, 0.0f));
            shifter.reset();
            afterReset = run (shifter, input);
        };
        if (mode == Mode::grains)
            afterFlushes (GrainShifter {});
        else
            afterFlushes (VocoderShifter {});
        EXPECT_EQ (silence, std::vector<float> (10000, 0.0f)) << name (mode);
        EXPECT_EQ (afterReset, fresh) << name (mode);
    }
}

// A skip (the engine asleep) moves the grain phase and write position on;
// the shifter must then play exactly as one that starts from there.
TEST (GrainShifter, AfterASkipTheGrainsCarryOnFromTheNewPhase)
{
    const auto history = noise (3000, 6);
    const auto input = noise (200, 7);
    for (const long long skipped : { 5LL, 31LL, 32LL, 777LL })
    {
        GrainShifter skipping;
        skipping.prepare (fs);
        skipping.configure (0.5f);
        run (skipping, history);
        skipping.skip (skipped);

        GrainShifter reference;
        reference.prepare (fs);
        reference.configure (0.5f);
        velmora::StageProbe::takePositionOf (reference, skipping);

        EXPECT_EQ (run (skipping, input), run (reference, input)) << skipped << " skipped";
    }
}

TEST (VocoderShifter, FrameSizesFollowTheSampleRate)
{
    const struct { double fs; int order, size, hop, bins; } cases[] {
        { 44100.0, 11, 2048, 256, 1025 },
        { 48000.0, 11, 2048, 256, 1025 },
        { 50000.0, 11, 2048, 256, 1025 },
        { 88200.0, 12, 4096, 512, 2049 },
        { 96000.0, 12, 4096, 512, 2049 },
    };
    for (const auto& c : cases)
    {
        VocoderShifter shifter;
        shifter.prepare (c.fs);
        EXPECT_EQ (velmora::StageProbe::order (shifter), c.order) << c.fs;
        EXPECT_EQ (velmora::StageProbe::fftSize (shifter), c.size) << c.fs;
        EXPECT_EQ (velmora::StageProbe::hopSize (shifter), c.hop) << c.fs;
        EXPECT_EQ (velmora::StageProbe::numBins (shifter), c.bins) << c.fs;
        EXPECT_EQ (velmora::StageProbe::queueStart (shifter), c.size - c.hop);
        EXPECT_EQ (velmora::StageProbe::queuePosition (shifter), velmora::StageProbe::queueStart (shifter));
        EXPECT_EQ (velmora::StageProbe::fft (shifter).size, c.size);
        EXPECT_EQ (velmora::StageProbe::window (shifter)[0], 0.0f);
        EXPECT_FLOAT_EQ (velmora::StageProbe::window (shifter)[(size_t) c.size / 2], 1.0f);
        EXPECT_EQ (velmora::StageProbe::regionStartCount (shifter), c.bins + 1);
    }
}

TEST (VocoderShifter, FirstHopIsSilentAndSilenceStaysSilent)
{
    const auto out = shift (Mode::vocoder, 0.5f, noise (4096, 2));
    for (int n = 0; n < 256; ++n)
        ASSERT_EQ (out[(size_t) n], 0.0f) << n;
    EXPECT_GT (rms (out, 2048), 0.01);

    EXPECT_EQ (shift (Mode::vocoder, 0.25f, std::vector<float> (20000, 0.0f)), std::vector<float> (20000, 0.0f));
}

// Unheard, a shifter only keeps its input; heard again, it rebuilds its last
// eight frames from that input, starting afresh. Without a frame in between
// it goes on exactly; otherwise it plays at the level a shifter heard all
// along plays at, at once, though not the same waveform (its phases started anew).
TEST (VocoderShifter, UnheardFramesResumeAtOnceAtTheLevelOfAShifterHeardAllAlong)
{
    constexpr int hop = 256;
    struct Case
    {
        const char* name;
        int from, to;   // samples with the output unwanted
        int silentFrom; // input zero from here to `to` (none: -1)
        int resetAt;    // reset at this sample (none: -1)
        bool exact;     // no frame went unheard
    };
    const Case cases[] {
        { "within one hop, no frame", 3000, 3050, -1, -1, true },
        { "across one frame", 3000, 3100, -1, -1, false },
        { "three frames", 3000, 3000 + 3 * hop + 17, -1, -1, false },
        { "exactly the overlap", 3072, 3072 + 8 * hop, -1, -1, false },
        { "far beyond the overlap", 2500, 9000, -1, -1, false },
        { "ending in silent frames", 2500, 9000, 6000, -1, false },
        { "across a reset", 2500, 5000, -1, 4000, false },
    };

    for (const auto& c : cases)
    {
        auto input = noise (14000, 5);
        if (c.silentFrom >= 0)
            std::fill (input.begin() + c.silentFrom, input.begin() + c.to, 0.0f);

        VocoderShifter reference, unheard;
        for (auto* s : { &reference, &unheard })
        {
            s->prepare (fs);
            s->configure (0.5f);
        }
        std::vector<float> expected, got;
        for (int n = 0; n < (int) input.size(); ++n)
        {
            if (n == c.resetAt)
            {
                reference.reset();
                unheard.reset();
            }
            unheard.setOutputWanted (n < c.from || n >= c.to);
            expected.push_back (reference.processSample (input[(size_t) n]));
            got.push_back (unheard.processSample (input[(size_t) n]));
            if (n >= c.from && n < c.to)
            {
                ASSERT_EQ (got.back(), 0.0f) << c.name << ", sample " << n;
            }
            else if (n < c.from || c.exact)
            {
                ASSERT_EQ (got.back(), expected.back()) << c.name << ", sample " << n;
            }
        }
        if (c.exact)
            continue;
        // From the first resumed sample on: no hop with an empty accumulator
        // (an overlap missing would leave the first hops 6 dB and more down),
        // and the twelve hops together at the reference's level.
        const auto level = [] (const std::vector<float>& x, int start, int length)
        {
            double sum = 0.0;
            for (int n = start; n < start + length; ++n)
                sum += (double) x[(size_t) n] * x[(size_t) n];
            return 10.0 * std::log10 (std::max (sum / length, 1.0e-30));
        };
        for (int start = c.to; start < c.to + 12 * hop; start += hop)
            EXPECT_LT (std::abs (level (got, start, hop) - level (expected, start, hop)), 3.0) << c.name << " at " << start;
        EXPECT_LT (std::abs (level (got, c.to, 12 * hop) - level (expected, c.to, 12 * hop)), 1.0) << c.name;
    }
}

// The sleep check asks what a shifter still has to play; an unheard frame
// that heard something counts as full scale until it is overlapped out.
TEST (VocoderShifter, UnheardSoundCountsUntilItIsOverlappedOut)
{
    VocoderShifter shifter;
    shifter.prepare (fs);
    shifter.configure (0.5f);
    shifter.setOutputWanted (false);
    for (const float x : noise (4096, 9))
        shifter.processSample (x);
    EXPECT_EQ (shifter.largestMagnitude(), 1.0f);

    for (int n = 0; n < 2048 + 6 * 256; ++n) // the queue empties: seven silent frames
        shifter.processSample (0.0f);
    EXPECT_EQ (shifter.largestMagnitude(), 1.0f);
    for (int n = 0; n < 256; ++n)
        shifter.processSample (0.0f);
    EXPECT_EQ (shifter.largestMagnitude(), 0.0f);
}

TEST (VocoderShifter, RegionsMoveWholeAndTheEdgeBinsStayEmpty)
{
    VocoderShifter shifter;
    shifter.prepare (fs);
    shifter.configure (0.5f);
    // A tone on bin 64, plus DC and a Nyquist component that must never reach the output bins.
    const auto tone = sine (1500.0, 8192);
    for (size_t n = 0; n < tone.size(); ++n)
    {
        shifter.processSample (tone[n] + 0.3f + (n % 2 == 0 ? 0.2f : -0.2f));
        if (velmora::StageProbe::queuePosition (shifter) != velmora::StageProbe::queueStart (shifter))
            continue;
        const auto last = (size_t) velmora::StageProbe::numBins (shifter) - 1;
        ASSERT_EQ (velmora::StageProbe::synthesisReal (shifter)[0], 0.0f);
        ASSERT_EQ (velmora::StageProbe::synthesisImag (shifter)[0], 0.0f);
        ASSERT_EQ (velmora::StageProbe::synthesisReal (shifter)[last], 0.0f);
        ASSERT_EQ (velmora::StageProbe::synthesisImag (shifter)[last], 0.0f);
    }
    // Bins 63 ... 65 of the tone land on 31 ... 33 with their magnitudes.
    for (int d = -1; d <= 1; ++d)
    {
        const auto target = (size_t) (32 + d);
        const float shifted = std::hypot (velmora::StageProbe::synthesisReal (shifter)[target], velmora::StageProbe::synthesisImag (shifter)[target]);
        EXPECT_NEAR (shifted, velmora::StageProbe::magnitude (shifter)[(size_t) (64 + d)], velmora::StageProbe::magnitude (shifter)[64] * 1.0e-3f) << d;
    }
}

TEST (VocoderShifter, PeaksShiftedOutsideTheValidBinsAreDropped)
{
    const double binHz = fs / 2048.0;
    const struct { double bin; float ratio; bool audible; } cases[] {
        { 1.0, 0.25f, false },  // lands below bin 1
        { 600.0, 2.0f, false }, // lands beyond bin 1023
        { 64.0, 0.5f, true },
        { 2.0, 0.25f, true },   // 0.5 bins rounds up to bin 1
    };
    for (const auto& c : cases)
    {
        const auto input = sine (c.bin * binHz, 48000);
        const auto out = shift (Mode::vocoder, c.ratio, input);
        const double gainDb = 20.0 * std::log10 (std::max (rms (out, 8192) / rms (input, 8192), 1.0e-12));
        if (c.audible)
            EXPECT_GT (gainDb, -10.0) << c.bin << " x " << c.ratio;
        else
            EXPECT_LT (gainDb, -60.0) << c.bin << " x " << c.ratio;
    }
}

TEST (VocoderShifter, ConstantInputLeavesNothingInTheOutput)
{
    const auto out = shift (Mode::vocoder, 0.5f, std::vector<float> (24000, 0.5f));
    EXPECT_LT (rms (out, 8192), 1.0e-4);
}

// The shifter runs its own FFT, fast maths and branch-free passes; the
// reference is the same algorithm written plainly with JUCE's FFT and libm.
// Until the first rounding decision flips (a region moving by one bin), the
// outputs agree within float noise; after that a phase vocoder turns ulp-level
// differences into a different but equally valid waveform, so the long run is
// compared by spectrum: 1/3-octave band levels within 1 dB.
TEST (VocoderShifter, StaysWithinToleranceOfTheStraightforwardForm)
{
    struct Case { double sampleRate; float ratio; };
    for (const auto& c : { Case { 48000.0, 0.5f }, Case { 48000.0, 0.25f }, Case { 96000.0, 0.5f } })
    {
        VocoderShifter fast;
        velmora::test::ReferenceVocoder reference;
        fast.prepare (c.sampleRate);
        reference.prepare (c.sampleRate);
        fast.configure (c.ratio);
        reference.ratio = c.ratio;

        constexpr int length = 65536;
        const int lag = 2 * velmora::StageProbe::fftSize (fast);
        std::mt19937 generator (3);
        std::normal_distribution<float> hiss (0.0f, 0.05f);
        std::vector<float> a, b;
        for (int i = 0; i < lag + length; ++i)
        {
            const double t = i / c.sampleRate;
            const auto x = (float) (0.3 * std::sin (2.0 * pi * 440.0 * t) + 0.2 * std::sin (2.0 * pi * 1234.5 * t))
                         + hiss (generator);
            a.push_back (fast.processSample (x));
            b.push_back (reference.processSample (x));
        }

        double firstFramesError = 0.0, firstFramesPeak = 0.0;
        for (int i = 0; i < velmora::StageProbe::fftSize (fast) + 2 * velmora::StageProbe::hopSize (fast); ++i)
        {
            firstFramesError = std::max (firstFramesError, (double) std::abs (a[(size_t) i] - b[(size_t) i]));
            firstFramesPeak = std::max (firstFramesPeak, (double) std::abs (b[(size_t) i]));
        }
        ASSERT_GT (firstFramesPeak, 0.01);
        EXPECT_LT (firstFramesError, 1.0e-4 * firstFramesPeak) << c.sampleRate << " Hz, ratio " << c.ratio;

        const auto bandLevels = [&c, lag] (const std::vector<float>& signal)
        {
            juce::dsp::FFT fft (16);
            std::vector<float> data (2 * length, 0.0f);
            std::copy (signal.begin() + lag, signal.end(), data.begin());
            fft.performFrequencyOnlyForwardTransform (data.data(), true);
            std::vector<double> bands;
            for (double low = 100.0; low < 8000.0; low *= 1.2599210498948732)
            {
                double e = 1.0e-20;
                for (auto k = (int) (low * length / c.sampleRate); k < (int) (low * 1.2599210498948732 * length / c.sampleRate); ++k)
                    e += (double) data[(size_t) k] * data[(size_t) k];
                bands.push_back (10.0 * std::log10 (e));
            }
            return bands;
        };
        const auto fastBands = bandLevels (a), referenceBands = bandLevels (b);
        const double loudest = *std::max_element (referenceBands.begin(), referenceBands.end());
        for (size_t i = 0; i < fastBands.size(); ++i)
        {
            if (referenceBands[i] > loudest - 40.0)
            {
                EXPECT_NEAR (fastBands[i], referenceBands[i], 1.0) << c.sampleRate << " Hz, ratio " << c.ratio << ", band " << i;
            }
        }
    }
}

// The frame's peak, region and phase-locking passes run as flat branch-free
// walks; on made-up spectra that reach every edge (ties and plateaus, one
// peak, none, peaks below the threshold, peaks shifted off either end, region
// bins landing below bin 1) they must map every bin exactly as the plain
// per-peak, per-region loops do.
TEST (VocoderShifter, RegionMappingMatchesThePlainLoopsOnEdgeSpectra)
{
    VocoderShifter shifter;
    shifter.prepare (fs);
    const int bins = velmora::StageProbe::numBins (shifter);
    std::mt19937 generator (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    struct Case
    {
        const char* name;
        float ratio;
        std::function<float (int)> magnitude;
        std::function<float (int)> trueBinOffset; // added to the bin index
    };
    const auto jitter = [&] (int) { return unit (generator) - 0.5f; };
    const Case cases[] {
        { "noise", 0.5f, [&] (int) { return unit (generator); }, jitter },
        { "plateaus and ties", 0.25f, [] (int k) { const float pattern[] { 1, 3, 3, 2, 2, 5, 1, 1, 4, 4, 4, 0.5f }; return pattern[k % 12]; }, jitter },
        { "one peak", 0.5f, [] (int k) { return 1000.0f - (float) std::abs (k - 300); }, jitter },
        { "no peak: rising", 0.5f, [] (int k) { return (float) k; }, jitter },
        { "no peak: silence", 0.5f, [] (int) { return 0.0f; }, jitter },
        { "peaks below the threshold", 0.5f, [] (int k) { return k == 500 ? 1.0e7f : (k % 3 == 0 ? 2.0f : 1.0f); }, jitter },
        { "quiet peaks between loud ones", 0.5f, [] (int k) { return k % 50 == 0 ? 100.0f : (k % 3 == 0 ? 1.0e-5f : 1.0e-6f + 1.0e-9f * (float) (k % 7)); }, jitter },
        { "a flat top down to a flat valley", 0.5f, [] (int k) { const float pattern[] { 4, 4, 4, 1, 1, 1, 2, 3 }; return pattern[k % 8]; }, jitter },
        { "regions starting at their peak", 0.5f, [] (int k) { const float pattern[] { 1, 2, 2, 3 }; return pattern[k % 4]; }, jitter },
        { "peaks shifted past the top", 0.5f, [] (int k) { return k % 4 == 0 ? 2.0f : 1.0f; }, [] (int k) { return k > 600 ? 2000.0f : 0.0f; } },
        { "peaks shifted onto DC", 0.25f, [] (int k) { return k % 5 == 0 ? 2.0f : 1.0f; }, [] (int k) { return k < 40 ? -(float) k + 0.4f : 0.0f; } },
        { "region bins below bin 1", 0.5f, [] (int k) { return k == 3 ? 10.0f : 1.0f / (1.0f + (float) k); }, [] (int) { return 0.0f; } },
    };

    for (const auto& c : cases)
    {
        shifter.configure (c.ratio);
        std::vector<float> magnitude ((size_t) bins), analysisPhase ((size_t) bins), trueBin ((size_t) bins), synthesisPhase ((size_t) bins);
        for (int k = 0; k < bins; ++k)
        {
            const auto i = (size_t) k;
            magnitude[i] = c.magnitude (k);
            analysisPhase[i] = 6.2831855f * (unit (generator) - 0.5f);
            trueBin[i] = (float) k + c.trueBinOffset (k);
            synthesisPhase[i] = 6.2831855f * (unit (generator) - 0.5f);
            velmora::StageProbe::setMagnitude (shifter, k, magnitude[i]);
            velmora::StageProbe::setAnalysisPhase (shifter, k, analysisPhase[i]);
            velmora::StageProbe::setTrueBin (shifter, k, trueBin[i]);
            velmora::StageProbe::setSynthesisPhase (shifter, k, synthesisPhase[i]);
        }
        velmora::StageProbe::mapRegions (shifter);
        const auto expected = velmora::test::ReferenceVocoder::mapRegions (magnitude, analysisPhase, trueBin, synthesisPhase, c.ratio);
        int mapped = 0;
        for (int k = 0; k < bins; ++k)
        {
            ASSERT_EQ (velmora::StageProbe::binTarget (shifter)[(size_t) k], expected.target[(size_t) k]) << c.name << ", bin " << k;
            if (expected.target[(size_t) k] >= 0)
            {
                ASSERT_EQ (velmora::StageProbe::lockedPhase (shifter)[(size_t) k], expected.phase[(size_t) k]) << c.name << ", bin " << k;
                ++mapped;
            }
        }
        RecordProperty (std::string ("mappedBins ") + c.name, mapped);
    }
}

TEST (PitchShifters, ProcessingNeitherAllocatesNorLocks)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    const auto input = noise (4096, 8);
    GrainShifter grains;
    VocoderShifter vocoder;
    grains.prepare (fs);
    vocoder.prepare (fs);
    grains.configure (0.5f);
    vocoder.configure (0.5f);
    float sum = 0.0f;
    velmora::test::ScopedRealtimeWatch watch;
    for (const float x : input) // sixteen vocoder frames
        sum += grains.processSample (x) + vocoder.processSample (x);
    const auto v = watch.violations();
    EXPECT_EQ (v.total(), 0) << v.allocations << " allocations, " << v.locks << " locks, " << v.systemCalls << " system calls";
    EXPECT_TRUE (std::isfinite (sum));
}
