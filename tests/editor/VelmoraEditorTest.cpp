/*
 * Tests the editor window around the panel: size limits, scaling, the size badge, hit-testing, the
 * analyser flag and the accent colour. Resizes go through the constrainer, which fixes the ratio
 * and the limits; the panel keeps its 730 x 547 layout and is scaled by a transform. A resize
 * shows the badge, whose hold and fade advance through timer callbacks made by hand. The last test
 * writes screenshots and checks that they were saved, not what they show.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "SignalPlayer.h"
#include "editor/ShimmerSpectrum.h"
#include "editor/VelmoraEditor.h"
#include "kit/AboutPanel.h"
#include "kit/SizeBadge.h"
#include "processor/VelmoraProcessor.h"

using namespace velmora::test;

namespace
{
// Built from code points, so the text does not depend on the encoding of the source.
const juce::String dot = juce::String::charToString (0x00b7);
const juce::String times = juce::String::charToString (0x00d7);

juce::String badgeText (int percent, int w, int h)
{
    // For the design size this gives "100 %  ·  730 × 547", with two spaces around the dot.
    return juce::String (percent) + " %  " + dot + "  " + juce::String (w) + " " + times + " " + juce::String (h);
}

struct EditorFixture : testing::Test
{
    VelmoraProcessor processor;
    // Held by pointer so that a test can close and reopen it while the processor above stays
    // alive.
    std::unique_ptr<VelmoraEditor> editor = std::make_unique<VelmoraEditor> (processor);

    // Asks the editor on every call, because a stored reference would dangle once a test replaces
    // the editor.
    VelmoraPanel& panel() { return editor->getPanel(); }
    vantel::SizeBadge& badge() { return editor->getBadge(); }

    // The id must exist: the result is dereferenced without a check, and an unknown id gives a
    // null pointer.
    juce::Component& panelChild (const juce::String& id) { return *panel().findChildWithID (id); }

    // Resizes the way the corner resizer and hosts do: through the constrainer.
    void resizeTo (int w, int h) { editor->setBoundsConstrained ({ 0, 0, w, h }); }

    void tickBadge (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            badge().timerCallback();
    }

    // Plays audio with the display running, so the spectra show live curves.
    void playAndAnimate (double seconds)
    {
        // A cast to a reference throws if the child is of another type, so a wrong id ends the
        // test instead of going on with a bad pointer.
        auto& spectrum = dynamic_cast<ShimmerSpectrum&> (panelChild ("spectrum"));
        playChord (processor, seconds, [&spectrum] { spectrum.timerCallback(); });
    }
};
} // namespace

TEST_F (EditorFixture, OpensAtTheDesignSizeWithinFixedRatioLimits)
{
    EXPECT_EQ (editor->getWidth(), 730);
    EXPECT_EQ (editor->getHeight(), 547);
    EXPECT_TRUE (editor->isResizable());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // 75 % of 730 x 547 is 547.5 x 410.25, cut to whole pixels; the maximum is exactly double.
    EXPECT_EQ (constrainer->getMinimumWidth(), 547);
    EXPECT_EQ (constrainer->getMinimumHeight(), 410);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1460);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1094);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 730.0 / 547.0);

    // A square far too large, and then one far too small, must end at the limits with the ratio
    // kept.
    resizeTo (4000, 4000);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1460, 1094));
    resizeTo (100, 100);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 547, 410));
}

TEST_F (EditorFixture, PanelIsScaledNotLaidOutAgain)
{
    resizeTo (1095, 820);
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 0, 730, 547));
    // No shear and no horizontal offset: the transform is a plain scale from the top left corner.
    EXPECT_EQ (panel().getTransform().mat01, 0.0f);
    EXPECT_EQ (panel().getTransform().mat02, 0.0f);
    EXPECT_FLOAT_EQ (panel().getTransform().mat00, 1095.0f / 730.0f);
    // The vertical scale comes from the width too: 1095 / 730 is 1.5, while 820 / 547 would be
    // slightly less.
    EXPECT_FLOAT_EQ (panel().getTransform().mat11, 1095.0f / 730.0f);
}

TEST_F (EditorFixture, NoBadgeOnOpening)
{
    EXPECT_FALSE (badge().isVisible());
    EXPECT_EQ (badge().getText(), badgeText (100, 730, 547));
    // Both start as true, so the check passes only if the call sets them to false. The badge must
    // let clicks through to the panel under it.
    bool self = true, children = true;
    badge().getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);
}

struct BadgeCase
{
    // The percentage is rounded: 547 / 730 is 74.9 %, shown as 75.
    int w, h, percent;
};

class BadgeText : public EditorFixture, public testing::WithParamInterface<BadgeCase> {};

TEST_P (BadgeText, ShowsZoomAndSizeInTheCorner)
{
    const auto [w, h, percent] = GetParam();
    resizeTo (w + 3, h + 3); // something different first, so the final size is a change
    resizeTo (w, h);

    EXPECT_EQ (editor->getWidth(), w);
    EXPECT_EQ (editor->getHeight(), h);
    EXPECT_TRUE (badge().isVisible());
    EXPECT_EQ (badge().getText(), badgeText (percent, w, h));
    // 22 from the right edge, 6 from the bottom, 22 high.
    EXPECT_EQ (badge().getRight(), w - 22);
    EXPECT_EQ (badge().getBottom(), h - 6);
    EXPECT_EQ (badge().getHeight(), 22);
}

INSTANTIATE_TEST_SUITE_P (Sizes, BadgeText,
                          testing::Values (BadgeCase { 547, 410, 75 }, BadgeCase { 730, 547, 100 }, BadgeCase { 1460, 1094, 200 }));

TEST_F (EditorFixture, BadgeHoldsASecondThenFadesInNineTicks)
{
    resizeTo (900, 674);
    ASSERT_TRUE (badge().isVisible());

    // The hold covers all of these 30 ticks; the next one is the first to lower the alpha.
    tickBadge (30);
    EXPECT_EQ (badge().getAlpha(), 1.0f);

    for (int tick = 1; tick <= 8; ++tick)
    {
        tickBadge (1);
        EXPECT_NEAR (badge().getAlpha(), 1.0f - (float) tick / 9.0f, 1.0e-5f);
        EXPECT_TRUE (badge().isVisible());
    }

    // The ninth fading tick, the 39th in all, reaches exactly 0 and hides the component.
    tickBadge (1);
    EXPECT_EQ (badge().getAlpha(), 0.0f);
    EXPECT_FALSE (badge().isVisible());
}

TEST_F (EditorFixture, AnotherResizeWhileFadingRestartsTheHold)
{
    resizeTo (900, 674);
    // 30 ticks of hold and 4 of fading leave the alpha at 5 / 9.
    tickBadge (34);
    EXPECT_LT (badge().getAlpha(), 1.0f);

    resizeTo (1000, 749);
    EXPECT_EQ (badge().getAlpha(), 1.0f);
    tickBadge (30);
    EXPECT_EQ (badge().getAlpha(), 1.0f);
    // The full 39 ticks are needed again, so the second resize restarted the count and not just
    // the alpha.
    tickBadge (9);
    EXPECT_FALSE (badge().isVisible());
}

TEST_F (EditorFixture, LogoDoubleClickReturnsToTheDesignSizeAndShowsTheBadge)
{
    // In the second case the editor already has the design size. The double-click then changes no
    // bounds, but the badge must still appear.
    for (auto [w, h] : { std::pair { 1200, 899 }, std::pair { 730, 547 } })
    {
        resizeTo (w, h);
        // One tick more than the 39 the badge lasts, so it is hidden whatever showed it before.
        tickBadge (40);
        ASSERT_FALSE (badge().isVisible());

        auto& logo = panelChild ("logo");
        logo.mouseDoubleClick (mouseEventAt (logo, { 5.0f, 5.0f }, {}, 2));

        EXPECT_EQ (editor->getWidth(), 730);
        EXPECT_EQ (editor->getHeight(), 547);
        EXPECT_FLOAT_EQ (panel().getTransform().mat00, 1.0f);
        EXPECT_TRUE (badge().isVisible()) << "from " << w;
        EXPECT_EQ (badge().getText(), badgeText (100, 730, 547));
    }
}

TEST_F (EditorFixture, WindowPointsReachThePanelDividedByTheScale)
{
    editor->setVisible (true); // hit-testing only finds visible components, as in a host window
    for (auto [w, h] : { std::pair { 1460, 1094 }, std::pair { 547, 410 }, std::pair { 1000, 749 } })
    {
        resizeTo (w, h);
        // Taken from the width, as the panel's own transform does.
        const auto scale = (float) w / 730.0f;

        for (auto id : { "preDelayKnob", "infoButton", "spectrum", "clearButton", "outputKnob" })
        {
            auto& target = panelChild (id);
            const auto inPanel = target.getBounds().getCentre().toFloat();
            const auto inWindow = inPanel * scale;

            EXPECT_LT (panel().getLocalPoint (editor.get(), inWindow).getDistanceFrom (inPanel), 0.01f) << id;

            auto* hit = editor->getComponentAt (inWindow.roundToInt());
            // The hit may be a child inside the target, so either the target or one of its
            // descendants is accepted.
            EXPECT_TRUE (hit == &target || target.isParentOf (hit)) << id << " at " << w;
        }
    }
}

TEST_F (EditorFixture, DisplayRunsOnlyWhileTheEditorIsOpen)
{
    EXPECT_TRUE (processor.isAnalyserActive());
    // Closed before the new one is built. A direct assignment would construct the second editor
    // first, and the first one's destructor could then clear the flag.
    editor.reset();
    EXPECT_FALSE (processor.isAnalyserActive());

    editor = std::make_unique<VelmoraEditor> (processor);
    EXPECT_TRUE (processor.isAnalyserActive());
}

TEST_F (EditorFixture, AccentFollowsTheInstanceHue)
{
    const auto accentAt = [this] (float hue)
    {
        // The hue is looked up when the accent is asked for, so the new colour applies without
        // rebuilding the editor.
        processor.accentHue.store (hue);
        return vantel::accentFor (panelChild ("spectrum"));
    };

    EXPECT_EQ (accentAt (0.25f), juce::Colour::fromHSL (0.25f, 0.85f, 0.65f, 1.0f));
    EXPECT_EQ (accentAt (0.75f), juce::Colour::fromHSL (0.75f, 0.85f, 0.65f, 1.0f));
}

TEST_F (EditorFixture, Screenshots)
{
    playAndAnimate (3.0);
    EXPECT_TRUE (writePng (snapshot (*editor), "editor-100.png"));

    // No badge ticks follow this resize, so the badge is part of the 75 % image. The later sizes
    // tick it away before the picture is taken.
    resizeTo (547, 410);
    EXPECT_TRUE (writePng (snapshot (*editor), "editor-75.png"));

    resizeTo (1460, 1094);
    tickBadge (40);
    EXPECT_TRUE (writePng (snapshot (*editor), "editor-200.png"));

    resizeTo (730, 547);
    tickBadge (40);
    // Set after three seconds of sound, so there is a tail to freeze. The second run keeps the
    // same rate and block size and therefore does not prepare the processor again.
    Parameters::in (processor.apvts, Parameters::Handle::freeze).setValueNotifyingHost (1.0f);
    playAndAnimate (2.5);
    EXPECT_TRUE (writePng (snapshot (*editor), "editor-frozen.png"));

    auto& info = panelChild ("infoButton");
    // Comes last, since the click changes what the editor shows and would alter the other
    // pictures.
    click (info, { 8.0f, 8.0f });
    EXPECT_TRUE (writePng (snapshot (*editor), "editor-about.png"));
}
