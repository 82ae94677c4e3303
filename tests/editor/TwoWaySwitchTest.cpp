/*
 * Tests a two-position switch bound to a parameter: its layout, clicks, thumb animation, rounding
 * and hover colours. A click changes the parameter inside a gesture, and the switch takes its
 * index from the parameter, so automation and clicks end in the same state. The index changes at
 * once while the thumb follows by timer ticks, which the tests call by hand. Click positions are
 * given relative to the track, because the label widths, and with them the track's place, depend
 * on the font.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ParameterLog.h"
#include "editor/TwoWaySwitch.h"
#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "processor/VelmoraProcessor.h"

using namespace velmora::test;

namespace
{
struct SwitchFixture : testing::Test
{
    VelmoraProcessor processor;
    juce::RangedAudioParameter& shifter = Parameters::in (processor.apvts, Parameters::Handle::shifter);
    // Declared after the processor and the parameter reference, so it is destroyed before the
    // parameter it is attached to.
    TwoWaySwitch sw { shifter, "GRAINS", "VOCODER" };

    SwitchFixture() { sw.setBounds (0, 0, 168, 26); }

    float trackX() const { return sw.getTrack().x; }
};
} // namespace

TEST_F (SwitchFixture, GroupIsCentredAndTrackVerticallyCentred)
{
    const auto font = TwoWaySwitch::getLabelFont();
    const auto wL = vantel::Fonts::glyphWidth (font, "GRAINS");
    const auto wR = vantel::Fonts::glyphWidth (font, "VOCODER");

    // The 54 is the 34 pixel track plus a gap of 10 on either side of it.
    EXPECT_FLOAT_EQ (sw.getGroupWidth(), wL + wR + 54.0f);
    EXPECT_FLOAT_EQ (trackX(), (168.0f - (wL + wR + 54.0f)) * 0.5f + wL + 10.0f);
    // A 16 pixel high track in 26 pixels of height leaves 5 above and below.
    EXPECT_FLOAT_EQ (sw.getTrack().y, 5.0f);
}

TEST_F (SwitchFixture, StartsAtTheParameterWithoutAnimating)
{
    setPlainValue (shifter, 1.0f);
    // Built after the value was set, so it must take over index and thumb directly. A slide from 0
    // on opening would show as a running timer.
    TwoWaySwitch fresh { shifter, "GRAINS", "VOCODER" };

    EXPECT_EQ (fresh.getIndex(), 1);
    EXPECT_EQ (fresh.getThumb(), 1.0f);
    EXPECT_FALSE (fresh.isTimerRunning());
}

// Each row: value before, click x relative to the track's left, expected value after.
struct ClickCase
{
    // Names the row in failure messages.
    const char* where;
    float startValue;
    float offsetFromTrack;
    float expected;
};

class SwitchClicks : public SwitchFixture, public testing::WithParamInterface<ClickCase> {};

TEST_P (SwitchClicks, ClickSelectsSideOrTogglesOnTheTrack)
{
    const auto& c = GetParam();
    setPlainValue (shifter, c.startValue);
    // Created after the start value is set, so it counts the click's gestures and not the setup.
    ParameterLog log (shifter);

    click (sw, { trackX() + c.offsetFromTrack, 13.0f });

    EXPECT_EQ (plainValue (shifter), c.expected) << c.where;
    // Choosing the side that is already selected must not open a gesture, or the host would see an
    // edit that changes nothing.
    const auto changed = c.expected != c.startValue;
    EXPECT_EQ (log.gestureBegins, changed ? 1 : 0) << c.where;
    EXPECT_EQ (log.gestureEnds, changed ? 1 : 0) << c.where;
    EXPECT_EQ (sw.getIndex(), (int) c.expected) << c.where;
}

// From -2 to 36, the 34 pixel track plus 2 on each side, a click toggles; beyond that it selects
// the side it falls on. The two margin rows start on the side they are nearest to, so picking that
// side would leave the value alone and just a toggle gives the expected result.
INSTANTIATE_TEST_SUITE_P (
    Table, SwitchClicks,
    testing::Values (ClickCase { "left label", 1.0f, -30.0f, 0.0f },
                     ClickCase { "left label, already selected", 0.0f, -30.0f, 0.0f },
                     ClickCase { "right label", 0.0f, 60.0f, 1.0f },
                     ClickCase { "right label, already selected", 1.0f, 60.0f, 1.0f },
                     ClickCase { "just left of the hit margin", 1.0f, -2.5f, 0.0f },
                     ClickCase { "left hit margin", 0.0f, -2.0f, 1.0f },
                     ClickCase { "track middle from left", 0.0f, 17.0f, 1.0f },
                     ClickCase { "track middle from right", 1.0f, 17.0f, 0.0f },
                     ClickCase { "right hit margin", 1.0f, 36.0f, 0.0f },
                     ClickCase { "just right of the hit margin", 0.0f, 36.5f, 1.0f }));

TEST_F (SwitchFixture, ReleaseOutsideDoesNothing)
{
    ParameterLog log (shifter);
    const auto down = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // One point is below the 26 pixel height, one right of the 168 pixel width and one left of the
    // component.
    for (auto outside : { juce::Point<float> { trackX() + 17.0f, 30.0f }, juce::Point<float> { 170.0f, 13.0f },
                          juce::Point<float> { -1.0f, 13.0f } })
    {
        sw.mouseDown (mouseEventAt (sw, { trackX() + 17.0f, 13.0f }, down));
        sw.mouseUp (mouseEventAt (sw, outside, {}, 1, { trackX() + 17.0f, 13.0f }));
    }

    EXPECT_EQ (plainValue (shifter), 0.0f);
    // The count also catches two toggles that would cancel each other out in the value.
    EXPECT_EQ (log.gestureBegins, 0);
}

TEST_F (SwitchFixture, AutomationSlidesTheThumbOverEightTicks)
{
    setPlainValue (shifter, 1.0f);
    EXPECT_EQ (sw.getIndex(), 1);
    EXPECT_TRUE (sw.isTimerRunning());

    for (int tick = 1; tick <= 7; ++tick)
    {
        sw.timerCallback();
        // Each tick moves the thumb by 1 / 7.2, about 0.139. After seven ticks it is at 0.972, and
        // the eighth would pass 1, so it is clamped to exactly 1 and the timer stops.
        EXPECT_NEAR (sw.getThumb(), (float) tick / 7.2f, 1.0e-5f);
        EXPECT_TRUE (sw.isTimerRunning());
    }

    sw.timerCallback();
    EXPECT_EQ (sw.getThumb(), 1.0f);
    EXPECT_FALSE (sw.isTimerRunning());

    // A reversal half-way turns round from where the thumb is.
    setPlainValue (shifter, 0.0f);
    // Two ticks back lead from 1 to 0.722, and one tick forward again to 0.861. A thumb that
    // restarted from an end would miss this.
    sw.timerCallback();
    sw.timerCallback();
    setPlainValue (shifter, 1.0f);
    sw.timerCallback();
    EXPECT_NEAR (sw.getThumb(), 1.0f - 1.0f / 7.2f, 1.0e-5f);
}

TEST (TwoWaySwitch, RealValueRoundsToTheNearestChoice)
{
    // With a range of 0 to 1 the normalised value set below equals the plain value, so the
    // rounding can be read directly.
    juce::AudioParameterFloat parameter { juce::ParameterID { "p", 1 }, "P", 0.0f, 1.0f, 0.0f };
    TwoWaySwitch sw { parameter, "A", "B" };

    // A tie goes to the even choice, as juce::roundToInt rounds.
    for (auto [value, expected] : { std::pair { 0.6f, 1 }, std::pair { 0.4f, 0 }, std::pair { 0.5f, 0 },
                                    std::pair { 0.51f, 1 }, std::pair { 1.0f, 1 } })
    {
        parameter.setValueNotifyingHost (value);
        EXPECT_EQ (sw.getIndex(), expected) << value;
    }
}

TEST (TwoWaySwitch, NarrowSwitchStillCentresTheGroup)
{
    juce::AudioParameterFloat parameter { juce::ParameterID { "p", 1 }, "P", 0.0f, 1.0f, 0.0f };
    TwoWaySwitch sw { parameter, "SINGLE", "DUAL" };
    // Narrower than the group, which needs 54 pixels before any text, so the group overhangs on
    // both sides.
    sw.setBounds (0, 0, 40, 18);

    // With the group centred, the track's middle is 20 - (wL + wR + 54) / 2 + wL + 10 + 17, which
    // reduces to 20 - (wR - wL) / 2.
    EXPECT_FLOAT_EQ (sw.getTrack().x + 17.0f, 20.0f - (vantel::Fonts::glyphWidth (TwoWaySwitch::getLabelFont(), "DUAL")
                                                        - vantel::Fonts::glyphWidth (TwoWaySwitch::getLabelFont(), "SINGLE")) * 0.5f);
    EXPECT_TRUE (snapshot (sw).isValid());
}

TEST_F (SwitchFixture, HoverTintsOnlyTheSelectedLabelAndTheThumb)
{
    vantel::LookAndFeel lookAndFeel;
    lookAndFeel.hueSource = [] { return 0.0f; }; // a red accent, far from the greys
    sw.setLookAndFeel (&lookAndFeel);
    const auto accent = lookAndFeel.getAccentColour();
    // At index 0 the thumb sits at the left of the track: 9 pixels in and halfway down its 16.
    const auto thumbCentre = sw.getTrack().translated (9.0f, 8.0f).toInt();

    // Greys have equal red and green, so a difference above 40 picks out the accent and ignores
    // antialiased grey edges.
    const auto isReddish = [] (juce::Colour c) { return (int) c.getRed() - (int) c.getGreen() > 40; };
    const auto countReddish = [&] (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += isReddish (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    const auto leftLabel = juce::Rectangle<int> (0, 0, (int) trackX() - 10, 26);
    // The right label starts 44 pixels from the track's left, its width of 34 plus the gap of 10.
    // Neither label area touches the track, so the tinted thumb is not counted.
    const auto rightLabel = juce::Rectangle<int> ((int) trackX() + 44, 0, 168 - ((int) trackX() + 44), 26);

    const auto atRest = snapshot (sw);
    EXPECT_EQ (atRest.getPixelAt (thumbCentre.x, thumbCentre.y), vantel::Palette::strong);
    EXPECT_EQ (countReddish (atRest, sw.getLocalBounds()), 0);

    // The mouse enters over the middle of the component, yet the tint must reach the selected left
    // label and not the right one.
    sw.mouseEnter (mouseEventAt (sw, { 84.0f, 13.0f }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400); // the 0.2 s fade runs on its own timer

    const auto hovered = snapshot (sw);
    const auto thumb = hovered.getPixelAt (thumbCentre.x, thumbCentre.y);
    // The tolerance of 2 leaves room for rounding in the fade and the drawing.
    EXPECT_NEAR (thumb.getRed(), accent.getRed(), 2);
    EXPECT_NEAR (thumb.getGreen(), accent.getGreen(), 2);
    EXPECT_GT (countReddish (hovered, leftLabel), 10);
    EXPECT_EQ (countReddish (hovered, rightLabel), 0);

    // The look-and-feel is local to this test while the switch belongs to the fixture and outlives
    // it, so it must be detached first.
    sw.setLookAndFeel (nullptr);
}
