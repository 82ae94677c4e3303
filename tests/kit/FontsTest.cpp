/*
 * Compares the two font recipes and the two text measures with JUCE's own answers, so no width is
 * written down here and the tests don't depend on which sans-serif the machine supplies.
 */
#include <gtest/gtest.h>

#include "kit/Fonts.h"

namespace
{
TEST (Fonts, RecipesUseTheDefaultSansSerifAtTheGivenHeight)
{
    for (auto height : { 10.0f, 13.0f, 18.0f })
    {
        const auto regular = vantel::Fonts::regular (height);
        const auto medium = vantel::Fonts::medium (height);
        EXPECT_EQ (regular.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_EQ (medium.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
        EXPECT_FLOAT_EQ (regular.getHeight(), height);
        EXPECT_FLOAT_EQ (medium.getHeight(), height);
        EXPECT_EQ (medium.getTypefaceStyle(), "Medium");
        EXPECT_FALSE (regular.isBold());
    }
}

TEST (Fonts, WidthsGrowWithTheTextAndAgreeBetweenTheTwoMeasures)
{
    const auto font = vantel::Fonts::regular (13.0f);

    EXPECT_EQ (vantel::Fonts::stringWidth (font, {}), 0.0f);
    EXPECT_EQ (vantel::Fonts::glyphWidth (font, {}), 0.0f);

    // Ordered from narrowest to widest, since each width must exceed the one before it; a new text
    // has to go where it keeps that order.
    const char* texts[] = { "Back", "Licenses", "vantel.audio/tools/velmora" };
    auto previous = 0.0f;
    for (const auto* text : texts)
    {
        const auto layoutWidth = vantel::Fonts::stringWidth (font, text);
        const auto glyphWidth = vantel::Fonts::glyphWidth (font, text);
        EXPECT_GT (layoutWidth, previous) << text;
        // The two measures may differ by up to one pixel; exact equality is asked just for the
        // empty string, which must be 0 in both.
        EXPECT_NEAR (layoutWidth, glyphWidth, 1.0f) << text;
        EXPECT_NEAR (layoutWidth, font.getStringWidthFloat (text), 1.0f) << text;
        previous = layoutWidth;
    }

    // Kerning widens both measures alike.
    const auto kerned = font.withExtraKerningFactor (0.12f);
    EXPECT_GT (vantel::Fonts::stringWidth (kerned, "FREEZE"), vantel::Fonts::stringWidth (font, "FREEZE"));
    EXPECT_GT (vantel::Fonts::glyphWidth (kerned, "FREEZE"), vantel::Fonts::glyphWidth (font, "FREEZE"));
}
} // namespace
