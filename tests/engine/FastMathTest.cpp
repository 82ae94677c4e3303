/*
 * Compares the fast maths routines with the standard library's over dense grids, seeded random
 * draws and hand-picked edge values. Sine, arctangent and sincos may differ by a small absolute
 * error, and each sweep keeps its worst error for one check at the end. Rounding must match
 * exactly, so it is checked sample by sample. Fixed seeds repeat the same draws on each run with a
 * given standard library.
 */
#include <gtest/gtest.h>

#include "engine/FastMath.h"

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
        // Shrinking one coordinate to within 0.001 puts many points almost on an axis. The zeroing
        // below comes last and overrides it; at i = 0 both are zero.
        if (i % 7 == 0) y *= 1.0e-6f;
        if (i % 5 == 0) x *= 1.0e-6f;
        if (i % 11 == 0) y = 0.0f;
        if (i % 13 == 0) x = 0.0f;
        double error = std::abs ((double) fastmath::atan2 (y, x) - (double) std::atan2 (y, x));
        // A result of -pi against pi differs by 6.283 and folds to about 0, while a true half-turn
        // error of 3.14 stays near 3.14 and still fails.
        if (error > 3.0)
            error = std::abs (error - 6.283185307179586); // -pi and pi are one angle
        worst = std::max (worst, error);
    }
    EXPECT_LT (worst, 5.0e-7);

    struct Case { float y, x, expected; };
    // No folding here, so the sign of a zero y must choose between pi and -pi.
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
        // At multiples of half pi one result is near 0 and the other near 1 or -1, so a swapped
        // pair or wrong sign misses by about 1.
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
    // 0.49999997f + 0.5f rounds to 1 in float, so adding a half and truncating would fail here;
    // 8388607.5f is the largest float with a fraction.
    for (float x : { 0.49999997f, -0.49999997f, 0.5f, -0.5f, 1.5f, -2.5f, 8388607.5f })
        EXPECT_EQ (fastmath::roundHalfAway (x), std::round (x)) << x;
}
