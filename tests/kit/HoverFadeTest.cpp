/*
 * Drives the hover animation through real timer callbacks and counts onChange calls as ticks. A
 * test sets the hovered state, pumps the message loop until the fade stops, then compares the tick
 * count and the final amount. Timing is checked in ticks and not in milliseconds, so a slow
 * machine doesn't change the expected numbers.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/HoverFade.h"

namespace
{
using vantel::test::pumpFor;
using vantel::test::pumpUntil;

// The tick count is the duration in seconds times 60: 0.2 gives 12 and 0.3 gives 18.
struct FadeCase
{
    double duration;
    int ticksForFullGlide;
};

class HoverFadeGlide : public testing::TestWithParam<FadeCase>
{
};

TEST_P (HoverFadeGlide, FullGlideTakesDurationTimesSixtyTicksEachWay)
{
    const auto [duration, expectedTicks] = GetParam();
    vantel::HoverFade fade (duration);
    int ticks = 0;
    fade.onChange = [&] { ++ticks; };

    fade.setHovered (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! fade.isAnimating(); }));
    EXPECT_EQ (ticks, expectedTicks);
    // Exact comparison on purpose: the glide has to land on its end value, with no rounding error
    // left from the steps.
    EXPECT_EQ (fade.amount, 1.0f);

    ticks = 0;
    fade.setHovered (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! fade.isAnimating(); }));
    EXPECT_EQ (ticks, expectedTicks);
    EXPECT_EQ (fade.amount, 0.0f);
}

TEST_P (HoverFadeGlide, ReversalHalfWayTurnsRoundFromTheCurrentAmount)
{
    const auto [duration, expectedTicks] = GetParam();
    vantel::HoverFade fade (duration);
    const auto half = expectedTicks / 2;
    int ticks = 0;
    // Lies outside the range 0 to 1, so a reversal that didn't happen can't pass for a real
    // amount.
    float amountAtReversal = -1.0f;

    fade.onChange = [&]
    {
        // The fade is reversed from inside its own callback. With 12 ticks the turn comes at tick
        // 6 and amount 0.5, and 6 more ticks lead back to 0, so 12 in total; a restart from full
        // would take longer.
        if (++ticks == half)
        {
            amountAtReversal = fade.amount;
            fade.setHovered (false);
        }
    };

    fade.setHovered (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! fade.isAnimating(); }));
    EXPECT_NEAR (amountAtReversal, (float) half / (float) expectedTicks, 1.0e-5f);
    EXPECT_EQ (ticks, 2 * half);
    EXPECT_EQ (fade.amount, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Durations, HoverFadeGlide,
                          testing::Values (FadeCase { 0.2, 12 }, FadeCase { 0.3, 18 }));

TEST (HoverFade, EnterAndLeaveBeforeTheFirstTickRepaintsOnceAndStops)
{
    vantel::HoverFade fade;
    int ticks = 0;
    fade.onChange = [&] { ++ticks; };

    fade.setHovered (true);
    fade.setHovered (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! fade.isAnimating(); }));
    // Time for several more ticks, to show that the timer has really stopped and doesn't call
    // onChange again.
    pumpFor (60);

    EXPECT_EQ (ticks, 1);
    EXPECT_EQ (fade.amount, 0.0f);
}

TEST (HoverFade, EachHoverPicksAnOpaqueAccentOnceAndKeepsItWhileFadingOut)
{
    vantel::HoverFade fade;
    EXPECT_EQ (fade.colour, juce::Colour());

    fade.setHovered (true);
    const auto first = fade.colour;
    EXPECT_TRUE (first.isOpaque());
    // Saturation and lightness are pinned with some slack for 8-bit colour channels; the hue is
    // left open.
    EXPECT_NEAR (first.getSaturationHSL(), 0.85f, 0.02f);
    EXPECT_NEAR (first.getLightness(), 0.65f, 0.02f);

    // A second enter without leaving changes nothing and does not restart the glide.
    ASSERT_TRUE (pumpUntil ([&] { return fade.amount > 0.0f; }));
    const auto amount = fade.amount;
    // No messages run between reading the amount and this call, so a change in it could come from
    // setHovered alone.
    fade.setHovered (true);
    EXPECT_EQ (fade.colour, first);
    EXPECT_EQ (fade.amount, amount);

    fade.setHovered (false);
    ASSERT_TRUE (pumpUntil ([&] { return ! fade.isAnimating(); }));
    EXPECT_EQ (fade.colour, first);
}

TEST (HoverFade, ResetDropsTheHighlightAtOnce)
{
    vantel::HoverFade fade;
    fade.setHovered (true);
    ASSERT_TRUE (pumpUntil ([&] { return fade.amount > 0.0f; }));

    // The checks follow without pumping, so reset has to finish its work inside the call.
    fade.reset();
    EXPECT_FALSE (fade.hovered);
    EXPECT_EQ (fade.amount, 0.0f);
    EXPECT_FALSE (fade.isAnimating());
}
} // namespace
