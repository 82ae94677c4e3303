/*
 * Checks vantel::LookAndFeel by drawing and by querying it. The rotary tests call drawRotarySlider
 * on an off-screen image through the fixture and sample single pixels on the arc, which shows both
 * where the arc runs and which colour it has. The fixture's parent component hands the look and
 * feel down to the sliders added to it. The remaining tests build their own look and feel and ask
 * it for accent colours, colour settings and tooltip geometry.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/Knob.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

#include <cmath>

namespace
{
using vantel::test::colourDistance;

// JUCE measures rotary angles clockwise from twelve o'clock. The sweep runs from 225 to 495
// degrees, 270 in all, so its middle is 360 degrees, straight up.
constexpr float startAngle = 1.25f * juce::MathConstants<float>::pi;
constexpr float endAngle = 2.75f * juce::MathConstants<float>::pi;
constexpr int knobSize = 82;
constexpr float testHue = 0.55f;

// With a range of 0 to 1 the value equals the proportion of the sweep, and without a text box the
// dial gets the whole square.
void setUpRotary (juce::Slider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRotaryParameters (startAngle, endAngle, true);
    slider.setRange (0.0, 1.0);
    slider.setBounds (0, 0, knobSize, knobSize);
}

// Colour of the arc stroke at the given fraction of the sweep.
juce::Colour arcColourAt (const juce::Image& image, float fraction)
{
    // For a size of 82, r is 37 and the sampled radius 32.56 around a centre of 41. Fraction 0.5
    // points straight up and reads about pixel 41, 8. These figures have to follow the arc's
    // geometry in drawRotarySlider, or the samples miss the stroke.
    const auto r = (float) (knobSize - 8) / 2.0f;
    const auto centre = (float) knobSize / 2.0f;
    const auto angle = startAngle + fraction * (endAngle - startAngle);
    const auto radius = 0.88f * r;
    // Angle zero is at the top, so sine gives x and minus cosine gives y.
    return image.getPixelAt ((int) (centre + radius * std::sin (angle)), (int) (centre - radius * std::cos (angle)));
}

struct Fixture : testing::Test
{
    Fixture()
    {
        // A constant hue keeps the accent colour the same in every run.
        lookAndFeel.hueSource = [] { return testHue; };
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, knobSize, knobSize);
    }

    // JUCE expects no component to refer to a look and feel that is being destroyed, so the parent
    // lets go of it first.
    ~Fixture() override { parent.setLookAndFeel (nullptr); }

    juce::Image draw (juce::Slider& slider, float proportionHandedIn)
    {
        juce::Image image (juce::Image::ARGB, knobSize, knobSize, true);
        juce::Graphics g (image);
        g.fillAll (vantel::Palette::background);
        // Called directly rather than through the slider's own paint, so a test can hand in a
        // proportion that differs from the slider's value.
        lookAndFeel.drawRotarySlider (g, 0, 0, knobSize, knobSize, proportionHandedIn, startAngle, endAngle, slider);
        return image;
    }

    vantel::LookAndFeel lookAndFeel;
    juce::Component parent;
};

using RotaryDrawing = Fixture;

TEST_F (RotaryDrawing, ValueArcFollowsTheValueFromStartOrFromTheMiddle)
{
    struct Case
    {
        bool bipolar;
        double value;
        float sampleFraction;
        bool onValueArc;
    };

    // A plain arc runs from the start to the value: at 0.5 it covers 0.25 but not 0.75. A bipolar
    // one runs between the middle and the value: 0.8 covers 0.5 to 0.8, so 0.65 is on it and 0.35
    // is not, while 0.2 covers 0.2 to 0.5 and reverses that.
    const Case cases[] = {
        { false, 0.5, 0.25f, true },  { false, 0.5, 0.75f, false }, { false, 0.0, 0.1f, false },
        { true, 0.5, 0.25f, false },  { true, 0.5, 0.75f, false },  // centre: no value arc at all
        { true, 0.8, 0.65f, true },   { true, 0.8, 0.35f, false },  { true, 0.2, 0.35f, true },
        { true, 0.2, 0.65f, false },
    };

    for (const auto& c : cases)
    {
        // Each case gets a new knob, which removes itself from the parent when it is destroyed at
        // the end of the pass.
        vantel::Knob knob;
        setUpRotary (knob);
        parent.addAndMakeVisible (knob);
        knob.getProperties().set ("bipolar", c.bipolar);
        knob.setValue (c.value, juce::dontSendNotification);

        const auto colour = arcColourAt (draw (knob, (float) c.value), c.sampleFraction);
        const auto expected = c.onValueArc ? vantel::Palette::text : vantel::Palette::surface;
        EXPECT_LE (colourDistance (colour, expected), 12)
            << "bipolar " << c.bipolar << " value " << c.value << " at " << c.sampleFraction;
    }
}

TEST_F (RotaryDrawing, KnobUsesItsValueAndHoverWhilePlainSliderUsesWhatItIsHanded)
{
    const auto accent = lookAndFeel.getAccentColour();

    vantel::Knob knob;
    juce::Slider plain;

    // The cast gives both entries the same pointer type, which the braced list needs.
    for (auto* slider : { static_cast<juce::Slider*> (&knob), &plain })
    {
        setUpRotary (*slider);
        parent.addAndMakeVisible (*slider);
        slider->setValue (0.0, juce::dontSendNotification);
    }

    // Full hover without any pointer event; it makes the knob's arc take the accent colour further
    // down.
    knob.fade.amount = 1.0f;

    // Handed a full proportion although the value is 0: only the plain slider draws an arc.
    EXPECT_LE (colourDistance (arcColourAt (draw (knob, 1.0f), 0.5f), vantel::Palette::surface), 12);
    EXPECT_LE (colourDistance (arcColourAt (draw (plain, 1.0f), 0.5f), vantel::Palette::text), 12);

    // The reverse of the check above: the value is full and the proportion handed in is 0, and the
    // knob still draws its arc.
    knob.setValue (1.0, juce::dontSendNotification);
    EXPECT_LE (colourDistance (arcColourAt (draw (knob, 0.0f), 0.5f), accent), 12);

    // Hovering a plain slider never tints it.
    plain.mouseEnter (vantel::test::mouseAt (plain, { 10.0f, 10.0f }));
    EXPECT_LE (colourDistance (arcColourAt (draw (plain, 1.0f), 0.5f), vantel::Palette::text), 12);
}

TEST_F (RotaryDrawing, DisabledKnobOrKnobInDisabledParentDrawsMuted)
{
    vantel::Knob knob;
    setUpRotary (knob);
    parent.addAndMakeVisible (knob);
    knob.setValue (1.0, juce::dontSendNotification);

    knob.setEnabled (false);
    EXPECT_LE (colourDistance (arcColourAt (draw (knob, 1.0f), 0.5f), vantel::Palette::muted), 12);

    // Enabled again first, so that the second check rests on the parent's state alone. A JUCE
    // component counts as enabled only if its parents are too.
    knob.setEnabled (true);
    parent.setEnabled (false);
    EXPECT_LE (colourDistance (arcColourAt (draw (knob, 1.0f), 0.5f), vantel::Palette::muted), 12);
}

TEST (LookAndFeel, AccentFollowsTheHueSourceOrTheFallback)
{
    vantel::LookAndFeel lookAndFeel;
    const auto fallback = lookAndFeel.fallbackHue;
    EXPECT_GE (fallback, 0.0f);
    EXPECT_LT (fallback, 1.0f);
    // The fallback has to be a whole number of degrees: 0.55, for example, would be 198.
    EXPECT_NEAR (fallback * 360.0f, std::round (fallback * 360.0f), 1.0e-3f);
    EXPECT_EQ (lookAndFeel.getAccentHue(), fallback);

    lookAndFeel.hueSource = [] { return 0.25f; };
    EXPECT_EQ (lookAndFeel.getAccentHue(), 0.25f);
    EXPECT_EQ (lookAndFeel.getAccentColour(), juce::Colour::fromHSL (0.25f, 0.85f, 0.65f, 1.0f));

    juce::Component withKit, withOther;
    juce::LookAndFeel_V4 other;
    withKit.setLookAndFeel (&lookAndFeel);
    withOther.setLookAndFeel (&other);
    EXPECT_EQ (vantel::accentFor (withKit), lookAndFeel.getAccentColour());
    // Under a look and feel of another class there is no accent to ask for, so a fixed palette
    // colour is expected.
    EXPECT_EQ (vantel::accentFor (withOther), vantel::Palette::iconHover);
    // `other` was declared after both components and is destroyed before them, so the components
    // must drop their pointers here.
    withKit.setLookAndFeel (nullptr);
    withOther.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ColourSettings)
{
    vantel::LookAndFeel lookAndFeel;
    // A default-constructed juce::Colour has zero alpha.
    const juce::Colour transparent;

    const std::pair<int, juce::Colour> expected[] = {
        { juce::ResizableWindow::backgroundColourId, vantel::Palette::background },
        { juce::Slider::textBoxTextColourId, vantel::Palette::strong },
        { juce::Slider::textBoxOutlineColourId, transparent },
        { juce::Slider::textBoxHighlightColourId, juce::Colour (0x806f7078) },
        { juce::TextEditor::highlightColourId, juce::Colour (0x806f7078) },
        { juce::Label::outlineWhenEditingColourId, transparent },
        { juce::ComboBox::arrowColourId, vantel::Palette::muted },
        { juce::PopupMenu::highlightedBackgroundColourId, vantel::Palette::surface.brighter (0.25f) },
        { juce::TextButton::textColourOnId, vantel::Palette::strong },
        { juce::ToggleButton::tickDisabledColourId, vantel::Palette::muted },
    };

    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lookAndFeel.findColour (id), colour) << std::hex << id;
}

TEST (LookAndFeel, TooltipFlipsNearEdgesAndStaysInsideTheParent)
{
    vantel::LookAndFeel lookAndFeel;
    const juce::String tip = "Time before the reverb starts";
    const auto layout = lookAndFeel.layoutTooltip (tip);
    // Rounded up to whole pixels, so that the expected boxes below have room for all of the text.
    const auto textW = (int) std::ceil (layout.getWidth());
    const auto textH = (int) std::ceil (layout.getHeight());
    const juce::Rectangle<int> parent (0, 0, 730, 547);

    struct Case
    {
        juce::Point<int> pointer;
        juce::Point<int> expectedTopLeft;
    };

    // Normally the tip sits 12 right of and 18 below the pointer: 100, 100 gives 112, 118. At x
    // 720 it would start at 732, past the parent's 730, so it flips and ends 4 left of the
    // pointer: the box is textW + 16 wide, hence minus 20. At y 540 it would start at 558, past
    // 547, so it ends 6 above: textH + 10, hence minus 16.
    const Case cases[] = {
        { { 100, 100 }, { 112, 118 } },
        { { 720, 100 }, { 720 - textW - 20, 118 } },
        { { 100, 540 }, { 112, 540 - textH - 16 } },
        { { 720, 540 }, { 720 - textW - 20, 540 - textH - 16 } },
    };

    for (const auto& c : cases)
    {
        const auto bounds = lookAndFeel.getTooltipBounds (tip, c.pointer, parent);
        EXPECT_EQ (bounds, juce::Rectangle<int> (c.expectedTopLeft.x, c.expectedTopLeft.y, textW + 16, textH + 10))
            << c.pointer.toString();
        EXPECT_TRUE (parent.contains (bounds));
    }

    // A parent smaller than the tip: the tip shrinks to it.
    const juce::Rectangle<int> tiny (50, 50, 40, 12);
    // The parent is 40 by 12 and away from the origin, so both size and position have to adapt.
    const auto squeezed = lookAndFeel.getTooltipBounds (tip, { 60, 55 }, tiny);
    EXPECT_TRUE (tiny.contains (squeezed)) << squeezed.toString();
}

TEST (LookAndFeel, LongTooltipWrapsWithinTheMaximumWidth)
{
    vantel::LookAndFeel lookAndFeel;
    const auto layout = lookAndFeel.layoutTooltip ("Freezes the current tail into a layer that sustains "
                                                   "indefinitely, under or instead of the live reverb");
    EXPECT_LE (layout.getWidth(), 230.0f);
    // A second line shows that the width limit was kept by wrapping and not by a text that
    // happened to be short.
    EXPECT_GE (layout.getNumLines(), 2);
}
} // namespace
