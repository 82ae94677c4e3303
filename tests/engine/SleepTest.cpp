#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "engine/Engine.h"
#include "parameters/ParameterTable.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <memory>
#include <vector>

// In silence the engine sleeps; what it plays must not tell.
namespace
{
using velmora::Engine;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct Sleeper
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    velmora::Settings settings = Parameters::defaults();
    juce::AudioBuffer<float> buffer { 2, blockSize };

    explicit Sleeper (bool sleepAllowed, velmora::Shifter shifter = velmora::Shifter::grains)
    {
        settings.shifter = shifter;
        engine->setSleepAllowed (sleepAllowed);
        engine->setSettings (settings);
        engine->prepare (rate, blockSize);
        engine->setSpectrumTapsActive (true);
    }

    // Noise at `level` (0: digital silence) into the buffer.
    void fill (float level, int seed)
    {
        juce::Random random (seed);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, level * (2.0f * random.nextFloat() - 1.0f));
    }

    void process()
    {
        engine->setSettings (settings);
        auto* const* channels = buffer.getArrayOfWritePointers();
        engine->process (channels, channels, 2, blockSize);
    }

    // One block; returns the left output.
    std::vector<float> block (float level, int seed)
    {
        fill (level, seed);
        process();
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize };
    }
};

struct Comparison
{
    double largestDifference = 0.0;
    int blocksAsleep = 0;
    bool wokeOnBurst = false;
};

// The same input through an engine that may sleep (or, with a disturbance,
// one that may not but hears -160 dBFS of noise in the silence) and one that
// may not: a burst, long silence, a second burst and its tail.
Comparison compare (velmora::Shifter shifter, float disturbance = 0.0f)
{
    Sleeper sleeper (disturbance == 0.0f, shifter), awake (false, shifter);
    Comparison result;
    int seed = 0;
    const auto step = [&] (float level)
    {
        const auto a = sleeper.block (level, seed);
        const auto b = awake.block (level, seed);
        ++seed;
        for (int i = 0; i < blockSize; ++i)
            result.largestDifference = std::max (result.largestDifference, (double) std::abs (a[(size_t) i] - b[(size_t) i]));
        result.blocksAsleep += sleeper.engine->isAsleep() ? 1 : 0;
    };
    for (int b = 0; b < 40; ++b)
        step (0.3f);
    for (int b = 0; b < 2400; ++b) // 25.6 s
    {
        const auto a = sleeper.block (disturbance, seed + 1000);
        const auto b2 = awake.block (0.0f, seed);
        ++seed;
        for (int i = 0; i < blockSize; ++i)
            result.largestDifference = std::max (result.largestDifference, (double) std::abs (a[(size_t) i] - b2[(size_t) i]));
        result.blocksAsleep += sleeper.engine->isAsleep() ? 1 : 0;
    }
    const bool sleptBefore = sleeper.engine->isAsleep();
    step (0.3f);
    result.wokeOnBurst = sleptBefore && ! sleeper.engine->isAsleep();
    for (int b = 0; b < 30; ++b)
        step (0.3f);
    for (int b = 0; b < 300; ++b)
        step (0.0f);
    return result;
}
} // namespace

TEST (SleepTest, ASleepingEngineSoundsWithinMinus120DecibelsOfOneThatNeverSleeps)
{
    const auto grains = compare (velmora::Shifter::grains);
    EXPECT_GT (grains.blocksAsleep, 500); // asleep for more than five of the silent seconds
    EXPECT_TRUE (grains.wokeOnBurst);
    EXPECT_LT (grains.largestDifference, 1.0e-6) << 20.0 * std::log10 (grains.largestDifference) << " dBFS";
    RecordProperty ("grainsDifferenceDbfs", std::to_string (20.0 * std::log10 (std::max (grains.largestDifference, 1.0e-30))));
    RecordProperty ("grainsSecondsAsleep", std::to_string (grains.blocksAsleep * blockSize / rate));

}

// A phase vocoder's peaks and regions turn differences far below -120 dBFS into
// a different but equally valid waveform. Sleeping may change the vocoder's
// output no more than -160 dBFS of noise in the silence does.
TEST (SleepTest, TheVocoderAfterSleepDiffersNoMoreThanAfterAFaintDisturbance)
{
    const auto slept = compare (velmora::Shifter::vocoder);
    const auto disturbed = compare (velmora::Shifter::vocoder, 1.0e-8f);
    EXPECT_GT (slept.blocksAsleep, 500);
    EXPECT_LT (slept.largestDifference, 2.0 * disturbed.largestDifference);
    RecordProperty ("vocoderSleepDifferenceDbfs", std::to_string (20.0 * std::log10 (std::max (slept.largestDifference, 1.0e-30))));
    RecordProperty ("vocoderDisturbanceDifferenceDbfs", std::to_string (20.0 * std::log10 (std::max (disturbed.largestDifference, 1.0e-30))));
}

TEST (SleepTest, WhileAsleepTheDisplayFallsSilentAndRequestsWakeTheEngine)
{
    Sleeper s (true);
    for (int b = 0; b < 20; ++b)
        s.block (0.3f, b);
    int blocks = 0;
    while (! s.engine->isAsleep() && blocks++ < 4000)
        s.block (0.0f, 0);
    ASSERT_TRUE (s.engine->isAsleep());

    // Asleep: the tail and frozen curves carry zeros, the input curve the input.
    const auto& taps = s.engine->spectrumTaps();
    const auto written = (juce::uint32) taps.tail.written.load();
    s.block (1.0e-7f, 9);
    EXPECT_TRUE (s.engine->isAsleep());
    EXPECT_EQ (taps.tail.written.load(), (int) written + blockSize);
    int inputSamples = 0;
    for (int i = 0; i < blockSize; ++i)
    {
        const auto slot = (written + (juce::uint32) i) & 8191u;
        ASSERT_EQ (taps.tail.load (slot), 0.0f);
        ASSERT_EQ (taps.frozen.load (slot), 0.0f);
        inputSamples += taps.input.load (slot) != 0.0f ? 1 : 0;
    }
    EXPECT_GT (inputSamples, blockSize / 2);

    // A setting changed while asleep takes effect on waking.
    s.settings.decaySeconds = 1.0f;
    s.block (0.0f, 0);
    EXPECT_NE (velmora::StageProbe::decaySeconds (velmora::StageProbe::liveNetwork (*s.engine)), 1.0f);

    // A freeze wakes the engine and captures; a clear wakes it too.
    s.settings.freeze = true;
    s.block (0.0f, 0);
    EXPECT_FALSE (s.engine->isAsleep());
    EXPECT_TRUE (velmora::StageProbe::layer (velmora::StageProbe::freeze (*s.engine), 0).active);
    EXPECT_EQ (velmora::StageProbe::decaySeconds (velmora::StageProbe::liveNetwork (*s.engine)), 1.0f);

    s.settings.freeze = false;
    blocks = 0;
    while (! s.engine->isAsleep() && blocks++ < 4000)
        s.block (0.0f, 0);
    ASSERT_TRUE (s.engine->isAsleep());
    s.engine->requestClear();
    s.block (0.0f, 0);
    EXPECT_FALSE (s.engine->isAsleep());
}

TEST (SleepTest, FallingAsleepSleepingAndWakingNeitherAllocateNorLock)
{
    Sleeper s (true);
    for (int b = 0; b < 20; ++b)
        s.block (0.3f, b);
    long violations = 0;
    int blocks = 0;
    const auto watched = [&] (float level)
    {
        s.fill (level, blocks);
        velmora::test::ScopedRealtimeWatch watch;
        s.process();
        violations += watch.violations().total();
    };
    while (! s.engine->isAsleep() && blocks++ < 4000)
        watched (0.0f);
    ASSERT_TRUE (s.engine->isAsleep());
    for (int b = 0; b < 10; ++b)
        watched (0.0f);
    watched (0.3f);
    EXPECT_FALSE (s.engine->isAsleep());
    EXPECT_EQ (violations, 0);
}
