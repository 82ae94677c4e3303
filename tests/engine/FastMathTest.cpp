#include <gtest/gtest.h>

#include "engine/FastMath.h"
#include "engine/VocoderShifter.h"

#include <cmath>
#include <random>

using namespace velmora;

TEST (FastMath, SineOfCyclesMatchesLibmToDoublePrecisionNoise)
{
    double worst = 0.0;
    for (int i = 0; i < 1000000; ++i)
    {
        const double p = i / 1000000.0;
        worst = std::max (worst, std::abs (fastmath::sinCycles (p) - std::sin (6.283185307179586 * p)));
    }
    EXPECT_LT (worst, 1.0e-11);
    EXPECT_EQ (fastmath::sinCycles (0.0), 0.0);
    EXPECT_NEAR (fastmath::sinCycles (0.25), 1.0, 1.0e-11);
    EXPECT_NEAR (fastmath::sinCycles (0.75), -1.0, 1.0e-11);
}

TEST (FastMath, Atan2StaysWithinFloatSpacingOfLibm)
{
    std::mt19937 generator (5);
    std::uniform_real_distribution<float> uniform (-1000.0f, 1000.0f);
    double worst = 0.0;
    for (int i = 0; i < 2000000; ++i)
    {
        float y = uniform (generator), x = uniform (generator);
        if (i % 7 == 0) y *= 1.0e-6f;
        if (i % 5 == 0) x *= 1.0e-6f;
        if (i % 11 == 0) y = 0.0f;
        if (i % 13 == 0) x = 0.0f;
        double error = std::abs ((double) fastmath::atan2 (y, x) - (double) std::atan2 (y, x));
        if (error > 3.0)
            error = std::abs (error - 6.283185307179586); // -pi and pi are one angle
        worst = std::max (worst, error);
    }
    EXPECT_LT (worst, 5.0e-7);

    struct Case { float y, x, expected; };
    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 1.0f, 0.0f, 1.5707964f }, Case { 0.0f, -1.0f, 3.1415927f },
                           Case { -0.0f, -1.0f, -3.1415927f }, Case { -1.0f, 0.0f, -1.5707964f }, Case { 0.0f, 0.0f, 0.0f } })
        EXPECT_NEAR (fastmath::atan2 (c.y, c.x), c.expected, 4.0e-7f) << c.y << ", " << c.x;
}

// The vocoder's synthesis phases reach a few hundred radians (a hop of advance
// at up to 1024 bins), so the range tested goes well past that.
TEST (FastMath, SinCosStaysWithinFloatSpacingOfLibm)
{
    struct Range { float limit; double tolerance; };
    for (const auto& range : { Range { 4.0f, 2.0e-7 }, Range { 1000.0f, 3.0e-7 }, Range { 20000.0f, 2.0e-6 } })
    {
        std::mt19937 generator (7);
        std::uniform_real_distribution<float> uniform (-range.limit, range.limit);
        double worst = 0.0;
        for (int i = 0; i < 1000000; ++i)
        {
            const float x = uniform (generator);
            float s, c;
            fastmath::sincos (x, s, c);
            worst = std::max ({ worst, std::abs ((double) s - std::sin ((double) x)), std::abs ((double) c - std::cos ((double) x)) });
        }
        EXPECT_LT (worst, range.tolerance) << "|x| < " << range.limit;
    }

    float s, c;
    for (int quadrant = -8; quadrant <= 8; ++quadrant)
    {
        const float x = (float) quadrant * 1.5707964f;
        fastmath::sincos (x, s, c);
        EXPECT_NEAR (s, std::sin (x), 2.0e-7f) << x;
        EXPECT_NEAR (c, std::cos (x), 2.0e-7f) << x;
    }
    fastmath::sincos (0.0f, s, c);
    EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (c, 1.0f);
}

TEST (FastMath, RoundHalfAwayIsExactlyStdRound)
{
    std::mt19937 generator (9);
    std::uniform_real_distribution<float> uniform (-5000.0f, 5000.0f);
    for (int i = 0; i < 1000000; ++i)
    {
        float x = uniform (generator);
        if (i % 3 == 0)
            x = std::round (x * 2.0f) * 0.5f; // exact halves
        ASSERT_EQ (fastmath::roundHalfAway (x), std::round (x)) << x;
    }
    for (float x : { 0.49999997f, -0.49999997f, 0.5f, -0.5f, 1.5f, -2.5f, 8388607.5f })
        EXPECT_EQ (fastmath::roundHalfAway (x), std::round (x)) << x;
}

// The vocoder with the fast phase functions against the same shifter with libm's.
// A phase vocoder amplifies tiny phase differences into different but equally
// valid waveforms (a rounding flip moves a region by one bin), so the two are
// compared by their spectra: 1/3-octave band levels agree within 1 dB.
TEST (FastMath, VocoderSpectrumStaysWithinTolerance)
{
    constexpr int length = 65536;
    const auto bandLevels = [] (std::vector<float>& signal)
    {
        juce::dsp::FFT fft (16);
        std::vector<float> data (2 * length, 0.0f);
        std::copy (signal.begin(), signal.end(), data.begin());
        fft.performFrequencyOnlyForwardTransform (data.data(), true);
        std::vector<double> bands;
        for (double low = 100.0; low < 8000.0; low *= 1.2599210498948732)
        {
            double e = 1.0e-20;
            for (int k = (int) (low * length / 48000.0); k < (int) (low * 1.2599210498948732 * length / 48000.0); ++k)
                e += (double) data[(size_t) k] * data[(size_t) k];
            bands.push_back (10.0 * std::log10 (e));
        }
        return bands;
    };

    for (float ratio : { 0.5f, 0.25f })
    {
        VocoderShifter fast, exact;
        fast.prepare (48000.0);
        exact.prepare (48000.0);
        fast.ratio = exact.ratio = ratio;

        std::mt19937 generator (3);
        std::normal_distribution<float> noise (0.0f, 0.05f);
        std::vector<float> a, b;
        for (int i = 0; i < 4096 + length; ++i)
        {
            const double t = i / 48000.0;
            const auto x = (float) (0.3 * std::sin (2.0 * 3.141592653589793 * 440.0 * t)
                                    + 0.2 * std::sin (2.0 * 3.141592653589793 * 1234.5 * t)) + noise (generator);
            const float fastOut = fast.processSample (x);
            const float exactOut = exact.processSample<ExactPhaseMath> (x);
            if (i >= 4096)
            {
                a.push_back (fastOut);
                b.push_back (exactOut);
            }
        }
        const auto fastBands = bandLevels (a), exactBands = bandLevels (b);
        const double loudest = *std::max_element (exactBands.begin(), exactBands.end());
        for (size_t i = 0; i < fastBands.size(); ++i)
            if (exactBands[i] > loudest - 40.0)
            {
                EXPECT_NEAR (fastBands[i], exactBands[i], 1.0) << "ratio " << ratio << " band " << i;
            }
    }
}
