/*
 * Sets the palette as the default colours of JUCE's stock widgets and redraws many of them flat.
 * The constructor fills the colour table once; the draw methods then read it through findColour,
 * so a colour set on a single component still wins, while some hover and state shades come
 * straight from Palette. The accent is worked out again on each request from hueSource or
 * fallbackHue, so knobs, alert icons and focus rings pick up a new hue at their next repaint.
 * Tooltips are measured and painted in separate calls that share one layout and the same margins,
 * which must be changed together.
 */
#include "kit/LookAndFeel.h"

#include "kit/Fonts.h"
#include "kit/InstanceAccent.h"
#include "kit/Knob.h"
#include "kit/Palette.h"

#include <cmath>

namespace vantel
{
namespace
{
const juce::Colour transparent { 0x00000000 };

// Replaces the colour's alpha instead of multiplying it. The cast picks JUCE's 8-bit overload,
// where 0x80 is 128 of 255, about half; the float overload expects 0 to 1.
juce::Colour halfAlpha (juce::Colour colour)
{
    return colour.withAlpha ((juce::uint8) 0x80);
}
} // namespace

// The fallback hue is drawn once per object, so the accent holds steady between repaints even if
// hueSource is never set.
LookAndFeel::LookAndFeel() : fallbackHue (InstanceAccent::randomHue())
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);

    setColour (juce::Slider::textBoxTextColourId, Palette::strong);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, halfAlpha (Palette::muted));

    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::Label::outlineWhenEditingColourId, transparent);

    setColour (juce::TextEditor::textColourId, Palette::strong);
    setColour (juce::TextEditor::backgroundColourId, Palette::surface);
    setColour (juce::TextEditor::outlineColourId, transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::muted);
    setColour (juce::TextEditor::highlightColourId, halfAlpha (Palette::muted));
    setColour (juce::CaretComponent::caretColourId, Palette::strong);

    setColour (juce::ComboBox::backgroundColourId, Palette::surface);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::focusedOutlineColourId, Palette::muted);
    setColour (juce::ComboBox::arrowColourId, Palette::muted);

    setColour (juce::PopupMenu::backgroundColourId, Palette::surface);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::surface.brighter (0.25f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::strong);

    setColour (juce::TextButton::buttonColourId, Palette::surface);
    // Same fill as the off state, and the two text colours match as well, so a text button's
    // toggle state does not show unless the button sets its own colours.
    setColour (juce::TextButton::buttonOnColourId, Palette::surface);
    setColour (juce::TextButton::textColourOffId, Palette::strong);
    setColour (juce::TextButton::textColourOnId, Palette::strong);

    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ToggleButton::tickColourId, Palette::strong);
    setColour (juce::ToggleButton::tickDisabledColourId, Palette::muted);

    setColour (juce::AlertWindow::backgroundColourId, Palette::background);
    setColour (juce::AlertWindow::textColourId, Palette::strong);
    setColour (juce::AlertWindow::outlineColourId, Palette::muted);
}

LookAndFeel::~LookAndFeel() = default;

float LookAndFeel::getAccentHue() const
{
    // Calling an empty std::function throws, hence the test. ScaledEditor's source loads the
    // processor's atomic hue on every call, so nothing has to be pushed here when the hue changes.
    return hueSource ? hueSource() : fallbackHue;
}

juce::Colour LookAndFeel::getAccentColour() const
{
    return InstanceAccent::colourForHue (getAccentHue());
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour = backgroundColour;

    // Pressed is tested first because a button held under the pointer is usually highlighted too,
    // and the stronger tint has to win.
    if (shouldDrawButtonAsDown)
        colour = colour.brighter (0.35f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.brighter (0.2f);

    g.setColour (colour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 3.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // JUCE takes the kerning factor as a share of the font height, so 0.12 at height 11 adds about
    // 1.3 pixels per character.
    return Fonts::regular (11.0f).withExtraKerningFactor (0.12f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                    bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    // The box sits centred in a square as wide as the button is high. At height 20 the inset is
    // 5.6 on each side, which leaves a box of 8.8 from 5.6 to 14.4.
    const auto box = juce::Rectangle<float> (0.0f, 0.0f, h, h).reduced (0.28f * h);
    g.setColour (shouldDrawButtonAsHighlighted ? Palette::surface.brighter (0.2f) : Palette::surface);
    g.fillRoundedRectangle (box, 2.0f);

    if (button.getToggleState())
    {
        g.setColour (button.findColour (juce::ToggleButton::tickColourId));
        // A quarter off each side leaves a mark half as wide as the box: 4.4 in a box of 8.8.
        g.fillRoundedRectangle (box.reduced (box.getWidth() / 4.0f), 1.0f);
    }

    g.setColour (shouldDrawButtonAsHighlighted ? Palette::strong : button.findColour (juce::ToggleButton::textColourId));
    g.setFont (Fonts::regular (11.0f).withExtraKerningFactor (0.12f));
    // The text starts where the square around the box ends. A button narrower than it is high gets
    // zero width here instead of a negative one.
    g.drawText (button.getButtonText(), juce::Rectangle<float> (h, 0.0f, juce::jmax (w - h, 0.0f), h),
                juce::Justification::centredLeft, true);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return Fonts::regular (13.0f);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto w = (float) width;
    const auto h = (float) height;

    const auto background = box.findColour (juce::ComboBox::backgroundColourId);
    // Passing true counts child components as well. The box's text label is a child, so without it
    // the hover tint would vanish while the pointer is over the text.
    g.setColour (box.isMouseOver (true) ? background.brighter (0.2f) : background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);

    // The arrow lies in a square at the right end. For a 100 x 20 box the inset is 7.6, so its
    // area starts at x 87.6 and measures 4.8 x 4.8. In a box narrower than it is high, the width
    // could go below zero, so it is clamped.
    const auto side = juce::jmin (w, h);
    const auto inset = 0.38f * h;
    const juce::Rectangle<float> arrow (w - side + inset, inset,
                                        juce::jmax (side - 2.0f * inset, 0.0f), juce::jmax (h - 2.0f * inset, 0.0f));

    juce::Path triangle;
    // Two corners at a quarter of the height and one at 0.85 make a triangle that points down.
    triangle.addTriangle (arrow.getX(), arrow.getY() + 0.25f * arrow.getHeight(),
                          arrow.getRight(), arrow.getY() + 0.25f * arrow.getHeight(),
                          arrow.getCentreX(), arrow.getY() + 0.85f * arrow.getHeight());
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (triangle);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Fonts::regular (12.0f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Ends where the arrow's square begins: in a 100 x 20 box the label runs from 8 to 80. Change
    // this together with the arrow geometry in drawComboBox.
    label.setBounds (8, 0, box.getWidth() - box.getHeight() - 8, box.getHeight());
    label.setFont (Fonts::regular (12.0f));
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    return Fonts::regular (15.0f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                    float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                    juce::Slider& slider)
{
    // Four pixels stay free on every side, and the dial takes the largest circle that fits,
    // centred in the rest. A 60 x 60 area gives a radius of 26.
    const auto innerW = (float) juce::jmax (width - 8, 0);
    const auto innerH = (float) juce::jmax (height - 8, 0);
    const auto cx = (float) x + 4.0f + innerW / 2.0f;
    const auto cy = (float) y + 4.0f + innerH / 2.0f;
    const auto r = juce::jmin (innerW, innerH) / 2.0f;

    const auto base = slider.isEnabled() ? Palette::text : Palette::muted;
    auto colour = base;
    auto proportion = sliderPosProportional;

    // A knob tints towards the instance accent while hovered, and is drawn at its
    // current value rather than the proportion the slider hands in.
    if (auto* knob = dynamic_cast<Knob*> (&slider))
    {
        // A fade amount of 0 keeps the base colour and 1 gives the full accent.
        colour = base.interpolatedWith (getAccentColour(), knob->fade.amount);
        proportion = (float) knob->valueToProportionOfLength (knob->getValue());
    }

    // The stroke stays 3 pixels wide up to a radius of 40 and grows with the dial beyond that.
    const juce::PathStrokeType stroke (juce::jmax (0.075f * r, 3.0f), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);
    const auto arcRadius = 0.88f * r;

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Palette::surface);
    g.strokePath (track, stroke);

    // Angles are radians clockwise from the top. With a range of 1.2 pi to 2.8 pi, a proportion of
    // 0.25 gives 1.6 pi. The slider's "bipolar" property moves the origin from the start to the
    // middle, here 2 pi, so the value arc then spans 1.6 pi to 2 pi.
    const auto angle = rotaryStartAngle + proportion * (rotaryEndAngle - rotaryStartAngle);
    const auto bipolar = (bool) slider.getProperties().getWithDefault ("bipolar", false);
    const auto origin = bipolar ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;

    g.setColour (colour);

    // At the origin there is no arc to show, and the rounded stroke ends could turn a tiny one
    // into a dot.
    if (std::abs (angle - origin) > 0.001f)
    {
        juce::Path value;
        // The ends are sorted because a bipolar value below the middle has its angle before the
        // origin.
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, juce::jmin (angle, origin), juce::jmax (angle, origin), true);
        g.strokePath (value, stroke);
    }

    juce::Path pointer;
    // Sine for x and minus cosine for y fit angles that start at the top on a y axis that grows
    // downwards: angle 0 points up, pi / 2 points right.
    pointer.startNewSubPath (cx + 0.3f * r * std::sin (angle), cy - 0.3f * r * std::cos (angle));
    pointer.lineTo (cx + 0.66f * r * std::sin (angle), cy - 0.66f * r * std::cos (angle));
    g.strokePath (pointer, stroke);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label with the slider's text box colours; only font and alignment
    // change here. The slider that asked for the label takes ownership of it.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (Fonts::regular (15.0f));
    label->setJustificationType (juce::Justification::centred);
    return label;
}

juce::TextLayout LookAndFeel::layoutTooltip (const juce::String& text) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.append (text, Fonts::regular (12.0f), Palette::text);
    attributed.setLineSpacing (2.0f);

    juce::TextLayout layout;
    // Wraps at 230 pixels at most and evens out the line lengths, so a long tip does not end in
    // one stray word.
    layout.createLayoutWithBalancedLineLengths (attributed, 230.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // Rounded up so that the whole-pixel window is never smaller than the text. The 16 and 10
    // added below are the margins drawTooltip takes off again.
    const auto textW = (int) std::ceil (layout.getWidth());
    const auto textH = (int) std::ceil (layout.getHeight());
    const auto w = textW + 16;
    const auto h = textH + 10;

    // Below and right of the pointer, flipped to the other side near an edge.
    auto x = screenPos.x + 12;
    // With text 100 wide, a pointer at 500 and a right edge at 600, 500 + 12 + 116 passes the
    // edge, so x becomes 380 and the tip ends at 496, 4 pixels left of the pointer.
    if (screenPos.x + 12 + w > parentArea.getRight())
        x = screenPos.x - textW - 20;

    auto y = screenPos.y + 18;
    // A flipped tip ends 6 pixels above the pointer.
    if (screenPos.y + h + 20 > parentArea.getBottom())
        y = screenPos.y - textH - 16;

    // A flipped tip can cross the opposite edge; this moves it back inside, and shrinks it if it
    // is larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (Palette::surface.brighter (0.12f));
    layoutTooltip (text).draw (g, juce::Rectangle<float> (8.0f, 5.0f, (float) juce::jmax (width - 16, 0),
                                                          (float) juce::jmax (height - 10, 0)));
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (isMouseOver || isMouseDragging ? Palette::text : Palette::surface.brighter (0.3f));

    const auto fw = (float) w;
    const auto fh = (float) h;

    // Each line joins the bottom edge to the right edge, and a larger k brings it nearer the
    // corner. At 16 x 16, 0.35 runs from (5.6, 16) to (16, 5.6).
    for (auto k : { 0.35f, 0.65f, 0.95f })
        g.drawLine (k * fw, fh, fw, k * fh, 1.0f);
}

juce::Colour accentFor (const juce::Component& component)
{
    // getLookAndFeel searches up through the parents, so a component that has not been added to
    // the editor yet can still get the fallback colour. Ask when painting rather than in a
    // constructor.
    if (auto* lookAndFeel = dynamic_cast<LookAndFeel*> (&component.getLookAndFeel()))
        return lookAndFeel->getAccentColour();

    return Palette::iconHover;
}
// JUCE's alert windows leave 80 pixels left of the text for the icon and start
// the text 30 pixels down; the icon fits in that column, clear of every edge.
juce::Rectangle<float> LookAndFeel::alertIconArea (const juce::AlertWindow& alert)
{
    if (alert.getAlertType() == juce::MessageBoxIconType::NoIcon)
        return {};
    constexpr float column = 80.0f, top = 26.0f, size = 44.0f;
    // A low window shrinks the icon: height 80 leaves 28, placed at x 26. At 52 or less nothing is
    // left, the area counts as empty and drawAlertBox skips the icon.
    const auto fitting = juce::jmin (size, (float) alert.getHeight() - 2.0f * top);
    return { 0.5f * (column - fitting), top, fitting, fitting };
}

juce::Colour LookAndFeel::alertIconColour (juce::MessageBoxIconType type) const
{
    // Warnings keep a fixed colour, so they look the same whatever hue the instance has.
    return type == juce::MessageBoxIconType::WarningIcon ? Palette::active : getAccentColour();
}

void LookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    // Filled and outlined inside the bounds, so the outline is not cut in half.
    const auto bounds = alert.getLocalBounds().toFloat();
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.0f);

    auto textLeft = 1.0f;
    if (const auto area = alertIconArea (alert); ! area.isEmpty())
    {
        const auto type = alert.getAlertType();
        juce::Path icon;
        if (type == juce::MessageBoxIconType::WarningIcon)
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        else
            icon.addEllipse (area);
        // Rounded before the mark is added, so the glyph keeps its own outline.
        icon = icon.createPathWithRoundedCorners (3.0f);

        const auto mark = type == juce::MessageBoxIconType::WarningIcon ? '!' : type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        // A triangle is narrow at the top, so its mark is centred in the lower 70 percent.
        const auto glyphArea = type == juce::MessageBoxIconType::WarningIcon ? area.withTrimmedTop (0.3f * area.getHeight()) : area;
        juce::GlyphArrangement glyph;
        glyph.addFittedText (Fonts::regular (0.6f * area.getHeight()).boldened(), juce::String::charToString ((juce::juce_wchar) mark),
                             glyphArea.getX(), glyphArea.getY(), glyphArea.getWidth(), glyphArea.getHeight(), juce::Justification::centred, 1);
        glyph.createPath (icon);
        // Even-odd filling leaves out what lies inside both the shape and the glyph, so the mark
        // is cut out and the window background shows through.
        icon.setUsingNonZeroWinding (false);
        g.setColour (alertIconColour (type));
        g.fillPath (icon);
        // The 80-pixel icon column plus the 1-pixel start used without an icon.
        textLeft = 81.0f;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, { textLeft, 30.0f, bounds.getWidth() - textLeft, bounds.getHeight() - (float) getAlertWindowButtonHeight() - 20.0f });
}
namespace
{
// Three pixels outside the control, in window pixels at every zoom.
constexpr int focusRingGap = 3;

class FocusRing : public juce::FocusOutline::OutlineWindowProperties
{
public:
    // Holds a plain reference, so the look must outlive the outlines it creates. ScaledEditor
    // declares its look before the panel, which is therefore destroyed first.
    explicit FocusRing (const LookAndFeel& l) : lookAndFeel (l) {}

    juce::Rectangle<int> getOutlineBounds (juce::Component& target) override
    {
        // Screen bounds already include the panel's scale, so the gap added afterwards is not
        // scaled with it.
        return target.getScreenBounds().expanded (focusRingGap);
    }

    void drawOutline (juce::Graphics& g, int width, int height) override
    {
        // Tested at paint time: with the flag off, the outline window simply paints nothing.
        if (lookAndFeel.focusRingsShown)
            LookAndFeel::drawFocusRing (g, { (float) width, (float) height }, lookAndFeel.getAccentColour());
    }

private:
    const LookAndFeel& lookAndFeel;
};
} // namespace

std::unique_ptr<juce::FocusOutline> LookAndFeel::createFocusOutlineForComponent (juce::Component&)
{
    // JUCE asks for this only for components with setHasFocusOutline on, which ScaledEditor sets
    // for the panel's focusable controls.
    return std::make_unique<juce::FocusOutline> (std::make_unique<FocusRing> (*this));
}

void LookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour accent)
{
    g.setColour (accent);
    // Inset by 1, the 1.5-pixel stroke covers 0.25 to 1.75 pixels from the edge, so it is not
    // clipped. With a gap of 3, that leaves 1.25 pixels between ring and control.
    g.drawRoundedRectangle (area.reduced (1.0f), 4.0f, 1.5f);
}
} // namespace vantel
