/*
 * Checks the licences page as a component on its own: its layout at several sizes, which keys it
 * takes, and how it closes. Escape and the "Back" link both lead to a hidden view and one call of
 * onBack. The view starts hidden, so tests that look at closing have to show it first.
 */
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "kit/LicensesView.h"

namespace
{
TEST (LicensesView, TextBoxIsSixHundredWideAtMostAndFortyNarrowerThanSmallPages)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> editor;
    };

    // The box is the smaller of 600 and the width less 40, centred: 500 gives 460 at x = 20, and
    // 730 gives 600 at x = 65. Its height is what remains after 56 above and 48 below, so 400
    // gives 296. At a height of 80 just 24 remain for the footer and the box shrinks to 0, not
    // below.
    const Case cases[] = {
        { 500, 400, { 20, 56, 460, 296 } },
        { 640, 547, { 20, 56, 600, 443 } },
        { 730, 547, { 65, 56, 600, 443 } },
        { 1000, 300, { 200, 56, 600, 196 } },
        { 730, 80, { 65, 56, 600, 0 } },
    };

    for (const auto& c : cases)
    {
        vantel::LicensesView view ("text");
        view.setBounds (0, 0, c.width, c.height);
        EXPECT_EQ (view.editor.getBounds(), c.editor) << c.width << " x " << c.height;

        // "Back" sits centred in the footer band, 22 high.
        const auto back = view.backLink.getBounds();
        EXPECT_EQ (back.getHeight(), 22);
        // One pixel of slack for centring in whole pixels.
        EXPECT_NEAR (back.getCentreX(), c.width / 2, 1);
        // At a height of 547 the footer starts at 499 and is 48 high, so the link sits at 499 + 13
        // = 512. At 80 the footer has 24, which puts it at 56 + 1 = 57.
        EXPECT_EQ (back.getY(), c.editor.getBottom() + (juce::jmin (c.height - 56, 48) - 22) / 2);
    }
}

TEST (LicensesView, EscapeClosesOnlyWithoutModifiersAndCommandKeysAreSwallowed)
{
    struct Case
    {
        juce::KeyPress key;
        bool handled;
        bool closes;
    };

    const auto escape = juce::KeyPress::escapeKey;
    // A key reported as handled goes no further, while an unhandled one is offered to the parent
    // components. With the command key down the view takes the key but stays open, even for
    // Escape; Shift or Alt with Escape is passed on.
    const Case cases[] = {
        { juce::KeyPress (escape), true, true },
        { juce::KeyPress (escape, juce::ModifierKeys::shiftModifier, 0), false, false },
        { juce::KeyPress (escape, juce::ModifierKeys::altModifier, 0), false, false },
        { juce::KeyPress (escape, juce::ModifierKeys::commandModifier, 0), true, false },
        { juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 'q'), true, false },
        { juce::KeyPress ('w', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 'W'), true, false },
        { juce::KeyPress ('q', {}, 'q'), false, false },
        { juce::KeyPress (juce::KeyPress::returnKey), false, false },
    };

    for (const auto& c : cases)
    {
        // A new view for each key, because a row that closes leaves its view hidden.
        vantel::LicensesView view ("text");
        int backs = 0;
        view.onBack = [&] { ++backs; };
        view.setVisible (true);

        EXPECT_EQ (view.keyPressed (c.key), c.handled) << c.key.getTextDescription();
        EXPECT_EQ (! view.isVisible(), c.closes) << c.key.getTextDescription();
        EXPECT_EQ (backs, c.closes ? 1 : 0) << c.key.getTextDescription();
    }
}

TEST (LicensesView, BackHidesTheViewThenCallsOnBack)
{
    vantel::LicensesView view ("text");
    view.setBounds (0, 0, 730, 547);
    view.setVisible (true);

    // Stays false both when onBack isn't called and when it is called too early, so one check
    // covers both.
    bool wasHiddenFirst = false;
    view.onBack = [&] { wasHiddenFirst = ! view.isVisible(); };

    // The bounds set above matter here: they give the link its size, and the release must fall
    // inside it to count as a click.
    const auto centre = view.backLink.getLocalBounds().getCentre().toFloat();
    view.backLink.mouseDown (vantel::test::mouseAt (view.backLink, centre, vantel::test::leftButton));
    view.backLink.mouseUp (vantel::test::mouseAt (view.backLink, centre));
    EXPECT_TRUE (wasHiddenFirst);
}

TEST (LicensesView, StartsHiddenWithAnEmptyReadOnlyBox)
{
    vantel::LicensesView view ("the notices");
    EXPECT_FALSE (view.isVisible());
    EXPECT_TRUE (view.getWantsKeyboardFocus());
    EXPECT_EQ (view.text, "the notices");
    // The notices are held in the text member at this point and aren't yet in the editor.
    EXPECT_TRUE (view.editor.isEmpty());
    EXPECT_TRUE (view.editor.isReadOnly());
    EXPECT_TRUE (view.editor.isMultiLine());
    EXPECT_EQ (view.editor.getComponentID(), "licensesText");
    EXPECT_EQ (view.backLink.getComponentID(), "licensesBack");
    EXPECT_EQ (view.backLink.text, "Back");
}
} // namespace
