/*
 * Tests how a knob's highlight and value react to the pointer. Most tests call the mouse handlers
 * directly with made-up events, which gives full control over their order. KnobDrag instead sends
 * events through a FakeWindow, so JUCE decides which component receives them. The rule under test
 * is that a drag holds the highlight until the button is released, and the place of release then
 * decides whether it stays.
 */
#include <gtest/gtest.h>

#include "FakePeer.h"
#include "KitTestSupport.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

namespace
{
using vantel::test::leftButton;
using vantel::test::mouseAt;
using vantel::test::pumpUntil;

// The value starts in the middle of the range so that a drag has room to move it, and the
// double-click value 0.2 differs from it so that a reset can be told from no change.
struct KnobFixture : testing::Test
{
    KnobFixture()
    {
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setDoubleClickReturnValue (true, 0.2);
        knob.setBounds (0, 0, 82, 82);
    }

    // Press in the middle, drag up to the given point, and leave the button down.
    void pressAndDragTo (juce::Point<float> to)
    {
        // The press has to come first, because the drag is measured from where it began.
        knob.mouseDown (mouseAt (knob, centre, leftButton));
        knob.mouseDrag (mouseAt (knob, to, leftButton, centre, true));
    }

    const juce::Point<float> centre { 41.0f, 41.0f };
    vantel::Knob knob;
};

TEST_F (KnobFixture, HighlightStaysForADragOutsideUntilReleaseThenFadesOut)
{
    knob.mouseEnter (mouseAt (knob, centre));
    ASSERT_TRUE (pumpUntil ([&] { return knob.fade.amount == 1.0f; }));

    // A drag that leaves the bounds: the knob keeps its highlight and moves.
    const juce::Point<float> outside { 41.0f, -60.0f };
    // The point is 60 above the top edge and 101 above the press, so the value must rise while the
    // pointer is outside.
    pressAndDragTo (outside);
    EXPECT_TRUE (knob.fade.hovered);
    EXPECT_GT (knob.getValue(), 0.5);

    // Released outside: now the highlight fades over twelve ticks.
    int ticks = 0;
    // Installed after the fade-in has ended, so the count covers the fade-out alone.
    knob.fade.onChange = [&] { ++ticks; };
    knob.mouseUp (mouseAt (knob, outside, {}, centre, true));
    EXPECT_FALSE (knob.fade.hovered);
    ASSERT_TRUE (pumpUntil ([&] { return ! knob.fade.isAnimating(); }));
    EXPECT_EQ (ticks, 12);
    EXPECT_EQ (knob.fade.amount, 0.0f);
}

TEST_F (KnobFixture, LeavingWithoutADragEndsTheHighlight)
{
    knob.mouseEnter (mouseAt (knob, centre));
    EXPECT_TRUE (knob.fade.hovered);

    knob.mouseExit (mouseAt (knob, { 100.0f, 41.0f }));
    EXPECT_FALSE (knob.fade.hovered);
}

TEST (KnobDrag, PointerSourcesKeepTheHighlightUntilReleaseOutside)
{
    struct Case
    {
        juce::Point<float> release;
        bool hoveredAfterRelease;
    };

    // The knob sits at (100, 100, 82, 82) in the window, its value box in the bottom 24.
    const juce::Point<float> dial { 141.0f, 125.0f };
    // Releases above the knob, on the dial, and on the value box. The box spans y = 158 to 182, so
    // y = 170 is inside the knob's bounds and still ends the highlight.
    const Case cases[] = { { { 141.0f, 20.0f }, false }, { dial, true }, { { 141.0f, 170.0f }, false } };

    for (const auto& c : cases)
    {
        // A new window and knob for each case, so no hover state carries over. The knob is
        // declared second and therefore goes before its parent.
        vantel::test::FakeWindow window (300, 300);
        vantel::Knob knob;
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 82, 24);
        knob.setBounds (100, 100, 82, 82);
        window.addAndMakeVisible (knob);

        // This first event both brings the pointer onto the dial and presses, and that alone must
        // light the knob.
        window.pointer (dial, true);
        EXPECT_TRUE (knob.fade.hovered);

        // Out of the knob with the button held: an exit arriving now keeps the highlight.
        window.pointer ({ 141.0f, 20.0f }, true);
        // Called by hand, since JUCE's mouse source keeps its component while a button is down and
        // sends no exit. (41, -80) is the window point (141, 20) in the knob's coordinates.
        knob.mouseExit (mouseAt (knob, { 41.0f, -80.0f }));
        EXPECT_TRUE (knob.fade.hovered);

        // The pointer moves with the button still down before letting go, so the drag itself ends
        // at the release point.
        window.pointer (c.release, true);
        window.pointer (c.release, false);
        EXPECT_EQ (knob.fade.hovered, c.hoveredAfterRelease) << c.release.toString();

        // The pointer leaves the window before the next case.
        window.pointer (juce::MouseInputSource::offscreenMousePos, false);
    }
}

TEST_F (KnobFixture, DisabledKnobIgnoresDragsAndDoubleClicks)
{
    struct Case
    {
        bool enabled;
        bool doubleClick;
        double expected;
    };

    // The enabled row proves that a double-click does reset to 0.2, so the unchanged 0.5 in the
    // row before it is due to the knob being disabled.
    for (const auto& c : { Case { false, false, 0.5 }, Case { false, true, 0.5 }, Case { true, true, 0.2 } })
    {
        // Reset for each row, or a value left by one row could decide the next.
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setEnabled (c.enabled);

        if (c.doubleClick)
            knob.mouseDoubleClick (mouseAt (knob, centre, leftButton));
        else
            pressAndDragTo ({ 41.0f, 0.0f });

        EXPECT_DOUBLE_EQ (knob.getValue(), c.expected) << "enabled " << c.enabled << " double-click " << c.doubleClick;
    }
}

TEST_F (KnobFixture, ValueBoxIsTransparentWithStrongText)
{
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId), vantel::Palette::strong);
    EXPECT_TRUE (knob.findColour (juce::Slider::textBoxOutlineColourId).isTransparent());
    EXPECT_TRUE (knob.findColour (juce::Slider::textBoxBackgroundColourId).isTransparent());
}
} // namespace
