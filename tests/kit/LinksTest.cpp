/*
 * Tests the two kinds of link by calling their mouse handlers in the order a real pointer would
 * cause. A press followed by a release inside the bounds is a click; a release outside isn't. For
 * a text link the tests also follow the highlight, which a handled click drops at once, while
 * leaving with the pointer fades it out over time. Expected click counts are running totals, so
 * the order of rows in those tables matters.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/TextLink.h"
#include "kit/WebLink.h"

namespace
{
using vantel::test::leftButton;
using vantel::test::mouseAt;
using vantel::test::pumpUntil;

TEST (WebLink, DisplayTextDropsSchemeAndTrailingSlashes)
{
    // Just the first scheme is removed, so a later "://" survives. An address without a scheme
    // shows nothing at all, and any number of slashes at the end is dropped.
    const std::pair<const char*, const char*> cases[] = {
        { "https://vantel.audio/tools/velmora/", "vantel.audio/tools/velmora" },
        { "https://vantel.audio/tools/velmora///", "vantel.audio/tools/velmora" },
        { "http://vantel.audio", "vantel.audio" },
        { "https://a.b/c://d/", "a.b/c://d" },
        { "vantel.audio/tools/velmora/", "" },
        { "", "" },
    };

    for (const auto& [url, shown] : cases)
    {
        EXPECT_EQ (vantel::WebLink::displayTextFor (url), juce::String (shown)) << url;
        // The constructed link must agree with the static function.
        EXPECT_EQ (vantel::WebLink (url).getDisplayText(), juce::String (shown)) << url;
    }
}

TEST (WebLink, ReleaseInsideHandsTheFullAddressToOpenUrl)
{
    vantel::WebLink link ("https://vantel.audio/tools/velmora/");
    link.setBounds (0, 0, 160, 20);
    EXPECT_EQ (link.getTitle(), link.url);
    EXPECT_EQ (link.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    juce::StringArray opened;
    // Replaces the action with one that records the address, so that the test can count and
    // compare what would be opened.
    link.openUrl = [&] (const juce::String& url) { opened.add (url); };

    struct Case
    {
        juce::Point<float> release;
        int expectedCount;
    };

    // The link is 160 by 20. A release at y = 25 is below it and leaves the total at 1; (0, 0) is
    // inside and makes it 2; x = 160 is already outside, so it stays 2.
    for (const auto& c : { Case { { 80.0f, 10.0f }, 1 }, Case { { 80.0f, 25.0f }, 1 }, Case { { 0.0f, 0.0f }, 2 },
                           Case { { 160.0f, 10.0f }, 2 } })
    {
        link.mouseDown (mouseAt (link, { 80.0f, 10.0f }, leftButton));
        link.mouseUp (mouseAt (link, c.release, {}, { 80.0f, 10.0f }, true));
        EXPECT_EQ (opened.size(), c.expectedCount) << c.release.toString();
    }

    EXPECT_EQ (opened[0], "https://vantel.audio/tools/velmora/");
}

struct TextLinkFixture : testing::Test
{
    TextLinkFixture() { link.setBounds (0, 0, 60, 20); }

    // The press is at the centre of the 60 by 20 link each time, so the release point alone
    // decides the outcome.
    void pressAndRelease (juce::Point<float> release)
    {
        link.mouseDown (mouseAt (link, { 30.0f, 10.0f }, leftButton));
        link.mouseUp (mouseAt (link, release, {}, { 30.0f, 10.0f }, true));
    }

    vantel::TextLink link { "Licenses" };
};

TEST_F (TextLinkFixture, OnlyAReleaseInsideClicks)
{
    int clicks = 0;
    link.onClick = [&] { ++clicks; };
    EXPECT_EQ (link.getTitle(), "Licenses");

    // The left and top edges belong to the link, the right and bottom ones don't: (0, 0) and
    // (59.9, 19.9) click, while x = 60, y = 20 and x = -0.1 leave the total at 3.
    const std::pair<juce::Point<float>, int> cases[] = {
        { { 30.0f, 10.0f }, 1 }, { { 0.0f, 0.0f }, 2 },   { { 59.9f, 19.9f }, 3 },
        { { 60.0f, 10.0f }, 3 }, { { 30.0f, 20.0f }, 3 }, { { -0.1f, 10.0f }, 3 },
    };

    for (const auto& [release, expected] : cases)
    {
        pressAndRelease (release);
        EXPECT_EQ (clicks, expected) << release.toString();
    }
}

TEST_F (TextLinkFixture, PressInsideReleaseOutsideKeepsTheHoverAndFadesOutOnExit)
{
    int clicks = 0;
    link.onClick = [&] { ++clicks; };

    link.mouseEnter (mouseAt (link, { 30.0f, 10.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return link.fade.amount == 1.0f; }));

    pressAndRelease ({ 30.0f, 40.0f });
    EXPECT_EQ (clicks, 0);
    // The release alone doesn't end the hover; that is left to the exit that follows.
    EXPECT_TRUE (link.fade.hovered);

    link.mouseExit (mouseAt (link, { 30.0f, 40.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return link.fade.amount == 0.0f; }));
}

TEST_F (TextLinkFixture, AfterAClickTheHighlightIsGoneAtOnceUntilTheNextEntry)
{
    int repaints = 0;
    // Checked inside the callback, because the highlight must be gone before onClick runs, not
    // just after it returns.
    link.onClick = [&] { EXPECT_EQ (link.fade.amount, 0.0f); };
    link.mouseEnter (mouseAt (link, { 30.0f, 10.0f }));
    // Stops waiting once past the half, so the click can arrive while the glide is still under way
    // and has to cut it short.
    ASSERT_TRUE (pumpUntil ([&] { return link.fade.amount > 0.5f; }));

    // Set after the entry so that the fade-in ticks aren't counted; dropping the highlight should
    // notify exactly once.
    link.fade.onChange = [&] { ++repaints; };
    pressAndRelease ({ 30.0f, 10.0f });
    EXPECT_EQ (repaints, 1);
    EXPECT_FALSE (link.fade.hovered);
    EXPECT_EQ (link.fade.amount, 0.0f);
    EXPECT_FALSE (link.fade.isAnimating());

    // The click must not block later hovers: a new entry lights the link again.
    link.mouseEnter (mouseAt (link, { 30.0f, 10.0f }));
    EXPECT_TRUE (link.fade.hovered);
}

// With onClick empty, a full click must neither fail nor reset the fade, so the highlight stays at
// 1 while the pointer is over the link.
TEST_F (TextLinkFixture, WithoutACallbackClicksAreIgnoredAndTheHighlightStays)
{
    link.mouseEnter (mouseAt (link, { 30.0f, 10.0f }));
    ASSERT_TRUE (pumpUntil ([&] { return link.fade.amount == 1.0f; }));

    pressAndRelease ({ 30.0f, 10.0f });
    EXPECT_TRUE (link.fade.hovered);
    EXPECT_EQ (link.fade.amount, 1.0f);
}
} // namespace
