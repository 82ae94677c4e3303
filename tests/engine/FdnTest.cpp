#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "engine/Engine.h"
#include "engine/Fdn.h"

#include <cmath>
#include <algorithm>
#include <numeric>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using velmora::Fdn;
using velmora::StageProbe;

constexpr double pi = 3.141592653589793;

Fdn preparedNetwork (double fs, float size = 50.0f, float decay = 4.0f, float damping = 9000.0f, float modulation = 0.0f)
{
    Fdn fdn;
    fdn.prepare (fs);
    fdn.configure ({ 0.01f * size, decay, damping, 0.01f * modulation });
    return fdn;
}

// The live network as the engine configures it from the plain settings, which it clamps.
Fdn configuredByEngine (double fs, float size, float decay = 4.0f, float damping = 9000.0f, float modulation = 0.0f)
{
    auto engine = std::make_unique<velmora::Engine>();
    velmora::Settings settings {};
    settings.sizePercent = size;
    settings.decaySeconds = decay;
    settings.dampingHz = damping;
    settings.modulationPercent = modulation;
    engine->setSettings (settings);
    engine->prepare (fs, 64);
    std::vector<float> in (64, 0.0f), outL (64), outR (64);
    const float* inputs[] { in.data(), in.data() };
    float* outputs[] { outL.data(), outR.data() };
    engine->process (inputs, outputs, 2, 64);
    return StageProbe::liveNetwork (*engine);
}

double toDb (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

// Least-squares slope of y over x.
double slope (const std::vector<double>& x, const std::vector<double>& y)
{
    const auto n = (double) x.size();
    const double mx = std::accumulate (x.begin(), x.end(), 0.0) / n;
    const double my = std::accumulate (y.begin(), y.end(), 0.0) / n;
    double sxy = 0.0, sxx = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxy / sxx;
}

// Runs the network on silence and returns the output energy per window.
std::vector<double> windowEnergies (Fdn& fdn, int windowSamples, int windows, float freeze = 0.0f)
{
    std::vector<double> energies;
    for (int w = 0; w < windows; ++w)
    {
        double energy = 0.0;
        for (int i = 0; i < windowSamples; ++i)
        {
            float l, r;
            fdn.process (0.0f, 0.0f, l, r, freeze);
            energy += (double) l * l + (double) r * r;
        }
        energies.push_back (energy);
    }
    return energies;
}

// Interleaved stereo noise through two one-pole low-passes (corner near 400 Hz).
std::vector<float> lowNoise (int count, unsigned seed)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> out ((size_t) count);
    float a[2] {}, b[2] {};
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto ch = i % 2;
        a[ch] += 0.05f * (noise (random) - a[ch]);
        b[ch] += 0.05f * (a[ch] - b[ch]);
        out[i] = 4.0f * b[ch];
    }
    return out;
}

// A 1 ms raised-cosine pulse: its energy sits well below the damping corner.
void feedPulse (Fdn& fdn, float freeze = 0.0f)
{
    constexpr int width = 48;
    for (int i = 0; i < width; ++i)
    {
        const auto x = (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / width));
        float l, r;
        fdn.process (x, -x, l, r, freeze);
    }
}

// Feeds both networks the same noise; every output sample must match exactly.
void expectIdenticalRuns (Fdn& a, Fdn& b, int samples, float freeze, std::minstd_rand& random, const std::string& label)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 0; i < samples; ++i)
    {
        const float inL = noise (random), inR = noise (random);
        float aL, aR, bL, bR;
        a.process (inL, inR, aL, aR, freeze);
        b.process (inL, inR, bL, bR, freeze);
        ASSERT_EQ (aL, bL) << label << ", sample " << i;
        ASSERT_EQ (aR, bR) << label << ", sample " << i;
    }
}
} // namespace

TEST (Fdn, BufferLengthCoversTheLongestModulatedDelay)
{
    const struct { double fs; int length; } cases[] { { 44100.0, 6935 }, { 48000.0, 7548 }, { 96000.0, 15092 } };
    for (const auto& c : cases)
    {
        auto fdn = preparedNetwork (c.fs, 100.0f, 4.0f, 9000.0f, 100.0f);
        EXPECT_EQ (StageProbe::length (fdn), c.length) << c.fs;
        for (int j = 0; j < Fdn::numLines; ++j)
            EXPECT_EQ ((int) StageProbe::line (fdn, j).samples().size(), c.length + velmora::DelayLine::wrapCopies);
        EXPECT_EQ (StageProbe::writeIndex (fdn), 0);
        // Largest read delay: longest line plus the full 0 ... 2 x depth swing, with two samples to spare.
        EXPECT_GE (StageProbe::length (fdn), (int) std::ceil (StageProbe::targetDelay (fdn, 7) + 2.0f * StageProbe::modulationDepth (fdn)) + 2) << c.fs;
    }
}

TEST (Fdn, LineDelaysSpanTheSizeRange)
{
    const struct { float size; float scale; } cases[] { { 0.0f, 0.4f }, { -10.0f, 0.4f }, { 100.0f, 2.2f }, { 250.0f, 2.2f } };
    const float baseMs[] { 31.71f, 37.11f, 40.93f, 45.27f, 50.13f, 56.17f, 61.43f, 68.71f };
    for (const auto& c : cases)
    {
        const auto fdn = configuredByEngine (48000.0, c.size);
        for (int i = 0; i < Fdn::numLines; ++i)
            EXPECT_NEAR (StageProbe::targetDelay (fdn, i), baseMs[i] * c.scale * 48.0f, 0.01f) << "size " << c.size << " line " << i;
    }
    EXPECT_NEAR (StageProbe::targetDelay (preparedNetwork (48000.0, 0.0f), 0) / 48.0f, 12.684f, 1.0e-3f);
    EXPECT_NEAR (StageProbe::targetDelay (preparedNetwork (48000.0, 100.0f), 7) / 48.0f, 151.162f, 1.0e-3f);
}

TEST (Fdn, BlockSettingsAreClampedAndGainsFallSixtyDecibelsInTheDecayTime)
{
    const struct
    {
        double fs;
        float decay, damping, modulation;
        float expectedDecay, expectedDampingHz, expectedDepthMs;
    } cases[] {
        { 48000.0, 0.1f, 500.0f, -5.0f, 0.5f, 1000.0f, 0.0f },
        { 48000.0, 50.0f, 30000.0f, 150.0f, 20.0f, 20000.0f, 2.0f },
        { 44100.0, 4.0f, 20000.0f, 50.0f, 4.0f, 19845.0f, 1.0f }, // 0.45 fs is below 20 kHz here
        { 32000.0, 2.0f, 15000.0f, 100.0f, 2.0f, 14400.0f, 2.0f },
    };
    for (const auto& c : cases)
    {
        const auto fdn = configuredByEngine (c.fs, 60.0f, c.decay, c.damping, c.modulation);
        EXPECT_FLOAT_EQ (StageProbe::decaySeconds (fdn), c.expectedDecay);
        EXPECT_NEAR (StageProbe::dampingCoefficient (fdn), std::exp (-2.0 * pi * c.expectedDampingHz / c.fs), 1.0e-6) << c.fs << " " << c.damping;
        EXPECT_NEAR (StageProbe::modulationDepth (fdn), c.expectedDepthMs * 0.001 * c.fs, 1.0e-3);
        for (int i = 0; i < Fdn::numLines; ++i)
        {
            // Gain in dB per pass x passes per decay time = -60 dB.
            const double passesPerDecay = c.expectedDecay * c.fs / StageProbe::targetDelay (fdn, i);
            EXPECT_NEAR (20.0 * std::log10 (StageProbe::decayGain (fdn, i)) * passesPerDecay, -60.0, 0.01);
            EXPECT_NEAR (20.0 * std::log10 (StageProbe::freezeGain (fdn, i)) * 600.0 * c.fs / StageProbe::targetDelay (fdn, i), -60.0, 0.05);
        }
    }
}

TEST (Fdn, DampingStaysBelowTheHighestFrequencyAndDelaysGlideInFiftyMilliseconds)
{
    const struct { double fs; double hz; } cases[] { { 48000.0, 9000.0 }, { 16000.0, 7200.0 } };
    for (const auto& c : cases)
    {
        const auto fdn = configuredByEngine (c.fs, 50.0f, 4.0f, 9000.0f);
        EXPECT_NEAR (StageProbe::dampingCoefficient (fdn), std::exp (-2.0 * pi * c.hz / c.fs), 1.0e-6);
        EXPECT_NEAR (StageProbe::delaySmoothing (fdn), std::exp (-1.0 / (0.05 * c.fs)), 1.0e-7);
    }
}

TEST (Fdn, NormalisationAtTheExtremesOfSizeAndDecay)
{
    // sqrt(8 (1 - g^2)) with g the loop gain of the average line delay.
    const struct { float size, decay; double expected; } cases[] {
        { 100.0f, 0.5f, 2.75525 }, // shortest loop gain: loudest
        { 0.0f, 0.5f, 1.82807 },
        { 100.0f, 20.0f, 0.75718 },
        { 0.0f, 20.0f, 0.32778 }, // longest loop gain: quietest
    };
    for (const auto& c : cases)
    {
        const auto fdn = preparedNetwork (48000.0, c.size, c.decay);
        EXPECT_NEAR (StageProbe::normalisation (fdn), c.expected, 1.0e-4) << c.size << " " << c.decay;
        EXPECT_LE (StageProbe::normalisation (fdn), std::sqrt (8.0f));
        EXPECT_GE (StageProbe::normalisation (fdn), std::sqrt (8.0f * 0.0001f));
    }
}

TEST (Fdn, NormalisationEvensOutLoudnessAcrossDecayTimes)
{
    // Low-passed noise (well below the damping corner) fed until the tank is in
    // steady state. Raw, the tank is about 19 dB louder at 20 s than at 0.5 s;
    // normalised, what is left is the first pass's share (g^2), about 5 dB.
    std::vector<double> raw, normalised;
    for (const float decay : { 0.5f, 2.0f, 20.0f })
    {
        auto fdn = preparedNetwork (48000.0, 50.0f, decay, 20000.0f);
        const auto input = lowNoise (48000 * 2 * 10, 7); // 10 s of stereo frames
        double energy = 0.0;
        const size_t measured = 48000 * 2;
        for (size_t i = 0; i < input.size(); i += 2)
        {
            float l, r;
            fdn.process (input[i], input[i + 1], l, r, 0.0f);
            if (i >= input.size() - 2 * measured)
                energy += (double) l * l + (double) r * r;
        }
        raw.push_back (toDb (energy / measured));
        normalised.push_back (toDb (energy / measured * StageProbe::normalisation (fdn) * StageProbe::normalisation (fdn)));
    }
    EXPECT_GT (raw[2] - raw[0], 15.0);
    EXPECT_GT (normalised[2], normalised[0]);
    EXPECT_LT (normalised[2] - normalised[0], 6.0);
    EXPECT_LT (std::abs (normalised[1] - normalised[0]), 6.0);
    RecordProperty ("rawSpreadDb", std::to_string (raw[2] - raw[0]));
    RecordProperty ("normalisedSpreadDb", std::to_string (normalised[2] - normalised[0]));
}

TEST (Fdn, InputReachesOnlyItsOwnHalfOfTheLinesOnTheFirstPass)
{
    const struct { float inL, inR; float expected[8]; } cases[] {
        { 1.0f, 0.0f, { 0.5f, 0.5f, -0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { 0.0f, 1.0f, { 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, -0.5f, -0.5f } },
    };
    for (const auto& c : cases)
    {
        auto fdn = preparedNetwork (48000.0, 0.0f);
        float l, r;
        fdn.process (c.inL, c.inR, l, r, 0.0f);
        // Nothing returns before the shortest line's delay (less the interpolator's reach).
        const int quiet = (int) StageProbe::targetDelay (fdn, 0) - 3;
        for (int i = 1; i < quiet; ++i)
        {
            fdn.process (0.0f, 0.0f, l, r, 0.0f);
            ASSERT_EQ (l, 0.0f);
            ASSERT_EQ (r, 0.0f);
        }
        for (int j = 0; j < Fdn::numLines; ++j)
        {
            const auto& line = StageProbe::line (fdn, j).samples();
            EXPECT_EQ (line[0], c.expected[j]) << "line " << j;
            EXPECT_EQ (std::count_if (line.begin(), line.begin() + StageProbe::length (fdn), [] (float x) { return x != 0.0f; }), c.expected[j] != 0.0f ? 1 : 0);
            EXPECT_EQ (line[(size_t) StageProbe::length (fdn)], line[0]) << "line " << j << ": the copy behind the ring's end";
        }
    }
}

TEST (Fdn, HermiteReadIsExactAtIntegerDelaysAndFollowsAQuadratic)
{
    auto fdn = preparedNetwork (48000.0);
    StageProbe::setWriteIndex (fdn, 3); // reads reach back across the buffer's start
    // Sample of age m (written m samples before the write position) holds q(m).
    const auto q = [] (double m) { return 0.25 + 0.01 * m - 0.0002 * m * m; };
    for (int m = 0; m < 64; ++m)
        StageProbe::writeToLine (fdn, 2, (StageProbe::writeIndex (fdn) - m + StageProbe::length (fdn)) % StageProbe::length (fdn), (float) q (m));

    const auto read = [&fdn] (float d)
    {
        float delays[Fdn::numLines], out[Fdn::numLines];
        std::fill (std::begin (delays), std::end (delays), d);
        StageProbe::readAll (fdn, delays, out);
        return out[2];
    };

    for (const float d : { 1.0f, 2.0f, 3.0f, 4.0f, 17.0f, 40.0f })
        EXPECT_EQ (read (d), (float) q (d)) << d;
    // Catmull-Rom reproduces a quadratic between the samples.
    for (const float d : { 1.5f, 2.25f, 3.75f, 4.125f, 30.6f })
        EXPECT_NEAR (read (d), q (d), 2.0e-6) << d;
}

TEST (Fdn, DelaysSnapAfterPrepareAndOtherwiseGlideWithFiftyMilliseconds)
{
    auto fdn = preparedNetwork (48000.0, 0.0f);
    for (int i = 0; i < Fdn::numLines; ++i)
        EXPECT_EQ (StageProbe::currentDelay (fdn, i), StageProbe::targetDelay (fdn, i));
    EXPECT_FALSE (StageProbe::snapDelays (fdn));

    const float start = StageProbe::currentDelay (fdn, 7);
    fdn.configure ({ 1.0f, 4.0f, 9000.0, 0.0f });
    const float target = StageProbe::targetDelay (fdn, 7);
    EXPECT_EQ (StageProbe::currentDelay (fdn, 7), start);

    float l, r;
    for (int i = 0; i < 2400; ++i) // one time constant at 48 kHz
        fdn.process (0.0f, 0.0f, l, r, 0.0f);
    EXPECT_NEAR ((StageProbe::currentDelay (fdn, 7) - target) / (start - target), std::exp (-1.0), 1.0e-3);

    fdn.prepare (48000.0);
    fdn.configure ({ 0.0f, 4.0f, 9000.0, 0.0f });
    for (int i = 0; i < Fdn::numLines; ++i)
        EXPECT_EQ (StageProbe::currentDelay (fdn, i), StageProbe::targetDelay (fdn, i));
}

TEST (Fdn, TailFallsSixtyDecibelsInTheDecayTime)
{
    for (const float decay : { 1.0f, 4.0f })
    {
        auto fdn = preparedNetwork (48000.0, 50.0f, decay, 20000.0f);
        feedPulse (fdn);
        const int window = 480;
        const auto energies = windowEnergies (fdn, window, (int) (decay * 0.6f * 100.0f));
        std::vector<double> t, level;
        for (size_t w = 10; w < energies.size(); ++w) // skip the sparse first 100 ms
        {
            t.push_back ((double) w * window / 48000.0);
            level.push_back (toDb (energies[w]));
        }
        const double measuredDecay = -60.0 / slope (t, level);
        EXPECT_NEAR (measuredDecay, decay, decay * 0.05) << "measured " << measuredDecay << " s";
        RecordProperty ("decay_" + std::to_string ((int) decay) + "s_measured", std::to_string (measuredDecay));
    }
}

TEST (Fdn, FreezeHoldsTheTailWithoutDampingOrDecay)
{
    const struct { float freeze; double minDropDb, maxDropDb; } cases[] {
        { 1.0f, 0.0, 0.5 },     // 600 s decay: about 0.07 dB over 2 s
        { 0.0f, 100.0, 1000.0 } // 0.5 s decay: far below
    };
    for (const auto& c : cases)
    {
        // Short decay and heavy damping, so that only the freeze can hold the tail.
        // Low-passed noise: the interpolated reads themselves slowly dull the
        // top octaves (white noise loses about 3 dB in 2 s that way).
        auto fdn = preparedNetwork (48000.0, 50.0f, 0.5f, 1000.0f);
        const auto input = lowNoise (9600, 3);
        for (size_t i = 0; i < input.size(); i += 2)
        {
            float l, r;
            fdn.process (input[i], input[i + 1], l, r, c.freeze);
        }
        const auto energies = windowEnergies (fdn, 24000, 5, c.freeze);
        const double drop = toDb (energies[0]) - toDb (energies[4]);
        EXPECT_GE (drop, c.minDropDb) << "freeze " << c.freeze;
        EXPECT_LE (drop, c.maxDropDb) << "freeze " << c.freeze;
    }
}

TEST (Fdn, ACopyRunsIdenticallyToItsOriginal)
{
    auto original = preparedNetwork (48000.0, 80.0f, 3.0f, 6000.0f, 60.0f);
    std::minstd_rand random (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    float l, r;
    for (int i = 0; i < 5000; ++i)
        original.process (noise (random), noise (random), l, r, 0.0f);

    // The copy has been running on its own before: nothing of that may remain.
    auto copy = preparedNetwork (48000.0, 20.0f, 1.0f, 3000.0f, 100.0f);
    for (int i = 0; i < 7; ++i)
        copy.process (noise (random), noise (random), l, r, 0.0f);
    copy.copyFrom (original);
    expectIdenticalRuns (original, copy, 5000, 0.3f, random, "copy");
}

// While the engine sleeps the network skips whole blocks; afterwards its
// modulation must carry on from the skipped-to phase exactly as a network
// that starts there.
TEST (Fdn, AfterASkipTheModulationCarriesOnFromTheNewPhase)
{
    for (const long long skipped : { 5LL, 31LL, 32LL, 48000LL })
    {
        auto skipping = preparedNetwork (48000.0, 60.0f, 3.0f, 8000.0f, 100.0f);
        std::minstd_rand random (9);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        float l, r;
        for (int i = 0; i < 5000; ++i) // lines full, the look-ahead part used
            skipping.process (noise (random), noise (random), l, r, 0.0f);
        skipping.skip (skipped);

        auto reference = preparedNetwork (48000.0, 60.0f, 3.0f, 8000.0f, 100.0f);
        reference.copyFrom (skipping);
        expectIdenticalRuns (skipping, reference, 100, 0.0f, random, std::to_string (skipped) + " skipped");
    }
}
