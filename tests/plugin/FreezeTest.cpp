/*
 * Plays noise or a tone through the engine and checks how the reverb tail is captured into frozen
 * layers, held, replaced, thawed and cleared. Tests change settings or post requests, which take
 * effect when the next block runs, and then look at two things: the recorded wet and frozen
 * signals, and the freeze state read through the probe. Times are in seconds since the last
 * prepare, and most tests note the time just before a capture and measure from there. Runs are
 * rounded up to whole blocks of 512 samples, which the expected counts and margins take into
 * account.
 */
#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "EngineDriver.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <numeric>

using Parameters::Handle;

namespace
{
using velmora::test::EngineDriver;

class FreezeTest : public ::testing::Test
{
protected:
    EngineDriver engine;
    // Has to be declared after the driver, because members are initialised in order and this
    // reference points into its engine.
    const velmora::FreezeEngine& f = engine.freeze();

    void SetUp() override { configure (engine); }

    // Wet only, no shimmer: the output is the live tail plus the frozen layers.
    static void configure (EngineDriver& driver)
    {
        driver.set (Handle::mix, 100.0f);
        driver.set (Handle::shimmer, 0.0f);
        // Comes after the settings because prepare hands them to the engine, and it also empties
        // the recordings.
        driver.prepare();
    }

    // Changes the driver's settings and nothing else; a block has to run before the engine sees
    // them. Mode 0 is single and 1 is dual. The default also applies when unfreezing, so freeze
    // (false) after a dual freeze sets the mode back to single.
    static void freeze (EngineDriver& driver, bool on, int mode = 0)
    {
        driver.set (Handle::freezeMode, (float) mode);
        driver.set (Handle::freeze, on ? 1.0f : 0.0f);
    }

    void freeze (bool on, int mode = 0) { freeze (engine, on, mode); }

    bool liveNetworkIsEmpty() const
    {
        // Compared with exact zero, so even a tiny remainder counts as not empty.
        return velmora::StageProbe::liveNetwork (engine.engine).largestMagnitude() == 0.0f;
    }

    // Slope of the level in dB per second, fitted over [from, to).
    static double slopeDbPerSecond (const std::vector<float>& x, double from, double to)
    {
        std::vector<double> t, level;
        // Each point is the level of a 50 ms window, so one second gives about 20 points. The
        // range must hold at least two windows, or the slope has no spread to divide by.
        for (double s = from; s + 0.05 <= to; s += 0.05)
        {
            t.push_back (s);
            level.push_back (EngineDriver::levelDb (x, s, s + 0.05));
        }
        const double mt = std::accumulate (t.begin(), t.end(), 0.0) / (double) t.size();
        const double ml = std::accumulate (level.begin(), level.end(), 0.0) / (double) t.size();
        double sxy = 0.0, sxx = 0.0;
        for (size_t i = 0; i < t.size(); ++i)
        {
            sxy += (t[i] - mt) * (level[i] - ml);
            sxx += (t[i] - mt) * (t[i] - mt);
        }
        // Least-squares slope. Stamping each window with its start instead of its middle shifts
        // the times equally and leaves the slope unchanged.
        return sxy / sxx;
    }
};
} // namespace

TEST_F (FreezeTest, SingleFreezeStopsTheLiveInputAndHoldsTheLayer)
{
    engine.noiseLevel = 0.3f;
    engine.run (1.0);
    const double liveLevel = EngineDriver::levelDb (engine.wet, 0.8, engine.now());

    freeze (true);
    // Taken before the capture block, so the fade-in and the stash fade-out both start at t0.
    const double t0 = engine.now();
    engine.block();
    EXPECT_TRUE (velmora::StageProbe::isFrozen (f));
    EXPECT_EQ (velmora::StageProbe::activeLayerIndex (f), 0);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 0).active);
    EXPECT_TRUE (velmora::StageProbe::stashRunning (f));
    EXPECT_EQ (velmora::StageProbe::liveInputGain (f), 0.0f);
    EXPECT_FALSE (velmora::StageProbe::liveInputRamping (f));
    EXPECT_TRUE (liveNetworkIsEmpty()); // emptied at capture and fed nothing since

    // The layer fades in over one second while the stash fades out.
    engine.run (0.95);
    // 91 blocks have run since the capture, 46592 samples, which is short of the 48000 of the
    // one-second fade. The next six blocks bring it to 49664 and past the end.
    EXPECT_TRUE (velmora::StageProbe::stashRunning (f));
    EXPECT_LT (velmora::StageProbe::layer (f, 0).progress, 1.0f);
    engine.run (0.06);
    EXPECT_FALSE (velmora::StageProbe::stashRunning (f));
    EXPECT_EQ (velmora::StageProbe::layer (f, 0).progress, 1.0f);
    // Lower than the -300 dB floor of the level measurement, so the first window always counts as
    // a rise.
    double previous = -1000.0;
    for (double s = 0.0; s < 0.8; s += 0.2)
    {
        const double level = EngineDriver::levelDb (engine.frozen, t0 + s, t0 + s + 0.2);
        EXPECT_GT (level, previous + 1.0) << "fade-in window at " << s << " s";
        previous = level;
    }
    EXPECT_LT (EngineDriver::levelDb (engine.wet, t0 + 0.9, t0 + 1.0), EngineDriver::levelDb (engine.wet, t0, t0 + 0.1) - 20.0);

    // New input no longer reaches the wet path; the layer sustains.
    const double quietFrom = engine.now();
    // The noise keeps playing during these 29 seconds, so the exact silence on the wet signal
    // proves that the input is cut off.
    engine.run (29.0);
    EXPECT_LT (EngineDriver::levelDb (engine.frozen, t0, t0 + 0.1), EngineDriver::levelDb (engine.frozen, t0 + 1.2, t0 + 1.3) - 20.0);
    EXPECT_EQ (EngineDriver::peak (engine.wet, quietFrom, engine.now()), 0.0f);
    EXPECT_TRUE (liveNetworkIsEmpty());

    const double at2 = EngineDriver::levelDb (engine.frozen, t0 + 2.0, t0 + 2.5);
    const double at30 = EngineDriver::levelDb (engine.frozen, t0 + 29.5, t0 + 30.0);
    // A 600 s hold loses 60 dB x 27.5 / 600 = 2.75 dB between these windows.
    EXPECT_NEAR (at2 - at30, 2.75, 1.5) << "2 s: " << at2 << " dB, 30 s: " << at30 << " dB";
    // Level matching only ever attenuates the layer against the live tail at capture.
    EXPECT_LT (at2, liveLevel + 0.5);
    // The lowest correction gain is 0.25, about -12 dB; the remaining half decibel is margin.
    EXPECT_GT (at2, liveLevel - 12.5);
    RecordProperty ("liveDb", std::to_string (liveLevel));
    RecordProperty ("frozenAt2sDb", std::to_string (at2));
    RecordProperty ("frozenAt30sDb", std::to_string (at30));
}

TEST_F (FreezeTest, DualFreezeKeepsTheLiveReverbAnsweringUnderTheLayer)
{
    engine.noiseLevel = 0.3f;
    engine.run (1.0);
    // The noise stops before the capture, so the layer holds a decaying tail and no input is
    // playing while it settles.
    engine.noiseLevel = 0.0f;
    engine.run (0.5);
    freeze (true, 1);
    const double t0 = engine.now();
    engine.run (1.5);
    EXPECT_TRUE (velmora::StageProbe::isDual (f));
    EXPECT_EQ (velmora::StageProbe::liveInputGain (f), 1.0f);
    EXPECT_FALSE (velmora::StageProbe::stashRunning (f));
    // The wet path must be quiet first, so that the level found there later can come from the new
    // burst alone.
    EXPECT_LT (EngineDriver::peak (engine.wet, t0 + 1.2, t0 + 1.5), 1.0e-6f);

    const double frozenBefore = EngineDriver::levelDb (engine.frozen, t0 + 1.0, t0 + 1.5);
    // The burst starts about 1.5 s after the capture. The windows from 1.6 to 2.0 s therefore
    // cover most of it and part of its tail.
    engine.noiseLevel = 0.3f;
    engine.run (0.3);
    engine.noiseLevel = 0.0f;
    engine.run (0.2);
    EXPECT_GT (EngineDriver::levelDb (engine.wet, t0 + 1.6, t0 + 2.0), EngineDriver::levelDb (engine.frozen, t0 + 1.6, t0 + 2.0) - 10.0);
    // The layer takes none of the new input.
    EXPECT_NEAR (EngineDriver::levelDb (engine.frozen, t0 + 1.6, t0 + 2.0), frozenBefore, 1.0);
}

TEST_F (FreezeTest, RefreezeInDualModeReleasesTheOlderLayerAlongAQuarterSine)
{
    // A twin that hears the same and is not refrozen keeps layer 0 at full
    // gain; the two layer-0 peaks then differ only by the release curve.
    EngineDriver twin;
    configure (twin);
    // Both drivers start from the same random seed and run the same steps, so their signals are
    // identical up to the refreeze.
    for (auto* driver : { &engine, &twin })
    {
        driver->noiseLevel = 0.3f;
        driver->run (1.0);
        freeze (*driver, true, 1);
        driver->run (1.5);
    }

    engine.engine.requestRefreeze();
    engine.block();
    twin.block();
    EXPECT_EQ (velmora::StageProbe::activeLayerIndex (f), 1);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 1).active);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 0).active);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 0).releasing);
    EXPECT_EQ (velmora::StageProbe::layer (f, 0).releaseStep, velmora::StageProbe::normalReleaseStep (f));
    EXPECT_EQ (velmora::StageProbe::activeLayerIndex (twin.freeze()), 0);

    // Starts at one because the block that performed the refreeze already belongs to the release.
    int blocks = 1;
    while (velmora::StageProbe::layer (f, 0).active && blocks < 200)
    {
        // The gain falls during the block, so the peak was scaled by a value between those for the
        // start and the end. Sine rises over this range, which gives the upper bound from the gain
        // before and the lower bound from the gain after. A release gain of 0.5 corresponds to a
        // factor of about 0.707.
        const float before = velmora::StageProbe::layer (f, 0).releaseGain;
        engine.block();
        twin.block();
        ++blocks;
        // Once the layer has retired its values no longer describe a release, so the comparison
        // stops.
        if (! velmora::StageProbe::layer (f, 0).active)
            break;
        const float after = velmora::StageProbe::layer (f, 0).releaseGain;
        const float ratio = velmora::StageProbe::layer (f, 0).blockPeak / velmora::StageProbe::layer (twin.freeze(), 0).blockPeak;
        EXPECT_LE (ratio, std::sin (1.5707964f * before) + 1.0e-4f) << "release gain " << after;
        EXPECT_GE (ratio, std::sin (1.5707964f * after) - 1.0e-4f) << "release gain " << after;
    }
    // One second of release: 94 blocks of 512 at 48 kHz.
    EXPECT_EQ (blocks, 94);
    // The new layer and the twin's untouched one must outlive the release.
    EXPECT_TRUE (velmora::StageProbe::layer (f, 1).active);
    EXPECT_TRUE (velmora::StageProbe::layer (twin.freeze(), 0).active);
}

TEST_F (FreezeTest, RefreezeInSingleModeDoesNothing)
{
    engine.noiseLevel = 0.3f;
    engine.run (0.5);
    freeze (true, 0);
    engine.run (0.2);
    engine.engine.requestRefreeze();
    engine.run (0.2);
    // The request has to be dropped, not kept waiting for a later capture.
    EXPECT_FALSE (velmora::StageProbe::capturePending (f));
    EXPECT_EQ (velmora::StageProbe::activeLayerIndex (f), 0);
    EXPECT_FALSE (velmora::StageProbe::layer (f, 0).releasing);
    EXPECT_FALSE (velmora::StageProbe::layer (f, 1).active);
}

TEST_F (FreezeTest, AThirdCaptureWaitsForAForcedReleaseWithoutClicks)
{
    engine.toneLevel = 0.4f;
    engine.toneHz = 300.0;
    engine.run (1.5);
    // The last half second before the freeze serves as the click-free reference.
    const double steady = engine.now() - 0.5;
    freeze (true, 1);
    const double start = engine.now();
    engine.block();
    ASSERT_EQ (velmora::StageProbe::activeLayerIndex (f), 0);
    // Requested one block after the first capture, so layer 0 is still near the start of its
    // release when the third request arrives.
    engine.engine.requestRefreeze();
    engine.block();
    ASSERT_EQ (velmora::StageProbe::activeLayerIndex (f), 1);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 0).releasing);

    engine.engine.requestRefreeze();
    engine.block();
    EXPECT_TRUE (velmora::StageProbe::capturePending (f)); // both slots busy
    EXPECT_EQ (velmora::StageProbe::activeLayerIndex (f), 1);
    // Layer 0 is already on its way out, so its release is sped up to free the slot, while layer 1
    // keeps sounding at full gain.
    EXPECT_EQ (velmora::StageProbe::layer (f, 0).releaseStep, velmora::StageProbe::forcedReleaseStep (f));
    EXPECT_FALSE (velmora::StageProbe::layer (f, 1).releasing);

    // The block that found both slots busy counts as the first one waited.
    int waited = 1;
    while (velmora::StageProbe::capturePending (f) && waited < 10)
    {
        engine.block();
        ++waited;
    }
    // The limit is 1440 + 512 = 1952 samples, so the capture may take at most three blocks.
    EXPECT_LE (waited * EngineDriver::blockSize, (int) (0.03 * EngineDriver::sampleRate) + EngineDriver::blockSize);
    // The waiting capture reuses slot 0 and sends layer 1 into an ordinary release, with the roles
    // of the two slots exchanged.
    EXPECT_EQ (velmora::StageProbe::activeLayerIndex (f), 0);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 0).active);
    EXPECT_FALSE (velmora::StageProbe::layer (f, 0).releasing);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 1).releasing);
    EXPECT_EQ (velmora::StageProbe::layer (f, 1).releaseStep, velmora::StageProbe::normalReleaseStep (f));

    engine.run (1.5);
    // A click is a jump between neighbouring samples, so the largest such jump is compared with
    // that of the steady tone. The loop stops one sample early because it reads n + 1.
    const auto largestStep = [this] (double from, double to)
    {
        float step = 0.0f;
        for (auto n = (size_t) (from * EngineDriver::sampleRate); n + 1 < (size_t) (to * EngineDriver::sampleRate); ++n)
            step = std::max (step, std::abs (engine.output[n + 1] - engine.output[n]));
        return step;
    };
    const float reference = largestStep (steady, start);
    const float during = largestStep (start, engine.now());
    EXPECT_LT (during, 4.0f * reference) << "steady " << reference << ", captures " << during;
    RecordProperty ("steadyStep", std::to_string (reference));
    RecordProperty ("captureStep", std::to_string (during));
}

TEST_F (FreezeTest, UnfreezeThawsTheLayerWhichDecaysWithItsCapturedSettingsAndRetires)
{
    // These are the values the layer has to keep. They are changed before the thaw to ones far
    // enough away that a layer following the live settings would be noticed.
    engine.set (Handle::decay, 2.0f);
    engine.set (Handle::damping, 12000.0f);
    engine.noiseLevel = 0.3f;
    engine.run (1.0);
    freeze (true);
    engine.run (3.5); // past the level matching
    engine.noiseLevel = 0.0f;
    // Read before the settings change, to be compared with the thawed layer's coefficient below.
    const float capturedDamping = velmora::StageProbe::dampingCoefficient (velmora::StageProbe::layer (f, 0).network);

    engine.set (Handle::decay, 20.0f);
    engine.set (Handle::damping, 3000.0f);
    freeze (false);
    const double t0 = engine.now();
    engine.blocks (4);
    EXPECT_FALSE (velmora::StageProbe::isFrozen (f));
    // Four blocks are 2048 samples of the 2400-sample ramp, which leaves a freeze amount of about
    // 0.147.
    EXPECT_NEAR (velmora::StageProbe::layer (f, 0).freezeAmount.getCurrentValue(), 1.0f - 2048.0f / 2400.0f, 1.0e-4f);
    engine.block(); // 2560 samples: past the 50 ms ramp
    EXPECT_EQ (velmora::StageProbe::layer (f, 0).freezeAmount.getCurrentValue(), 0.0f);
    EXPECT_FALSE (velmora::StageProbe::layer (f, 0).freezeAmount.isSmoothing());
    EXPECT_EQ (velmora::StageProbe::liveInputGain (f), 1.0f);

    EXPECT_EQ (velmora::StageProbe::decaySeconds (velmora::StageProbe::layer (f, 0).network), 2.0f);
    EXPECT_EQ (velmora::StageProbe::dampingCoefficient (velmora::StageProbe::layer (f, 0).network), capturedDamping);
    // The live network, in contrast, has taken over the new decay time.
    EXPECT_EQ (velmora::StageProbe::decaySeconds (velmora::StageProbe::liveNetwork (engine.engine)), 20.0f);

    engine.run (1.2);
    // The fit begins at 0.2 s, after the 50 ms thaw ramp. A fall of 30 dB per second gives 60 / 30
    // = 2 seconds.
    const double measuredDecay = -60.0 / slopeDbPerSecond (engine.frozen, t0 + 0.2, t0 + 1.2);
    EXPECT_NEAR (measuredDecay, 2.0, 0.3);
    RecordProperty ("thawedDecaySeconds", std::to_string (measuredDecay));

    float lastPeak = 1.0f;
    // Each pass stores the peak of the previous block before running the next. After the loop
    // lastPeak belongs to the block before the retirement and the layer's own peak to the block
    // that caused it. The time limit ends the loop if the layer never retires.
    while (velmora::StageProbe::layer (f, 0).active && engine.now() < t0 + 15.0)
    {
        lastPeak = velmora::StageProbe::layer (f, 0).blockPeak;
        engine.block();
    }
    ASSERT_FALSE (velmora::StageProbe::layer (f, 0).active);
    EXPECT_LT (velmora::StageProbe::layer (f, 0).blockPeak, 1.0e-5f);
    EXPECT_GE (lastPeak, 1.0e-5f); // the first quiet block retires it
    const double retiredAt = engine.now();
    engine.run (0.2);
    // Exact zero: a retired layer adds nothing, not even a faint remainder.
    EXPECT_EQ (EngineDriver::peak (engine.frozen, retiredAt, engine.now()), 0.0f);
}

TEST_F (FreezeTest, AnEmptyBlockDoesNotRetireAThawingLayer)
{
    engine.noiseLevel = 0.3f;
    engine.run (1.0);
    freeze (true);
    engine.run (1.5);
    freeze (false);
    engine.run (0.2);
    ASSERT_TRUE (velmora::StageProbe::layer (f, 0).active);
    // Calls process directly because the driver's block function always sends 512 samples. A block
    // without samples has no peak, which must not be taken for a layer that has fallen silent.
    engine.process (0);
    EXPECT_TRUE (velmora::StageProbe::layer (f, 0).active);
}

TEST_F (FreezeTest, LevelMatchingOnlyAttenuatesAndStopsAfterThreeSeconds)
{
    engine.noiseLevel = 0.3f;
    engine.run (1.5);
    freeze (true);
    const double t0 = engine.now();
    float lastL = -1.0f, lastR = -1.0f;
    int changesAfterStop = 0;
    engine.run (4.0, [&]
    {
        const auto& layer = velmora::StageProbe::layer (f, 0);
        EXPECT_GE (layer.correctionL, 0.25f);
        EXPECT_LE (layer.correctionL, 1.0f);
        EXPECT_GE (layer.correctionR, 0.25f);
        EXPECT_LE (layer.correctionR, 1.0f);
        // One block, about 10.7 ms, is added to the three seconds, so a last change in the block
        // where the countdown ends is still allowed.
        if (engine.now() > t0 + 3.0 + 512 / 48000.0 && (layer.correctionL != lastL || layer.correctionR != lastR))
            ++changesAfterStop;
        lastL = layer.correctionL;
        lastR = layer.correctionR;
    });
    EXPECT_EQ (velmora::StageProbe::layer (f, 0).correctionCountdown, 0);
    EXPECT_EQ (changesAfterStop, 0);
    // Without this check a correction stuck at 1 would pass the range and stop tests above.
    EXPECT_LT (lastL, 1.0f); // it did adapt
}

TEST_F (FreezeTest, ACaptureRightAfterPrepareHoldsTheLowestCorrection)
{
    engine.noiseLevel = 0.3f;
    // No block has run since prepare, so there is no earlier tail to take a target level from. The
    // noise starts in the same block as the capture.
    freeze (true);
    engine.run (3.2);
    ASSERT_TRUE (velmora::StageProbe::layer (f, 0).active);
    EXPECT_EQ (velmora::StageProbe::layer (f, 0).targetPowerL, 0.0f);
    // A target power of zero asks for as much attenuation as possible, so the gain settles at its
    // lower limit of 0.25.
    EXPECT_NEAR (velmora::StageProbe::layer (f, 0).correctionL, 0.25f, 1.0e-3f);
    EXPECT_NEAR (velmora::StageProbe::layer (f, 0).correctionR, 0.25f, 1.0e-3f);
}

TEST_F (FreezeTest, ClearFlushesLayersAndStashButStaysFrozen)
{
    engine.noiseLevel = 0.3f;
    engine.run (1.0);
    freeze (true);
    engine.run (0.5);
    // Half a second into the one-second fade, so the clear has both a layer and a stash to flush.
    ASSERT_TRUE (velmora::StageProbe::stashRunning (f));
    engine.engine.requestClear();
    // Three blocks are 1536 samples and the fade takes 960, so the gain is back at 1 when it is
    // read below.
    engine.blocks (3); // past the 20 ms fade
    EXPECT_TRUE (velmora::StageProbe::isFrozen (f));
    EXPECT_FALSE (velmora::StageProbe::layer (f, 0).active);
    EXPECT_FALSE (velmora::StageProbe::layer (f, 1).active);
    EXPECT_FALSE (velmora::StageProbe::stashRunning (f));
    EXPECT_EQ (velmora::StageProbe::activeLayerIndex (f), -1);
    EXPECT_FALSE (velmora::StageProbe::capturePending (f));
    EXPECT_EQ (velmora::StageProbe::clearGain (engine.engine), 1.0f);

    const double from = engine.now();
    // The noise is still on. Silence on both signals shows that the input stays cut off and that
    // being frozen does not by itself trigger a new capture.
    engine.run (0.5);
    EXPECT_EQ (EngineDriver::peak (engine.frozen, from, engine.now()), 0.0f);
    EXPECT_EQ (EngineDriver::peak (engine.wet, from, engine.now()), 0.0f);
    EXPECT_FALSE (velmora::StageProbe::layer (f, 0).active);
}

TEST_F (FreezeTest, PreparingWhileFrozenLeavesTheEngineFrozenWithoutALayer)
{
    const struct { int mode; float liveGain; bool wetAnswers; } cases[] { { 0, 0.0f, false }, { 1, 1.0f, true } };
    for (const auto& c : cases)
    {
        freeze (true, c.mode);
        // Prepare receives settings with freeze already on. The engine takes over the frozen state
        // and mode but has no tail to capture, hence the active index of -1.
        engine.prepare();
        EXPECT_TRUE (velmora::StageProbe::isFrozen (f));
        EXPECT_EQ (velmora::StageProbe::isDual (f), c.mode == 1);
        EXPECT_EQ (velmora::StageProbe::activeLayerIndex (f), -1);
        EXPECT_EQ (velmora::StageProbe::liveInputGain (f), c.liveGain);

        engine.noiseLevel = 0.3f;
        engine.run (0.5);
        EXPECT_FALSE (velmora::StageProbe::layer (f, 0).active);
        EXPECT_FALSE (velmora::StageProbe::layer (f, 1).active);
        EXPECT_EQ (EngineDriver::peak (engine.frozen, 0.0, engine.now()), 0.0f);
        // In single mode the input is closed and the wet signal stays silent, while dual mode
        // keeps the live reverb playing.
        EXPECT_EQ (EngineDriver::peak (engine.wet, 0.0, engine.now()) > 0.0f, c.wetAnswers) << "mode " << c.mode;
        freeze (false);
        // The unfreeze needs one block to reach the engine, so that the next case starts from an
        // unfrozen one.
        engine.block();
    }
}

TEST_F (FreezeTest, CapturesAndClearsDoNotAllocateOrLock)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    engine.noiseLevel = 0.3f;
    engine.run (0.5);
    // The recordings grow inside the watched blocks, so their memory is set aside first. The
    // eleven watched blocks need 5632 samples, well within one second.
    engine.reserve (1.0);
    const auto watchedBlock = [this] (const char* what)
    {
        velmora::test::ScopedRealtimeWatch watch;
        engine.block();
        // The counts are copied before the expectation, so allocations made while reporting a
        // failure are not included.
        const auto v = watch.violations();
        EXPECT_EQ (v.total(), 0) << what << ": " << v.allocations << " allocations, " << v.locks << " locks, " << v.systemCalls << " system calls";
    };
    freeze (true, 1);
    watchedBlock ("capture");
    engine.engine.requestRefreeze();
    watchedBlock ("second capture with fold-back");
    engine.engine.requestRefreeze();
    watchedBlock ("forced release");
    // Together these are 2048 samples, longer than the 1952 a forced release may take, so the
    // waiting capture itself also falls within the watched blocks.
    for (int i = 0; i < 4; ++i)
        watchedBlock ("waiting capture");
    freeze (false);
    watchedBlock ("unfreeze");
    engine.engine.requestClear();
    // The 960-sample fade ends in the second block, so the flush is watched as well as the fade.
    for (int i = 0; i < 3; ++i)
        watchedBlock ("clear");
}
