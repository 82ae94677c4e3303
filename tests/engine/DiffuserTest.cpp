/*
 * Checks the two delay-line parts of the reverb input, the all-pass diffusers and the pre-delay,
 * mostly as bare objects fed sample by sample. Expected values come from closed formulas or from
 * the delayed input itself. A pre-delay must be prepared first. Then each sample takes one step,
 * one process call per channel and one advance. The first target after a preparation is taken at
 * once and later ones are approached gradually, so the order of prepare and setTarget matters
 * throughout.
 */
#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "TestSignals.h"

#include "engine/Allpass.h"
#include "engine/PreDelay.h"

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
using velmora::test::noise;

constexpr float longestMs = velmora::Settings::preDelayRange.max;

// Runs the left channel of a pre-delay whose delay already sits at `delaySamples`.
std::vector<float> delayed (const std::vector<float>& input, float delaySamples)
{
    velmora::PreDelay preDelay;
    preDelay.prepare (48000.0, longestMs);
    // With the snap off and the smoothed value equal to its target, each step leaves the delay
    // where it is. Writing the fields directly also allows exact fractions of a sample, with no
    // conversion from milliseconds.
    preDelay.snap = false;
    preDelay.smoothed = preDelay.target = delaySamples;
    std::vector<float> out;
    for (const float x : input)
    {
        preDelay.step();
        out.push_back (preDelay.process (0, x));
        // Keeps the full per-sample sequence for both channels. The right one gets silence and its
        // output is dropped.
        preDelay.process (1, 0.0f);
        preDelay.advance();
    }
    return out;
}
} // namespace

TEST (Diffusers, StageLengthsAtCommonRates)
{
    // Lengths follow the sample rate: 210 samples at 44.1 kHz and 229 at 48 kHz are both about 4.8
    // ms. Left and right differ in every stage, which is what separates the channels of a mono
    // input.
    const struct { double fs; int left[4]; int right[4]; } cases[] {
        { 44100.0, { 210, 158, 561, 411 }, { 217, 164, 581, 396 } },
        { 48000.0, { 229, 172, 611, 447 }, { 237, 178, 632, 431 } },
    };
    for (const auto& c : cases)
        for (size_t st = 0; st < 4; ++st)
        {
            velmora::Allpass left, right;
            left.prepare (c.fs, velmora::diffuserStages[st].leftMs);
            right.prepare (c.fs, velmora::diffuserStages[st].rightMs);
            EXPECT_EQ ((int) left.buffer.size(), c.left[st]) << c.fs << " stage " << st;
            EXPECT_EQ ((int) right.buffer.size(), c.right[st]) << c.fs << " stage " << st;
        }
}

TEST (Diffusers, StageGains)
{
    // These are stored constants with no arithmetic behind them, so they are compared exactly.
    const float gains[] { 0.6f, 0.6f, 0.5f, 0.5f };
    for (size_t st = 0; st < 4; ++st)
        EXPECT_EQ (velmora::diffuserStages[st].gain, gains[st]);
}

TEST (Diffusers, AllpassImpulseResponseAndUnitEnergy)
{
    velmora::Allpass stage;
    stage.prepare (1000.0, 10.0f); // D = 10 samples
    ASSERT_EQ (stage.buffer.size(), 10u);

    std::vector<float> h;
    for (int n = 0; n < 2000; ++n)
        h.push_back (stage.process (n == 0 ? 1.0f : 0.0f, 0.6f));

    // For gain g the echoes are -g, 1 - g^2, g(1 - g^2) and so on. With g = 0.6 that is -0.6, 1 -
    // 0.36 = 0.64, then 0.6 times the one before: 0.384, 0.2304, 0.13824.
    const float expected[] { -0.6f, 0.64f, 0.384f, 0.2304f, 0.13824f };
    // The squares sum to 0.36 + 0.64^2 / (1 - 0.36) = 0.36 + 0.64 = 1. The 2000 samples hold 200
    // echoes, so what is cut off is far below the tolerance.
    double energy = 0.0;
    for (int n = 0; n < (int) h.size(); ++n)
    {
        energy += (double) h[(size_t) n] * h[(size_t) n];
        // The stage has a single delay of 10 samples, so anything between its multiples must be
        // exactly zero.
        if (n % 10 != 0)
            EXPECT_EQ (h[(size_t) n], 0.0f) << n;
        else if (n / 10 < 5)
            EXPECT_NEAR (h[(size_t) n], expected[n / 10], 1.0e-6f) << n;
        else
            EXPECT_NEAR (h[(size_t) n], 0.6f * h[(size_t) n - 10], 1.0e-6f) << n;
    }
    EXPECT_NEAR (energy, 1.0, 1.0e-5); // all-pass: the impulse keeps its energy
}

TEST (Diffusers, ChainsDecorrelateAMonoInput)
{
    std::array<std::array<velmora::Allpass, 4>, 2> chains;
    for (size_t st = 0; st < 4; ++st)
    {
        chains[0][st].prepare (48000.0, velmora::diffuserStages[st].leftMs);
        chains[1][st].prepare (48000.0, velmora::diffuserStages[st].rightMs);
    }
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (const float x : noise (48000, 11))
    {
        float y[2];
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Both chains start from the same sample, and each stage then feeds the next.
            y[ch] = x;
            for (size_t st = 0; st < 4; ++st)
                y[ch] = chains[ch][st].process (y[ch], velmora::diffuserStages[st].gain);
        }
        lr += (double) y[0] * y[1];
        ll += (double) y[0] * y[0];
        rr += (double) y[1] * y[1];
    }
    // Correlation scaled by both energies: identical channels would give 1, unrelated ones about
    // 0.
    EXPECT_LT (std::abs (lr) / std::sqrt (ll * rr), 0.2);
}

TEST (PreDelay, LengthHoldsTheLongestDelay)
{
    // The buffer holds 10 ms more than the longest delay: 24000 + 480 = 24480 at 48 kHz and 22050
    // + 441 = 22491 at 44.1 kHz.
    const struct { double fs; int length; } cases[] { { 44100.0, 22491 }, { 48000.0, 24480 } };
    for (const auto& c : cases)
    {
        velmora::PreDelay preDelay;
        preDelay.prepare (c.fs, longestMs);
        EXPECT_EQ (preDelay.length, c.length);
        for (const auto& b : preDelay.buffers)
            EXPECT_EQ ((int) b.size(), c.length);
        preDelay.setTarget (500.0f);
        // A fractional delay also reads the next older sample, so the delay must stay more than
        // one sample below the length.
        EXPECT_LT (preDelay.smoothed, (float) c.length - 1.0f);
    }
}

TEST (PreDelay, TargetIsLimitedAndSnapsOnlyAfterPrepare)
{
    // The engine keeps the setting within 0 ... 500 ms; the delay jumps to it after prepare.
    const struct { float ms; float samples; } cases[] { { -3.0f, 0.0f }, { 0.0f, 0.0f }, { 10.0f, 480.0f }, { 500.0f, 24000.0f }, { 900.0f, 24000.0f } };
    for (const auto& c : cases)
    {
        auto engine = std::make_unique<velmora::Engine>();
        velmora::Settings settings {};
        settings.preDelayMs = c.ms;
        engine->setSettings (settings);
        // The settings go in before the preparation, so the first block already starts from the
        // wanted delay.
        engine->prepare (48000.0, 64);
        std::vector<float> silence (64, 0.0f);
        const float* in[] { silence.data(), silence.data() };
        std::vector<float> outL (64), outR (64);
        float* out[] { outL.data(), outR.data() };
        engine->setSleepAllowed (false);
        engine->process (in, out, 2, 64);
        EXPECT_NEAR (velmora::StageProbe::preDelay (velmora::StageProbe::inputStage (*engine)).smoothed, c.samples, 0.01f) << c.ms;
    }

    velmora::PreDelay preDelay;
    preDelay.prepare (48000.0, longestMs);
    // This first target after the preparation uses up the snap, so the next one has to glide.
    preDelay.setTarget (0.0f);
    preDelay.setTarget (10.0f);
    EXPECT_EQ (preDelay.smoothed, 0.0f); // glides from here
    // 2400 steps are 50 ms, one time constant of the glide. It has then covered 1 - 1/e, about 63
    // %, of the way: some 303 of 480 samples.
    for (int i = 0; i < 2400; ++i)
        preDelay.step();
    EXPECT_NEAR (preDelay.smoothed, 480.0f * (1.0f - std::exp (-1.0f)), 0.5f);

    // Without this, the next target would be approached from about 303 samples instead of being
    // reached at once as 20 x 48 = 960.
    preDelay.prepare (48000.0, longestMs); // a new preparation snaps again
    preDelay.setTarget (20.0f);
    EXPECT_NEAR (preDelay.smoothed, 960.0f, 0.01f);
}

TEST (PreDelay, ZeroIntegerAndFractionalDelays)
{
    const auto input = noise (3000, 1);

    EXPECT_EQ (delayed (input, 0.0f), input); // bit-exact pass-through

    const auto byHundred = delayed (input, 100.0f);
    // Earlier outputs reach back before the first input, so the comparison starts at the delay
    // itself. Whole-sample delays need no blending and must match exactly.
    for (size_t n = 100; n < input.size(); ++n)
        ASSERT_EQ (byHundred[n], input[n - 100]) << n;

    // A quarter sample: 0.75 x current + 0.25 x previous.
    const auto byQuarter = delayed (input, 0.25f);
    for (size_t n = 1; n < input.size(); ++n)
        ASSERT_NEAR (byQuarter[n], 0.75f * input[n] + 0.25f * input[n - 1], 1.0e-6f) << n;
}

TEST (PreDelay, BothChannelsShareTheDelayAndTheLongestDelayWraps)
{
    velmora::PreDelay preDelay;
    preDelay.prepare (48000.0, longestMs);
    preDelay.setTarget (500.0f);
    // This is the first target since the preparation, so the full 24000 samples apply from the
    // start; rounding only removes float error.
    const int delay = (int) std::lround (preDelay.smoothed);
    const int total = preDelay.length * 2 + 100; // wraps the buffers twice
    std::vector<float> inL, inR, outL, outR;
    // Interleaved noise: even entries go left, odd ones right. The channels carry different
    // signals, so a mix-up between them would show.
    const auto source = noise (total * 2, 9);
    for (int n = 0; n < total; ++n)
    {
        preDelay.step();
        inL.push_back (source[(size_t) (2 * n)]);
        inR.push_back (source[(size_t) (2 * n + 1)]);
        outL.push_back (preDelay.process (0, inL.back()));
        outR.push_back (preDelay.process (1, inR.back()));
        // Advancing once per sample, after both channels, keeps them aligned. An advance between
        // the two calls would put the right channel one sample off.
        preDelay.advance();
    }
    for (int n = delay; n < total; ++n)
    {
        ASSERT_NEAR (outL[(size_t) n], inL[(size_t) (n - delay)], 1.0e-6f) << n;
        ASSERT_NEAR (outR[(size_t) n], inR[(size_t) (n - delay)], 1.0e-6f) << n;
    }
}
