/*
 * Exercises vantel::Logo by building it from the shipped artwork or from small inline SVGs and
 * then reading its public state. The hover tests run one path: hoverArtPoint maps an artwork point
 * into component space and calls mouseMove, the logo updates the fades of its letters, and
 * hoveredIndex reads back which one is lit. That mapping uses the logo's current bounds, so
 * setBounds has to come before any hover. Two tests paint into an image and count text-coloured
 * pixels instead.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/Logo.h"
#include "kit/Palette.h"

namespace
{
using vantel::test::mouseAt;

// The markup lives in a local string that dies on return, so nothing may read through the pointer
// handed to the logo once its constructor has finished.
std::unique_ptr<vantel::Logo> logoFromSvg (const juce::String& body)
{
    // Size and view box agree at 100 by 50, so path numbers in the body reach the logo unscaled
    // and can be compared directly with its bounds.
    const auto svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\" viewBox=\"0 0 100 50\">"
                     + body + "</svg>";
    const auto utf8 = svg.toStdString();
    return std::make_unique<vantel::Logo> (vantel::Palette::text, utf8.data(), utf8.size());
}

// Moves the pointer to a point given in artwork coordinates.
void hoverArtPoint (vantel::Logo& logo, juce::Point<float> artPoint)
{
    const auto toComponent = logo.placement.getTransformToFit (logo.artBounds, logo.getLocalBounds().toFloat());
    logo.mouseMove (mouseAt (logo, artPoint.transformedBy (toComponent)));
}

// Gives -1 when no letter is lit.
int hoveredIndex (const vantel::Logo& logo)
{
    int index = -1;
    for (size_t i = 0; i < logo.letters.size(); ++i)
        if (logo.letters[i]->fade.hovered)
        {
            // This expectation does not stop the loop, so with several letters lit the test fails
            // and the last index is returned.
            EXPECT_EQ (index, -1) << "more than one letter hovered";
            index = (int) i;
        }
    return index;
}

TEST (Logo, ShippedArtworkGivesFourQuartersThenOneLetterPerGlyph)
{
    vantel::Logo logo (vantel::Palette::text);
    // Stops the test on a wrong count, because the checks below index the letters directly.
    ASSERT_EQ (logo.letters.size(), 4u + 6u); // emblem quarters, then V A N T E L
    ASSERT_FALSE (logo.body.isEmpty());

    const auto centre = logo.body.getBounds().getCentre();
    // Together the two tables fix the order of the quarters: upper left, upper right, lower left,
    // lower right. Since y grows downwards, index 1 is right and not below, which is the upper
    // right one.
    const bool expectRight[] = { false, true, false, true };
    const bool expectBelow[] = { false, false, true, true };

    for (size_t i = 0; i < 4; ++i)
    {
        const auto c = logo.letters[i]->path.getBounds().getCentre();
        EXPECT_EQ (c.x > centre.x, expectRight[i]) << i;
        EXPECT_EQ (c.y > centre.y, expectBelow[i]) << i;
    }

    // Starting from the right edge of the upper right quarter makes the first glyph begin beyond
    // the emblem. After that only left edges are compared, so the boxes of neighbouring glyphs may
    // still overlap.
    const auto emblemRight = logo.letters[1]->path.getBounds().getRight();
    auto previousLeft = emblemRight;
    for (size_t i = 4; i < logo.letters.size(); ++i)
    {
        const auto bounds = logo.letters[i]->path.getBounds();
        EXPECT_GT (bounds.getX(), previousLeft) << i;
        previousLeft = bounds.getX();

        // Glyphs share the cap height and sit beside the emblem, not above or below it.
        EXPECT_NEAR (bounds.getCentreY(), centre.y, 1.0f) << i;
    }

    // The hit areas are the outlines grown by 2 % of the artwork's height.
    const auto grow = 0.02f * logo.artBounds.getHeight();
    const auto& first = *logo.letters.front();
    EXPECT_EQ (first.hitBounds, first.path.getBounds().expanded (grow));
    EXPECT_DOUBLE_EQ (first.fade.duration, 0.3);

    // Outlines come in view-box units (264.58333 x 79.375); the artwork fills most of its height.
    EXPECT_GT (logo.artBounds.getWidth(), 3.0f * logo.artBounds.getHeight());
    // 0.7 of 79.375 is about 55.6 units, the least height accepted.
    EXPECT_GT (logo.artBounds.getHeight(), 0.7f * 79.375f);
    EXPECT_LE (logo.artBounds.getBottom(), 79.375f);
}

TEST (Logo, PointerLightsOneLetterAndOverlapsGoToTheNearerCentre)
{
    vantel::Logo logo (vantel::Palette::text);
    logo.setBounds (0, 0, 435, 120);

    // Every letter is picked at its own centre.
    for (size_t i = 0; i < logo.letters.size(); ++i)
    {
        hoverArtPoint (logo, logo.letters[i]->hitBounds.getCentre());
        EXPECT_EQ (hoveredIndex (logo), (int) i);
    }

    // Neighbouring glyph hit areas overlap; a point in both goes to the nearer centre.
    int overlaps = 0;
    // Starts at 4 to leave out the emblem quarters and stops one early, because each step looks at
    // a letter and its successor.
    for (size_t i = 4; i + 1 < logo.letters.size(); ++i)
    {
        const auto& a = logo.letters[i]->hitBounds;
        const auto& b = logo.letters[i + 1]->hitBounds;
        const auto shared = a.getIntersection (b);
        if (shared.isEmpty())
            continue;

        ++overlaps;
        // A rectangle contains its top and left edges but not its bottom edge, so the lower corner
        // is moved up by 0.01 to stay inside both hit areas.
        for (auto p : { shared.getCentre(), shared.getTopLeft(), shared.getBottomLeft().translated (0.0f, -0.01f) })
        {
            // On equal distances the earlier letter is expected to win.
            const auto expected = a.getCentre().getDistanceFrom (p) <= b.getCentre().getDistanceFrom (p) ? i : i + 1;
            hoverArtPoint (logo, p);
            EXPECT_EQ (hoveredIndex (logo), (int) expected) << "letters " << i << ", " << i + 1;
        }
    }
    // Without a single overlap the loop above would have checked nothing and passed.
    EXPECT_GT (overlaps, 0);

    // Empty space and leaving the logo light nothing.
    hoverArtPoint (logo, { logo.artBounds.getX() + 1.0f, logo.artBounds.getBottom() + 20.0f });
    EXPECT_EQ (hoveredIndex (logo), -1);

    // Lights a letter first, so that leaving the logo has something to clear.
    hoverArtPoint (logo, logo.letters[5]->hitBounds.getCentre());
    logo.mouseExit (mouseAt (logo, { -5.0f, -5.0f }));
    EXPECT_EQ (hoveredIndex (logo), -1);
}

TEST (Logo, ZeroSizeLogoAcceptsMoves)
{
    vantel::Logo logo (vantel::Palette::text);
    logo.setBounds (10, 10, 0, 0);

    // Nothing of the artwork is on screen, so no pointer position lights a letter,
    // not even one where a glyph lies at the artwork's own size.
    for (auto p : { juce::Point<float>(), juce::Point<float> (5.0f, 5.0f), juce::Point<float> (-3.0f, 200.0f),
                    logo.letters[4]->hitBounds.getCentre() })
    {
        // These points go in as component coordinates; hoverArtPoint would first fit them into an
        // empty rectangle.
        logo.mouseMove (mouseAt (logo, p));
        EXPECT_EQ (hoveredIndex (logo), -1) << p.toString();
    }

    // Nor does it draw anything over where the artwork would lie at its own size.
    const auto image = juce::Image (juce::Image::ARGB, 270, 80, true);
    {
        // The braces end the graphics context before the pixels are counted.
        juce::Graphics g (image);
        logo.paintEntireComponent (g, true);
    }
    EXPECT_EQ (vantel::test::countPixels (image, vantel::Palette::text), 0);
}

TEST (Logo, ArtworkThatIsNotEmblemPlusWordmarkGlowsAsOneLetter)
{
    const juce::String square = "<path d=\"M10,10 L30,10 L30,30 L10,30 Z\"/>";
    const juce::String wide = "<path d=\"M40,10 L90,10 L90,20 L40,20 Z M45,30 L60,30 L60,40 Z\"/>";

    struct Case
    {
        const char* label;
        juce::String body;
        size_t letters;
        bool emptyPath;
    };

    // An outline here means a path element, not a closed contour: `wide` holds two contours and
    // still counts as one. The last case only moves the pen and draws nothing, yet one letter with
    // an empty path is expected.
    const Case cases[] = {
        { "one outline", wide, 1, false },
        { "three outlines", square + wide + "<g transform=\"translate(0,5)\">" + square + "</g>", 1, false },
        { "no outlines", "<path d=\"M10,10\"/>", 1, true },
    };

    for (const auto& c : cases)
    {
        const auto logo = logoFromSvg (c.body);
        EXPECT_EQ (logo->letters.size(), c.letters) << c.label;
        EXPECT_TRUE (logo->body.isEmpty()) << c.label;
        ASSERT_FALSE (logo->letters.empty()) << c.label;
        EXPECT_EQ (logo->letters.front()->path.isEmpty(), c.emptyPath) << c.label;
    }

    const auto single = logoFromSvg (square + wide + square);
    // The square spans 10 to 30 both ways, and `wide` spans x 40 to 90 and y 10 to 40. Their union
    // starts at 10, 10 and measures 80 by 30, so the one letter holds every outline.
    EXPECT_EQ (single->letters.front()->path.getBounds(), juce::Rectangle<float> (10.0f, 10.0f, 80.0f, 30.0f));
}

TEST (Logo, UnreadableArtworkLeavesTheLogoEmpty)
{
    const char junk[] = "not an image";
    // sizeof counts the terminating zero too, so 13 bytes are passed.
    vantel::Logo logo (vantel::Palette::text, junk, sizeof (junk));
    EXPECT_TRUE (logo.letters.empty());
    EXPECT_TRUE (logo.body.isEmpty());
    EXPECT_TRUE (logo.artBounds.isEmpty());
}

TEST (Logo, EmblemCentreStaysStillAndTransformsOfGroupsApply)
{
    // A square emblem, scaled by its group: a centre dot and one part per quarter.
    const juce::String emblem = "<g transform=\"matrix(2,0,0,2,0,0)\"><path d=\""
                                "M0,0 L8,0 L8,8 L0,8 Z M12,0 L20,0 L20,8 L12,8 Z M0,12 L8,12 L8,20 L0,20 Z "
                                "M12,12 L20,12 L20,20 L12,20 Z M9,9 L11,9 L11,11 L9,11 Z M13,1 L14,1 L14,2 Z\"/>"
                                "<path d=\"M50,5 L70,5 L70,10 L50,10 Z M75,5 L85,5 L85,10 L75,10 Z\"/></g>";
    const auto logo = logoFromSvg (emblem);

    // The first path has six contours but yields four letters and the body, so the small triangle
    // must not become a letter of its own. The second path adds its two contours as glyphs.
    ASSERT_EQ (logo->letters.size(), 4u + 2u);
    // The dot from 9 to 11 is doubled by the group to 18 to 22.
    EXPECT_EQ (logo->body.getBounds(), juce::Rectangle<float> (18.0f, 18.0f, 4.0f, 4.0f));
    // The quarter at x 12 to 20, y 0 to 8 doubles to this box. The triangle lies inside it and
    // leaves the bounds unchanged.
    EXPECT_EQ (logo->letters[1]->path.getBounds(), juce::Rectangle<float> (24.0f, 0.0f, 16.0f, 16.0f));
    // The rightmost glyph ends at 85 and the emblem at 20, doubled to 170 and 40.
    EXPECT_EQ (logo->artBounds, juce::Rectangle<float> (0.0f, 0.0f, 170.0f, 40.0f));
}

TEST (Logo, DoubleClickRunsTheCallbackWhenSet)
{
    vantel::Logo logo (vantel::Palette::text);
    // With no callback set, a double click has to pass without effect.
    logo.mouseDoubleClick (mouseAt (logo, {}));

    int calls = 0;
    logo.onDoubleClick = [&] { ++calls; };
    logo.mouseDoubleClick (mouseAt (logo, {}));
    EXPECT_EQ (calls, 1);
}

TEST (Logo, RendersWithOneGlowingLetter)
{
    vantel::Logo logo (vantel::Palette::text);
    logo.setBounds (0, 0, 1160, 320);
    // Setting the fades directly gives a fixed picture that needs neither pointer nor elapsed
    // time.
    logo.letters[1]->fade.amount = 1.0f;
    logo.letters[1]->fade.colour = juce::Colour::fromHSL (0.55f, 0.85f, 0.65f, 1.0f);
    logo.letters[6]->fade.amount = 0.5f;
    logo.letters[6]->fade.colour = juce::Colour::fromHSL (0.08f, 0.85f, 0.65f, 1.0f);

    juce::Image image (juce::Image::ARGB, 1180, 340, true);
    {
        juce::Graphics g (image);
        g.fillAll (vantel::Palette::background);
        // Leaves a margin of 10 pixels on each side: 1160 + 20 by 320 + 20.
        g.setOrigin (10, 10);
        logo.paintEntireComponent (g, true);
    }
    EXPECT_TRUE (vantel::test::writePng (image, "kit-logo.png"));
    EXPECT_GT (vantel::test::countPixels (image, vantel::Palette::text), 8000);
}
} // namespace
