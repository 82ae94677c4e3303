/*
 * Paints the page's text rows in paint() and places the logo and links as child components in
 * resized(). Both measure from getBlockTop() with the same row constants, so a row added to one
 * must be matched in the other and in getBlockHeight(). The panel starts hidden; open() shows it
 * and takes the keyboard focus, and a click or Escape hides it again. The licences viewer is built
 * only when there is licence text, so code that uses it tests the pointer first.
 */
#include "kit/AboutPanel.h"

#include "kit/Fonts.h"
#include "kit/Palette.h"

#include <algorithm>

namespace vantel
{
namespace
{
// Rows of the centred block, from its top.
constexpr int logoBand = 92;
// The logo sits at the top of its band of 92, which leaves 28 free above the title.
constexpr int logoHeight = 64;
constexpr int titleRow = 24;
constexpr int versionRow = 22;
constexpr int linkRow = 20;
constexpr int creditsGap = 14;
constexpr int creditRow = 19;
constexpr int licensesArea = 30; // a gap of 10 and the link row of 20
// Measured up from the panel's bottom edge; it is not part of the centred block or its height.
constexpr int hintBand = 36;
} // namespace

// Members are initialised in the order the class declares them, so info already holds the text
// when webLink reads its URL. Declaring webLink before info would break this.
AboutPanel::AboutPanel (Info infoToShow)
    : info (std::move (infoToShow)),
      logo (Palette::text),
      webLink (info.url)
{
    setWantsKeyboardFocus (true);
    // Tab stays on the page while it is open.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setVisible (false);

    addAndMakeVisible (logo);

    webLink.setComponentID ("webLink");
    addChildComponent (webLink);
    webLink.setVisible (info.url.isNotEmpty());

    if (info.licenses.isNotEmpty())
    {
        licensesLink.setComponentID ("licensesLink");
        licensesLink.onClick = [this] { openLicenses(); };
        addAndMakeVisible (licensesLink);

        licensesView = std::make_unique<LicensesView> (info.licenses);
        licensesView->setComponentID ("licensesView");
        // Going back returns the keyboard focus to the page, so that Escape and Tab reach
        // keyPressed() again.
        licensesView->onBack = [this]
        {
            if (isShowing())
                grabKeyboardFocus();
        };
        addChildComponent (*licensesView);
    }
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::open()
{
    if (licensesView != nullptr)
        licensesView->setVisible (false);

    setVisible (true);
    toFront (true);
    grabKeyboardFocus();
}

void AboutPanel::openLicenses()
{
    if (licensesView == nullptr)
        return;

    licensesView->setVisible (true);
    licensesView->toFront (false);

    // The text goes into the editor on first opening only; it is long.
    if (licensesView->editor.isEmpty())
        licensesView->editor.setText (licensesView->text, false);

    licensesView->editor.moveCaretToTop (false);

    // isShowing() also depends on the parents, so opening the viewer on a hidden page leaves the
    // focus alone.
    if (licensesView->isShowing())
        licensesView->editor.grabKeyboardFocus();
}

int AboutPanel::getBlockHeight() const
{
    // The heading counts only when credits follow it, the same condition as in paint(). With a
    // URL, licences, a heading and 3 credits the height is 152 + 20 + 30 + 19 * 4 = 278.
    const auto numCredits = info.credits.size();
    const auto headingRows = info.creditsHeading.isNotEmpty() && numCredits > 0 ? 1 : 0;

    return logoBand + titleRow + versionRow + creditsGap
         + (info.url.isNotEmpty() ? linkRow : 0)
         + (info.licenses.isNotEmpty() ? licensesArea : 0)
         + creditRow * (numCredits + headingRows);
}

int AboutPanel::getBlockTop() const
{
    // Negative when the block is taller than the panel: 278 in a height of 240 gives -19, so both
    // ends are cut equally.
    return (getHeight() - getBlockHeight()) / 2;
}

void AboutPanel::mouseUp (const juce::MouseEvent&)
{
    setVisible (false);
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    const auto width = getWidth();
    const auto total = getBlockHeight();
    auto y = getBlockTop() + juce::jmin (total, logoBand);
    // When there are licences, the rows below leave licensesArea of this unused, and resized()
    // puts the link there.
    auto rest = total - juce::jmin (total, logoBand);

    // Each row takes what is left of the block, so nothing spills below it.
    const auto row = [&] (int rowHeight, const juce::String& text, juce::Colour colour, const juce::Font& font)
    {
        const auto h = juce::jmin (rest, rowHeight);

        if (text.isNotEmpty())
        {
            g.setColour (colour);
            g.setFont (font);
            g.drawText (text, 0, y, width, h, juce::Justification::centred, true);
        }

        y += h;
        rest -= h;
    };

    const auto small = Fonts::regular (13.0f);
    row (titleRow, info.productName, Palette::strong, Fonts::medium (18.0f).withExtraKerningFactor (0.14f));
    row (versionRow, "Version " + info.version, Palette::text, small);

    // The blank row keeps the space in which resized() places the web link.
    if (info.url.isNotEmpty())
        row (linkRow, {}, Palette::text, small);

    row (creditsGap, {}, Palette::text, small);

    if (info.creditsHeading.isNotEmpty() && ! info.credits.isEmpty())
        row (creditRow, info.creditsHeading, Palette::text, small);

    for (const auto& credit : info.credits)
        row (creditRow, credit, Palette::muted, small);

    const auto hint = juce::jmin (getHeight(), hintBand);
    g.setColour (Palette::muted.withMultipliedAlpha (0.7f));
    g.setFont (Fonts::regular (10.0f).withExtraKerningFactor (0.08f));
    g.drawText ("click anywhere to close", 0, getHeight() - hint, width, hint, juce::Justification::centred, true);
}

bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        setVisible (false);
        return true;
    }
    // Tab with the command key held is not taken here, nor is Escape with any modifier; returning
    // false lets the parents have them.
    if (key.getKeyCode() == juce::KeyPress::tabKey && ! key.getModifiers().isCommandDown())
        return moveFocus (! key.getModifiers().isShiftDown());

    return false;
}

// Tab goes round the page's links while it is open, starting from the page itself.
bool AboutPanel::moveFocus (bool forward)
{
    const auto controls = createKeyboardFocusTraverser()->getAllComponents (this);
    if (controls.empty())
        return false;
    const auto count = (int) controls.size();
    const auto at = (int) (std::find (controls.begin(), controls.end(), getCurrentlyFocusedComponent()) - controls.begin());
    // When the focus is on none of the controls, as when the page itself has it, at equals count:
    // forward starts at the first and backward at the last. Otherwise the step wraps round, and
    // adding count keeps the index from going negative: with 2 controls, back from 0 gives (-1 +
    // 2) % 2 = 1.
    const auto next = at == count ? (forward ? 0 : count - 1) : ((at + (forward ? 1 : -1)) % count + count) % count;
    controls[(size_t) next]->grabKeyboardFocus();
    return true;
}

void AboutPanel::resized()
{
    const auto width = getWidth();
    const auto top = getBlockTop();

    const auto artHeight = logo.artBounds.getHeight();
    // The width follows the artwork's proportions: art of 200 by 100 becomes 128 by 64. Art
    // without height gets no width, which avoids dividing by zero.
    const auto logoWidth = artHeight > 0.0f ? juce::roundToInt (logo.artBounds.getWidth() / artHeight * (float) logoHeight) : 0;
    logo.setBounds ((width - logoWidth) / 2, top, logoWidth, logoHeight);

    const auto small = Fonts::regular (13.0f);
    const auto linkWidth = juce::roundToInt (Fonts::stringWidth (small, webLink.getDisplayText())) + 2;
    // This is 138 below the block's top, where paint() leaves its blank row after the version.
    webLink.setBounds ((width - linkWidth) / 2, top + logoBand + titleRow + versionRow, linkWidth, linkRow);

    if (licensesView != nullptr)
    {
        const auto licensesWidth = juce::roundToInt (Fonts::stringWidth (small, licensesLink.text)) + 12;
        // The link takes the last 20 of the block, and the other 10 of licensesArea stay as the
        // gap above it.
        licensesLink.setBounds ((width - licensesWidth) / 2, top + getBlockHeight() - linkRow, licensesWidth, linkRow);
        licensesView->setBounds (getLocalBounds());
    }
}
} // namespace vantel
