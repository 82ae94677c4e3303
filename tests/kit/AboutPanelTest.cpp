/*
 * Tests the about page, its licence viewer and the button with the title "About" without opening a
 * window: components get their bounds directly, and mouse and key handlers are called by hand.
 * Most cases start from standardInfo(), whose texts decide the height of a block centred in the
 * panel, so changing them shifts the expected numbers. The page and the viewer are shown and
 * hidden separately, and several tests check how closing one affects the other.
 */
#include <gtest/gtest.h>

#include <VantelLicenses.h>

#include "KitTestSupport.h"
#include "kit/AboutPanel.h"
#include "kit/InfoButton.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"

namespace
{
using vantel::test::leftButton;
using vantel::test::mouseAt;

vantel::AboutPanel::Info standardInfo()
{
    vantel::AboutPanel::Info info;
    info.productName = "VELMORA";
    info.version = "0.1.4";
    info.credits = { "JUCE 7.0.5", "Steinberg VST3 SDK 3.7.2" };
    info.creditsHeading = "Dependencies:";
    info.url = "https://vantel.audio/tools/velmora/";
    // The embedded text is passed with its size, so the length does not depend on a terminating
    // zero.
    info.licenses = juce::String::fromUTF8 (VantelLicenses::thirdpartylicenses_txt,
                                            VantelLicenses::thirdpartylicenses_txtSize);
    return info;
}

TEST (AboutPanel, BlockHeightFollowsTheTextsAndStaysCentred)
{
    struct Case
    {
        const char* label;
        std::function<void (vantel::AboutPanel::Info&)> change;
        int expectedHeight;
    };

    // The differences show what each part takes up: the web link 20 pixels, the licences link 30,
    // the heading 19, and heading plus two credits 57. "bare" lacks them all, 259 - 20 - 30 - 57 =
    // 152, which also shows that a heading without credits takes no space.
    const Case cases[] = {
        { "standard", [] (auto&) {}, 259 },
        { "no url", [] (auto& i) { i.url = {}; }, 239 },
        { "no licences", [] (auto& i) { i.licenses = {}; }, 229 },
        { "no heading", [] (auto& i) { i.creditsHeading = {}; }, 240 },
        { "no credits", [] (auto& i) { i.credits.clear(); }, 202 },
        { "bare", [] (auto& i) { i = { "X", "1", {}, "Heading", {}, {} }; }, 152 },
    };

    for (const auto& c : cases)
    {
        // A fresh copy for each case, so that one change does not carry over into the next.
        auto info = standardInfo();
        c.change (info);
        vantel::AboutPanel panel (std::move (info));
        panel.setBounds (0, 0, 730, 547);

        EXPECT_EQ (panel.getBlockHeight(), c.expectedHeight) << c.label;
        // Whole-pixel division rounds the odd remainder down: a height of 152 leaves 395, so the
        // block starts at 197.
        const auto top = (547 - c.expectedHeight) / 2;
        EXPECT_EQ (panel.getBlockTop(), top) << c.label;
        EXPECT_EQ (panel.logo.getY(), top) << c.label;
        EXPECT_EQ (panel.logo.getHeight(), 64) << c.label;
        EXPECT_EQ (panel.webLink.isVisible(), panel.info.url.isNotEmpty()) << c.label;
        EXPECT_EQ (panel.licensesView != nullptr, panel.info.licenses.isNotEmpty()) << c.label;
        // The link is a member whether or not there are licences, so its presence is judged by its
        // parent; the viewer is a pointer that stays null without a text.
        EXPECT_EQ (panel.licensesLink.getParentComponent() == &panel, panel.info.licenses.isNotEmpty()) << c.label;
    }
}

TEST (AboutPanel, StandardLayoutAtDesignSize)
{
    vantel::AboutPanel panel (standardInfo());
    panel.setBounds (0, 0, 730, 547);
    const auto top = (547 - 259) / 2;

    const auto& art = panel.logo.artBounds;
    // The logo's height is fixed at 64, and its width follows from the artwork's proportions.
    const auto logoWidth = juce::roundToInt (art.getWidth() / art.getHeight() * 64.0f);
    EXPECT_EQ (panel.logo.getBounds(), juce::Rectangle<int> ((730 - logoWidth) / 2, top, logoWidth, 64));

    const auto link = panel.webLink.getBounds();
    // With top at 144, the web link starts at 282 and the licences link ends at 403, the bottom of
    // the block.
    EXPECT_EQ (link.getY(), top + 138);
    EXPECT_EQ (link.getHeight(), 20);
    EXPECT_NEAR (link.getCentreX(), 365, 1);
    EXPECT_GT (link.getWidth(), 100);

    const auto licenses = panel.licensesLink.getBounds();
    EXPECT_EQ (licenses.getBottom(), top + 259);
    EXPECT_EQ (licenses.getHeight(), 20);
    EXPECT_EQ (panel.licensesView->getBounds(), panel.getLocalBounds());

    EXPECT_EQ (panel.webLink.getComponentID(), "webLink");
    EXPECT_EQ (panel.licensesLink.getComponentID(), "licensesLink");
    EXPECT_EQ (panel.licensesView->getComponentID(), "licensesView");
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (panel.licensesView->isVisible());
}

TEST (AboutPanel, ShortPanelKeepsTheFullBlockCentred)
{
    vantel::AboutPanel panel (standardInfo());
    panel.setBounds (0, 0, 730, 200);

    // The division truncates toward zero, so -59 / 2 gives -29. The block is neither shrunk nor
    // pinned to the top: it overflows on both sides, from -29 to 230 in a panel 200 high.
    EXPECT_EQ (panel.getBlockTop(), (200 - 259) / 2);
    EXPECT_LT (panel.logo.getY(), 0);
    EXPECT_EQ (panel.webLink.getY(), panel.getBlockTop() + 138);
    EXPECT_GT (panel.licensesLink.getBottom(), 200);
}

TEST (AboutPanel, EscapeClosesOnlyWithoutModifiers)
{
    struct Case
    {
        juce::KeyPress key;
        bool closes;
    };

    const auto escape = juce::KeyPress::escapeKey;
    const Case cases[] = {
        { juce::KeyPress (escape), true },
        { juce::KeyPress (escape, juce::ModifierKeys::shiftModifier, 0), false },
        { juce::KeyPress (escape, juce::ModifierKeys::ctrlModifier, 0), false },
        { juce::KeyPress (escape, juce::ModifierKeys::altModifier, 0), false },
        { juce::KeyPress ('a', {}, 'a'), false },
    };

    for (const auto& c : cases)
    {
        vantel::AboutPanel panel (standardInfo());
        panel.setVisible (true);
        // The return value tells whether the key was consumed, and must agree with whether the
        // page closed.
        EXPECT_EQ (panel.keyPressed (c.key), c.closes) << c.key.getTextDescription();
        EXPECT_EQ (panel.isVisible(), ! c.closes) << c.key.getTextDescription();
    }
}

TEST (AboutPanel, ClickAnywhereClosesButLinksAndLogoDoNot)
{
    vantel::AboutPanel panel (standardInfo());
    panel.setBounds (0, 0, 730, 547);
    panel.open();
    ASSERT_TRUE (panel.isVisible());

    // Replaced so that clicking the link does not start a browser during the test.
    panel.webLink.openUrl = [] (const juce::String&) {};
    for (juce::Component* child : { static_cast<juce::Component*> (&panel.logo), static_cast<juce::Component*> (&panel.webLink) })
    {
        child->mouseDown (mouseAt (*child, { 2.0f, 2.0f }, leftButton));
        child->mouseUp (mouseAt (*child, { 2.0f, 2.0f }));
        EXPECT_TRUE (panel.isVisible());
    }

    panel.mouseUp (mouseAt (panel, { 20.0f, 20.0f }));
    EXPECT_FALSE (panel.isVisible());
}

TEST (AboutPanel, LicencesOpenOverThePageAndEscapeClosesOnlyThem)
{
    vantel::AboutPanel panel (standardInfo());
    panel.setBounds (0, 0, 730, 547);
    panel.open();

    auto& view = *panel.licensesView;
    // The licence text is put in only when the viewer is first opened.
    EXPECT_TRUE (view.editor.isEmpty());

    const auto centre = panel.licensesLink.getLocalBounds().getCentre().toFloat();
    panel.licensesLink.mouseDown (mouseAt (panel.licensesLink, centre, leftButton));
    panel.licensesLink.mouseUp (mouseAt (panel.licensesLink, centre));
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (view.editor.getText(), panel.info.licenses);
    EXPECT_EQ (view.editor.getCaretPosition(), 0);
    // The last child is painted in front, so the viewer covers the page.
    EXPECT_EQ (panel.getChildren().getLast(), &view);

    // The viewer takes the first Escape, the page the second.
    EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (view.isVisible());
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
}

TEST (AboutPanel, OpeningAfterLeavingTheLicencesOpenShowsTheAboutPage)
{
    vantel::AboutPanel panel (standardInfo());
    panel.setBounds (0, 0, 730, 547);
    panel.open();
    panel.openLicenses();
    // Clicking the page closes it but leaves the viewer's own visible flag set. Unless open()
    // resets that flag, the next visit would start on the licences.
    panel.mouseUp (mouseAt (panel, { 5.0f, 5.0f }));
    ASSERT_FALSE (panel.isVisible());
    ASSERT_TRUE (panel.licensesView->isVisible());

    panel.open();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FALSE (panel.licensesView->isVisible());

    // The text went in once and stays.
    panel.openLicenses();
    EXPECT_EQ (panel.licensesView->editor.getText(), panel.info.licenses);
}

TEST (AboutPanel, RendersTheAboutPageAndTheLicences)
{
    // Declared before the panel and so destroyed after it; the panel only refers to it.
    vantel::LookAndFeel lookAndFeel;
    lookAndFeel.hueSource = [] { return 0.55f; };
    vantel::AboutPanel panel (standardInfo());
    panel.setLookAndFeel (&lookAndFeel);
    panel.setBounds (0, 0, 730, 547);
    panel.setVisible (true);

    const auto about = vantel::test::render (panel);
    EXPECT_TRUE (vantel::test::writePng (about, "kit-about.png"));
    EXPECT_GT (vantel::test::countPixels (about, vantel::Palette::strong, 40), 50); // the title

    panel.openLicenses();
    const auto licenses = vantel::test::render (panel);
    EXPECT_TRUE (vantel::test::writePng (licenses, "kit-licenses.png"));
    EXPECT_GT (vantel::test::countPixels (licenses, vantel::Palette::text, 40), 1000);

    panel.setLookAndFeel (nullptr);
}

TEST (InfoButton, ReleaseInsideClicksAndHoverFades)
{
    vantel::InfoButton button;
    button.setBounds (0, 0, 22, 22);
    EXPECT_EQ (button.getTitle(), "About");
    // A release before onClick is assigned must pass quietly; counting starts below.
    button.mouseUp (mouseAt (button, { 11.0f, 11.0f }));

    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    // The expected counts add up over the loop: a release in the centre gives 1, one at x = 30
    // outside the 22-pixel button leaves it at 1, and one in the bottom left corner makes 2. The
    // clickable area is thus the whole square, not a circle inside it.
    for (const auto& [release, expected] : { std::pair { juce::Point<float> (11.0f, 11.0f), 1 },
                                             std::pair { juce::Point<float> (30.0f, 11.0f), 1 },
                                             std::pair { juce::Point<float> (0.0f, 21.0f), 2 } })
    {
        button.mouseUp (mouseAt (button, release, {}, { 11.0f, 11.0f }, true));
        EXPECT_EQ (clicks, expected) << release.toString();
    }

    button.mouseEnter (mouseAt (button, { 11.0f, 11.0f }));
    // Only the hover flag is checked, which must switch at once; how far the fade has progressed
    // is not tested.
    EXPECT_TRUE (button.fade.hovered);
    button.mouseExit (mouseAt (button, { 40.0f, 11.0f }));
    EXPECT_FALSE (button.fade.hovered);
}
} // namespace
