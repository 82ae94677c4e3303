/*
 * Builds a page from a painted title, a read-only text box and a link below it. The link and the
 * Escape key both end in close(), which hides the page and then tells the owner. The constructor
 * leaves the page hidden and the box empty, keeping the notices in a member for the owner to pass
 * on.
 */
#include "kit/LicensesView.h"

#include "kit/Fonts.h"
#include "kit/Palette.h"

namespace vantel
{
LicensesView::LicensesView (juce::String licensesText) : text (std::move (licensesText))
{
    setWantsKeyboardFocus (true);

    editor.setComponentID ("licensesText");
    editor.setMultiLine (true, true);
    editor.setReadOnly (true);
    editor.setCaretVisible (false);
    editor.setScrollbarsShown (true);
    editor.setScrollBarThickness (8);
    editor.setPopupMenuEnabled (false);
    editor.setFont (Fonts::regular (12.0f));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::textColourId, Palette::text);

    // The editor keeps its viewport private; it is the editor's only viewport child.
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Palette::muted);

    backLink.setComponentID ("licensesBack");
    backLink.onClick = [this] { close(); };

    addAndMakeVisible (editor);
    addAndMakeVisible (backLink);
    setVisible (false);
}

LicensesView::~LicensesView() = default;

void LicensesView::close()
{
    // Hiding comes first, so the owner's handler already finds the page invisible.
    setVisible (false);

    if (onBack)
        onBack();
}

void LicensesView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    g.setColour (Palette::strong);
    g.setFont (Fonts::medium (14.5f).withExtraKerningFactor (0.16f));
    g.drawText ("LICENSES", 0, 0, getWidth(), juce::jmin (getHeight(), 56), juce::Justification::centred, true);
}

bool LicensesView::keyPressed (const juce::KeyPress& key)
{
    // Escape closes the page when pressed alone; with the command key held it falls through to the
    // last return, which consumes it without closing.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        close();
        return true;
    }

    // Swallow command shortcuts so the host does not act on them while the text has focus.
    return key.getModifiers().isCommandDown();
}

void LicensesView::resized()
{
    const auto header = juce::jmin (getHeight(), 56);
    const auto rest = getHeight() - header;
    // Header first, then footer, and the box gets what is left. A height of 600 gives 56, 48 and
    // 496; a height of 80 gives 56, 24 and 0, so no part goes negative.
    const auto footer = juce::jmin (rest, 48);
    const auto boxHeight = rest - footer;

    const auto linkWidth = juce::roundToInt (Fonts::stringWidth (Fonts::regular (13.0f), backLink.text)) + 12;
    backLink.setBounds ((getWidth() - linkWidth) / 2, header + boxHeight + (footer - 22) / 2, linkWidth, 22);

    // Leaves 20 pixels on both sides up to a page width of 640, then stays at 600: a page 1000
    // wide puts the box at x = 200.
    const auto editorWidth = juce::jmin (getWidth(), 640) - 40;
    editor.setBounds ((getWidth() - editorWidth) / 2, header, editorWidth, boxHeight);
}
} // namespace vantel
