/*
 * Draws a line of text as a link and funnels mouse, keyboard and accessibility presses into
 * activate(), which runs onClick. Hovering drives the fade, whose onChange repaints, and paint
 * turns the fade's amount into a colour. The pieces share the public text, fade and onClick, and
 * an empty onClick makes each kind of press do nothing.
 */
#include "kit/TextLink.h"

#include "kit/Fonts.h"
#include "kit/KeyboardAccess.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

namespace vantel
{
TextLink::TextLink (juce::String textToShow) : text (std::move (textToShow))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Reads the member, since the parameter has been moved from.
    setTitle (text);
    setWantsKeyboardFocus (true);
    setHasFocusOutline (true);
    fade.onChange = [this] { repaint(); };
}

TextLink::~TextLink() = default;

void TextLink::mouseEnter (const juce::MouseEvent&)
{
    fade.setHovered (true);
}

void TextLink::mouseExit (const juce::MouseEvent&)
{
    fade.setHovered (false);
}

void TextLink::mouseUp (const juce::MouseEvent& e)
{
    // JUCE sends the release to the component that took the press, wherever the pointer is by
    // then, so dragging off cancels the click.
    const auto inside = e.position.x >= 0.0f && e.position.x < (float) getWidth()
                     && e.position.y >= 0.0f && e.position.y < (float) getHeight();

    if (inside)
        activate();
}

void TextLink::activate()
{
    if (! onClick)
        return;

    // The click usually hides or covers the link; no highlight may linger on it.
    fade.reset();
    // onChange is public and may have been emptied; calling an empty std::function throws.
    if (fade.onChange)
        fade.onChange();

    onClick();
}

bool TextLink::keyPressed (const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components.
    if (! isPress (key) || ! onClick)
        return false;
    activate();
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> TextLink::createAccessibilityHandler()
{
    return pressableAccessibility (*this, juce::AccessibilityRole::hyperlink, [this] { activate(); });
}

void TextLink::paint (juce::Graphics& g)
{
    g.setColour (Palette::text.interpolatedWith (accentFor (*this), fade.amount));
    g.setFont (Fonts::regular (13.0f));
    g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
}
} // namespace vantel
