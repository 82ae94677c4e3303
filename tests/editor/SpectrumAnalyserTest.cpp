/*
 * Feeds known signals to the spectrum analyser through a sample ring and checks the decibel level
 * per bin. fillWindow plays the audio thread's part: it writes the samples, then publishes the
 * counter, after which a test calls update and reads the levels. The analyser keeps its levels
 * between updates, so the order and number of update calls matter in the decay and recovery tests.
 */
#include <gtest/gtest.h>

#include "engine/SpectrumTap.h"
#include "kit/SpectrumAnalyser.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace
{
using vantel::SpectrumAnalyser;
using velmora::SpectrumTap;

constexpr double twoPi = 6.283185307179586;

// Writes the 4096 samples that precede `written` as the audio thread would, and
// fills the other half of the ring with a loud decoy the analyser must not see.
void fillWindow (SpectrumTap& tap, std::int32_t written, const std::function<float (int)>& sampleAt)
{
    // Unsigned arithmetic wraps by definition, so the subtraction below stays valid for counters
    // near or past the signed limit.
    const auto n = static_cast<std::uint32_t> (written);

    // The decoy goes over the whole ring first and the window is then written over it. In the
    // opposite order it would wipe out the signal.
    for (std::uint32_t i = 0; i < (std::uint32_t) SpectrumTap::length; ++i)
        tap.store ((n + i) & (std::uint32_t) SpectrumTap::mask, (i & 1u) != 0 ? 1.0f : -1.0f);

    for (int i = 0; i < SpectrumAnalyser::fftSize; ++i)
        tap.store ((n - (std::uint32_t) SpectrumAnalyser::fftSize + (std::uint32_t) i) & (std::uint32_t) SpectrumTap::mask, sampleAt (i));

    // Stored last with release order, so a reader that acquires the counter also sees the samples
    // written before it.
    tap.written.store (written, std::memory_order_release);
}

std::function<float (int)> binCentreSine (int bin, double amplitude = 1.0)
{
    // A whole number of cycles fits the window, so the energy stays at the bin and its direct
    // neighbours.
    return [bin, amplitude] (int i) { return (float) (amplitude * std::sin (twoPi * bin * i / SpectrumAnalyser::fftSize)); };
}

float silence (int) { return 0.0f; }

struct AnalyserFixture : testing::Test
{
    std::unique_ptr<SpectrumTap> tap = std::make_unique<SpectrumTap>();
    std::unique_ptr<SpectrumAnalyser> analyser = std::make_unique<SpectrumAnalyser>();

    float level (int bin) const { return analyser->getLevels()[(size_t) bin]; }
};
} // namespace

TEST_F (AnalyserFixture, StartsAtTheFloor)
{
    // ASSERT stops at the first wrong bin instead of printing a failure for each one.
    for (auto l : analyser->getLevels())
        ASSERT_EQ (l, -120.0f);
}

TEST_F (AnalyserFixture, SilenceReadsTheFloorInEveryBin)
{
    fillWindow (*tap, 4096, silence);
    analyser->update (*tap);

    for (auto l : analyser->getLevels())
        ASSERT_EQ (l, -120.0f);
}

// The counter may sit anywhere, including just before and after its wrap past 2^31 - 1.
class FullScaleSine : public AnalyserFixture, public testing::WithParamInterface<std::int32_t> {};

TEST_P (FullScaleSine, OnABinCentreReadsZeroDecibels)
{
    constexpr int bin = 85; // 996.09 Hz at 48 kHz
    fillWindow (*tap, GetParam(), binCentreSine (bin));
    analyser->update (*tap);

    EXPECT_NEAR (level (bin), 0.0f, 0.01f);
    // Three bins away is outside the main lobe of a Hann window, so little of the sine may remain
    // there.
    EXPECT_LT (level (bin - 3), -30.0f);
    EXPECT_LT (level (bin + 3), -30.0f);
    EXPECT_LT (level (1000), -60.0f) << "the decoy half of the ring leaked into the window";
}

// The last counter is 100 samples past the wrap. Its window starts at slot 4196 of the 8192, runs
// to the end and continues through slot 99.
INSTANTIATE_TEST_SUITE_P (CounterPositions, FullScaleSine,
                          testing::Values (std::int32_t { 4096 }, std::int32_t { 8190 }, std::int32_t { 12345 },
                                           std::int32_t { 2147483647 }, std::int32_t { -2147483647 - 1 } + 100));

TEST_F (AnalyserFixture, HalfAmplitudeReadsMinusSixDecibels)
{
    fillWindow (*tap, 4096, binCentreSine (300, 0.5));
    analyser->update (*tap);
    // Half the amplitude is 20 * log10 (0.5) = -6.0206 dB.
    EXPECT_NEAR (level (300), -6.0206f, 0.01f);
}

TEST_F (AnalyserFixture, LevelsRiseAtOnceAndFallEighteenPercentPerFrame)
{
    constexpr int bin = 85;
    fillWindow (*tap, 4096, binCentreSine (bin));
    analyser->update (*tap);
    const auto peak = level (bin);

    fillWindow (*tap, 8192, silence);
    auto expected = peak;

    for (int frame = 0; frame < 5; ++frame)
    {
        analyser->update (*tap);
        // The fall works on decibels, not amplitude: from 0 dB the first steps give -21.6 and then
        // -39.3. It goes on with each update although no new samples arrive.
        expected += 0.18f * (-120.0f - expected);
        EXPECT_NEAR (level (bin), expected, 1.0e-3f) << "frame " << frame;
    }

    fillWindow (*tap, 12288, binCentreSine (bin));
    analyser->update (*tap);
    EXPECT_NEAR (level (bin), peak, 1.0e-3f);
}

TEST_F (AnalyserFixture, NonFiniteInputFallsToTheFloorWithoutPoisoningLevels)
{
    // A NaN that entered the smoothing would stay, since any sum with it is NaN again. The sine
    // afterwards proves that the levels recover in a single update.
    fillWindow (*tap, 4096, [] (int) { return std::numeric_limits<float>::quiet_NaN(); });
    analyser->update (*tap);

    for (auto l : analyser->getLevels())
        ASSERT_EQ (l, -120.0f);

    fillWindow (*tap, 8192, binCentreSine (85));
    analyser->update (*tap);
    EXPECT_NEAR (level (85), 0.0f, 0.01f);
}
