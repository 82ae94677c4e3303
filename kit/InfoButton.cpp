/*
 * Draws a round "?" button and funnels a mouse release, a key press and an accessibility press
 * into onClick. The pointer entering or leaving drives fade, whose onChange repaints, and paint
 * mixes the icon colour with the accent by fade.amount.
 */
#include "kit/InfoButton.h"

#include "kit/Fonts.h"
#include "kit/KeyboardAccess.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

namespace vantel
{
InfoButton::InfoButton()
{
    fade.onChange = [this] { repaint(); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("About");
    setWantsKeyboardFocus (true);
    setHasFocusOutline (true);
}

InfoButton::~InfoButton() = default;

void InfoButton::mouseEnter (const juce::MouseEvent&)
{
    fade.setHovered (true);
}

void InfoButton::mouseExit (const juce::MouseEvent&)
{
    fade.setHovered (false);
}

void InfoButton::mouseUp (const juce::MouseEvent& e)
{
    // The position is checked because a component still gets the release of a press that has been
    // dragged off it; letting go outside cancels the click.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

bool InfoButton::keyPressed (const juce::KeyPress& key)
{
    // Returning false leaves the key unconsumed, so a parent component can still handle it.
    if (! isPress (key) || ! onClick)
        return false;
    onClick();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> InfoButton::createAccessibilityHandler()
{
    return pressableAccessibility (*this, juce::AccessibilityRole::button, [this] {
        if (onClick)
            onClick();
    });
}

void InfoButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto side = juce::jmin (w, h);

    g.setColour (Palette::icon.interpolatedWith (accentFor (*this), fade.amount));

    // A one-pixel inset leaves room for the stroke. At 60 by 24, side is 24 and the circle is 22
    // wide at (19, 1).
    const auto diameter = juce::jmax (side - 2.0f, 0.0f);
    const juce::Rectangle<float> circle ((w - side) / 2.0f + 1.0f, (h - side) / 2.0f + 1.0f, diameter, diameter);
    g.drawEllipse (circle, 1.4f);

    // The glyph's own bounds are centred, not its text box, so it sits optically in the middle.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (Fonts::medium (0.6f * side), "?", 0.0f, 0.0f);
    juce::Path glyph;
    glyphs.createPath (glyph);
    const auto offset = circle.getCentre() - glyph.getBounds().getCentre();
    glyph.applyTransform (juce::AffineTransform::translation (offset));
    g.fillPath (glyph);
}
} // namespace vantel
