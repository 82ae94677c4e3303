/*
 * Makes the kit's fonts and measures text by laying it out afresh on each call, so repeated
 * measuring costs a layout every time.
 */
#include "kit/Fonts.h"

namespace vantel::Fonts
{
juce::Font regular (float height)
{
    return juce::Font (height, juce::Font::plain);
}

juce::Font medium (float height)
{
    auto font = regular (height);
    font.setTypefaceStyle ("Medium");
    return font;
}

float stringWidth (const juce::Font& font, const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.setWordWrap (juce::AttributedString::none);
    attributed.append (text, font);

    // Wide enough that nothing wraps.
    juce::TextLayout layout;
    layout.createLayout (attributed, 1.0e7f);
    return layout.getWidth();
}

float glyphWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The count of -1 takes in all glyphs, and true includes whitespace, so trailing spaces add to
    // the width.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace vantel::Fonts
