/*
 * Drives the engine block by block through EngineDriver and checks the shimmer path, partly by its
 * rendered output and partly by internal values read through StageProbe. Each test sets parameters
 * and a tone or noise level, then runs the engine for some seconds, often with a callback that
 * looks at the state after a block. The fixture supplies a prepared engine, and tests that compare
 * several settings build a new one for each, so that no tail leaks from one case into the next.
 * The expected times assume 48 kHz and blocks of 512 samples, where 20 ms is 960 samples.
 */
#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "EngineDriver.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>

using Parameters::Handle;

namespace
{
using velmora::test::EngineDriver;

// Power in a band of a Hann-windowed 2^16-point spectrum taken from `from` seconds on.
double bandLevelDb (const std::vector<float>& x, double from, double lowHz, double highHz)
{
    // 65536 points at 48 kHz span 1.37 s and give bins 0.73 Hz wide. The caller must supply at
    // least that many samples after the start, since nothing here checks the length.
    constexpr int order = 16, size = 1 << order;
    const auto start = (size_t) (from * EngineDriver::sampleRate);
    // JUCE's frequency-only transform needs room for twice the FFT size. It works in place and
    // leaves the magnitudes at the front.
    std::vector<float> data ((size_t) size * 2, 0.0f);
    // The window keeps the strong tone from leaking into the octave bands that are measured beside
    // it.
    for (int n = 0; n < size; ++n)
        data[(size_t) n] = x[start + (size_t) n] * (float) (0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * n / size));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    double power = 0.0;
    // The band runs from the first bin at or above lowHz to the last at or below highHz. For 426.8
    // to 453.2 Hz these are bins 583 to 618.
    const double binHz = EngineDriver::sampleRate / size;
    for (auto k = (size_t) std::ceil (lowHz / binHz); k <= (size_t) (highHz / binHz); ++k)
        power += (double) data[k] * data[k];
    // The floor turns an empty band into -300 dB instead of minus infinity. The sum is not
    // normalised, so only differences between two levels mean anything.
    return 10.0 * std::log10 (std::max (power, 1.0e-30));
}

class ShimmerTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so this engine is fresh every time.
    std::unique_ptr<EngineDriver> engine = makeEngine();

    static std::unique_ptr<EngineDriver> makeEngine()
    {
        auto driver = std::make_unique<EngineDriver>();
        driver->set (Handle::mix, 100.0f);
        driver->set (Handle::modulation, 0.0f);
        driver->prepare();
        return driver;
    }

    // Looked up through the current engine on each call, so it stays right after a test replaces
    // the engine. A reference kept across that replacement would dangle.
    const velmora::ShimmerPath& path() const { return velmora::StageProbe::shimmerPath (engine->engine); }

    // Power after the bloom divided by power before it. Silence counts as 1, which avoids 0/0 but
    // also looks like a finished swell, so a caller waiting for the swell must check the shimmer
    // power itself.
    float bloomRatio() { return velmora::StageProbe::shimmerPower (path()) > 0.0f ? velmora::StageProbe::bloomPower (path()) / velmora::StageProbe::shimmerPower (path()) : 1.0f; }
};
} // namespace

TEST_F (ShimmerTest, PitchIndexSelectsTheRatioOfAllFourShifters)
{
    // Index 0 is two octaves down and index 1 is one octave down. Going back to 0 shows that the
    // ratio follows a change in both directions.
    const struct { float index; float ratio; } cases[] { { 0.0f, 0.25f }, { 1.0f, 0.5f }, { 0.0f, 0.25f } };
    for (const auto& c : cases)
    {
        engine->set (Handle::pitch, c.index);
        engine->block();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (velmora::StageProbe::ratio (velmora::StageProbe::grainShifters (path())[ch]), c.ratio);
            EXPECT_EQ (velmora::StageProbe::ratio (velmora::StageProbe::vocoderShifters (path())[ch]), c.ratio);
        }
        EXPECT_FLOAT_EQ (velmora::StageProbe::bandLimit1 (path()).getCutoffFrequency(), 21600.0f);
        EXPECT_FLOAT_EQ (velmora::StageProbe::bandLimit2 (path()).getCutoffFrequency(), 21600.0f);
    }
    // Full shimmer maps to a return of 0.7 rather than 1, and the new amount has to be there after
    // a single block.
    engine->set (Handle::shimmer, 100.0f);
    engine->block();
    EXPECT_FLOAT_EQ (velmora::StageProbe::shimmerReturnAmount (engine->engine), 0.7f);
}

TEST_F (ShimmerTest, NoBloomBelowFiveMilliseconds)
{
    // 0.005 s lies between the parameter's steps, so it goes straight into the settings.
    const struct { float bloom; bool swells; } cases[] { { 0.0f, false }, { 0.005f, false }, { 0.01f, true } };
    for (const auto& c : cases)
    {
        engine = makeEngine();
        engine->set (Handle::shimmer, 0.0f);
        engine->set (Handle::bloom, c.bloom);
        engine->toneLevel = 0.5f;
        engine->toneHz = 1000.0;
        bool held = false;
        // True once the bloom has held back power in at least one block. Without a swell the power
        // after the bloom must not drop below the power before it, so 5 ms itself still counts as
        // no bloom.
        engine->run (0.3, [&] { held = held || velmora::StageProbe::bloomPower (path()) < velmora::StageProbe::shimmerPower (path()); });
        EXPECT_EQ (held, c.swells) << c.bloom;
    }
}

TEST_F (ShimmerTest, FourSecondBloomSwellsInAndDropsAtOnce)
{
    // Open loop (shimmer 0 %), so the shimmer signal is just the shifted tail of a steady tone.
    engine->set (Handle::shimmer, 0.0f);
    engine->set (Handle::shifter, 1.0f);
    engine->set (Handle::decay, 0.5f);
    engine->set (Handle::bloom, 4.0f);
    // One block takes the settings in before the tone starts, so the onset is measured from a
    // settled engine.
    engine->block();
    engine->toneLevel = 0.5f;
    engine->toneHz = 1000.0;
    const double onset = engine->now();

    // Negative means not reached yet. The two ratios below use 0 in the same way, so each records
    // the first block at or after its time.
    double reached = -1.0;
    float at1 = 0.0f, at2 = 0.0f;
    engine->run (5.0, [&]
    {
        const double t = engine->now() - onset;
        // The power check is needed because bloomRatio() gives 1 for silence, which would
        // otherwise record the swell as complete before the tail arrives.
        if (reached < 0.0 && velmora::StageProbe::shimmerPower (path()) > 0.0f && bloomRatio() >= 0.95f)
            reached = t;
        if (at1 == 0.0f && t >= 1.0)
            at1 = bloomRatio();
        if (at2 == 0.0f && t >= 2.0)
            at2 = bloomRatio();
    });
    // The shifted tail itself takes about 0.15 s to build up.
    EXPECT_NEAR (reached, 4.15, 0.3);
    // The bloom time is the time to 95 %, so the ratio follows 1 - exp(-3t/4), and exp(-3) is
    // 0.05. At 1 s, less the 0.15 s build-up, t is 0.85 and the ratio about 0.47.
    EXPECT_NEAR (at1, 1.0f - std::exp (-0.75f * 0.85f), 0.1f); // exponential rise towards full power
    // At 2 s about 1.85 s of swell have passed, which gives a ratio of about 0.75.
    EXPECT_NEAR (at2, 1.0f - std::exp (-1.5f * 0.92f), 0.1f);
    RecordProperty ("bloom95PercentSeconds", std::to_string (reached));

    // Stopping the tone splashes briefly, then the tail falls: once it has
    // fallen below its held level the bloom lets it through unchanged.
    const float held = velmora::StageProbe::shimmerPower (path());
    engine->toneLevel = 0.0f;
    // Counts the blocks that reach the ratio check. The callback skips blocks at half the held
    // power or more, which leaves out the splash.
    int fallen = 0;
    engine->run (0.5, [&]
    {
        if (velmora::StageProbe::shimmerPower (path()) >= 0.5f * held)
            return;
        ++fallen;
        EXPECT_GE (bloomRatio(), 0.9999f) << "at " << engine->now() - onset << " s";
    });
    // Guards against a check that never ran: 0.5 s is about 47 blocks, and more than 20 of them
    // must have fallen far enough.
    EXPECT_GT (fallen, 20);
}

TEST_F (ShimmerTest, SilentTailNeedsNoDivision)
{
    engine->set (Handle::shimmer, 100.0f);
    engine->set (Handle::bloom, 4.0f);
    engine->run (0.5);
    // An exact comparison also fails on NaN, which a ratio of two zero powers would produce.
    EXPECT_EQ (velmora::StageProbe::shimmerPower (path()), 0.0f);
    EXPECT_EQ (EngineDriver::peak (engine->output, 0.0, engine->now()), 0.0f);
    EXPECT_EQ (EngineDriver::peak (engine->wet, 0.0, engine->now()), 0.0f);
}

TEST_F (ShimmerTest, ModeSwitchCrossfadesLinearlyOverTwentyMilliseconds)
{
    engine->noiseLevel = 0.2f;
    engine->run (0.1);
    // After one block of 512 samples the 960-sample fade stands at 512/960, about 0.53, so the
    // grains are at 0.47 on the way out and 0.53 on the way in. The second block passes sample 960
    // and finds the fade finished.
    const struct { float shifter; float grains[2]; } cases[] {
        { 1.0f, { 1.0f - 512.0f / 960.0f, 0.0f } },
        { 0.0f, { 512.0f / 960.0f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        engine->set (Handle::shifter, c.shifter);
        for (const float expected : c.grains)
        {
            const auto grainWrite = velmora::StageProbe::writeIndex (velmora::StageProbe::grainShifters (path())[0]);
            engine->block();
            EXPECT_NEAR (velmora::StageProbe::grainsMix (path()).getCurrentValue(), expected, 1.0e-4f);
            // The two gains add up to 1 throughout the fade.
            EXPECT_NEAR (velmora::StageProbe::vocoderMix (path()).getCurrentValue(), 1.0f - expected, 1.0e-4f);
            EXPECT_EQ (velmora::StageProbe::writeIndex (velmora::StageProbe::grainShifters (path())[0]) - grainWrite, 512u); // both modes keep running
        }
    }
}

TEST_F (ShimmerTest, ZeroShimmerAddsNothing)
{
    // The second case repeats the reference settings, so it shows that two renders agree sample
    // for sample. The first then proves that pitch, shifter and bloom leave no trace while shimmer
    // is at 0.
    const struct { float pitch, shifter, bloom, shimmer; bool identical; } cases[] {
        { 1.0f, 1.0f, 4.0f, 0.0f, true },
        { 0.0f, 0.0f, 0.0f, 0.0f, true },
        { 1.0f, 0.0f, 0.0f, 60.0f, false }, // the comparison can tell a difference
    };
    const auto render = [] (float pitch, float shifter, float bloom, float shimmer)
    {
        auto driver = makeEngine();
        driver->set (Handle::pitch, pitch);
        driver->set (Handle::shifter, shifter);
        driver->set (Handle::bloom, bloom);
        driver->set (Handle::shimmer, shimmer);
        driver->noiseLevel = 0.3f;
        driver->run (0.5);
        driver->noiseLevel = 0.0f;
        driver->run (0.5);
        return driver->output;
    };
    const auto reference = render (0.0f, 0.0f, 0.0f, 0.0f);
    for (const auto& c : cases)
        EXPECT_EQ (render (c.pitch, c.shifter, c.bloom, c.shimmer) == reference, c.identical)
            << c.pitch << " " << c.shifter << " " << c.bloom << " " << c.shimmer;
}

TEST_F (ShimmerTest, TailGrowsEnergyOctavesBelowABurst)
{
    const auto render = [] (float shimmer, float shifter, float pitch)
    {
        auto driver = makeEngine();
        // Keeps the low cut well below the 220 Hz band that two of the cases measure.
        driver->set (Handle::lowCut, 20.0f);
        driver->set (Handle::decay, 6.0f);
        driver->set (Handle::shimmer, shimmer);
        driver->set (Handle::shifter, shifter);
        driver->set (Handle::pitch, pitch);
        driver->toneHz = 880.0;
        driver->toneLevel = 0.5f;
        driver->run (0.3);
        driver->toneLevel = 0.0f;
        // Together with the burst this makes 2.5 s, or 120000 samples. The window covers samples
        // 48000 to 113536, so it fits and holds no direct tone.
        driver->run (2.2);
        return driver->output;
    };
    const auto plain = render (0.0f, 0.0f, 1.0f);
    const struct { float shifter, pitch; double hz; } cases[] {
        { 0.0f, 1.0f, 440.0 }, { 0.0f, 0.0f, 220.0 }, { 1.0f, 1.0f, 440.0 }, { 1.0f, 0.0f, 220.0 },
    };
    for (const auto& c : cases)
    {
        const auto shimmered = render (60.0f, c.shifter, c.pitch);
        // From 1 s on, a 1.37 s window of the tail.
        const double gain = bandLevelDb (shimmered, 1.0, c.hz * 0.97, c.hz * 1.03) - bandLevelDb (plain, 1.0, c.hz * 0.97, c.hz * 1.03);
        // The first figure compares the octave band with the same band of an unshimmered tail.
        // This one compares it with the band around the tone, and -20 dB means at least a
        // hundredth of its power.
        const double belowTone = bandLevelDb (shimmered, 1.0, c.hz * 0.97, c.hz * 1.03) - bandLevelDb (shimmered, 1.0, 880.0 * 0.97, 880.0 * 1.03);
        EXPECT_GT (gain, 20.0) << (c.shifter == 0.0f ? "grains " : "vocoder ") << c.hz;
        EXPECT_GT (belowTone, -20.0) << (c.shifter == 0.0f ? "grains " : "vocoder ") << c.hz;
        RecordProperty ((c.shifter == 0.0f ? "grains" : "vocoder") + std::to_string ((int) c.hz) + "HzGainDb", std::to_string (gain));
        RecordProperty ((c.shifter == 0.0f ? "grains" : "vocoder") + std::to_string ((int) c.hz) + "HzBelowToneDb", std::to_string (belowTone));
    }
}

TEST_F (ShimmerTest, FullShimmerOnALongDecayStaysBounded)
{
    for (const float shifter : { 0.0f, 1.0f })
    {
        engine = makeEngine();
        engine->set (Handle::shimmer, 100.0f);
        engine->set (Handle::decay, 20.0f);
        engine->set (Handle::shifter, shifter);
        engine->noiseLevel = 1.0f;
        float largest = 0.0f;
        bool finite = true;
        const auto check = [&]
        {
            for (int i = 0; i < EngineDriver::blockSize; ++i)
            {
                const float y = engine->buffer.getSample (0, i);
                // Tracked apart from the peak, because std::max keeps its first argument when the
                // second is NaN, and a NaN would go unnoticed.
                finite = finite && std::isfinite (y);
                largest = std::max (largest, std::abs (y));
            }
            // Keep memory flat over the minute.
            engine->output.clear();
            engine->wet.clear();
            engine->frozen.clear();
        };
        engine->run (10.0, check);
        engine->noiseLevel = 0.0f;
        // The callback goes on checking through 50 s of tail, where a feedback loop with too much
        // gain would keep growing after the input stops.
        engine->run (50.0, check);
        EXPECT_TRUE (finite) << "shifter " << shifter;
        EXPECT_LT (largest, 8.0f) << "shifter " << shifter;
        RecordProperty ("largestOutput" + std::to_string ((int) shifter), std::to_string (largest));
    }
}
