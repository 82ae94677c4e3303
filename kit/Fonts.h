#pragma once

#include <juce_graphics/juce_graphics.h>

// The kit's two font recipes on the platform's default sans-serif, and the
// only text-measuring helpers of the product. Measure through these so that
// every width in the layout comes from the same rule.
namespace vantel::Fonts
{
juce::Font regular (float height);

// The "Medium" style of the default sans-serif; where the platform has no such
// style the font engine falls back to the plain face.
juce::Font medium (float height);

// Width of the text laid out as one unwrapped line of a juce::TextLayout:
// the extent of its line bounds (use for "text layout" widths).
float stringWidth (const juce::Font& font, const juce::String& text);

// Width of the bounding box of a juce::GlyphArrangement holding the text as one
// line, whitespace included (use for "glyph arrangement" widths).
float glyphWidth (const juce::Font& font, const juce::String& text);
} // namespace vantel::Fonts
