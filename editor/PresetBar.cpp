/*
 * Shows the current preset's name between two step arrows, with a mix lock beside them, and opens
 * the preset browser over the parent component. Clicks go to presetActions, whose questions and
 * messages come back through the dialogs. The display is refreshed by update() alone, which runs
 * on the manager's change messages and, while the bar is showing, from a timer that compares
 * change counts. The processor is held by reference and must outlive the bar.
 */
#include "editor/PresetBar.h"

#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "processor/VelmoraProcessor.h"

namespace
{
juce::Font nameFont() { return vantel::Fonts::regular (12.5f); }

// The browser's box: below the bar, wider than it when the panel has room, down to the panel's foot.
constexpr int browserWidth = 440;
// Kept free between the box and the parent's left, right and bottom edges.
constexpr int browserMargin = 10;
} // namespace

// A chevron pointing left or right.
class PresetBar::Arrow : public juce::Button
{
public:
    explicit Arrow (bool pointsRight) : juce::Button (pointsRight ? "Next Preset" : "Previous Preset"), right (pointsRight)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (down ? vantel::Palette::surface.brighter (0.35f)
                          : highlighted ? vantel::Palette::surface.brighter (0.2f) : vantel::Palette::surface);
        g.fillRoundedRectangle (bounds, 3.0f);

        const auto c = bounds.getCentre();
        // Half the chevron's height. A 20 px button gives s = 3.2, so the stroke spans 6.4 px
        // vertically and 3.2 px across; direction mirrors only the x offsets, which puts the tip
        // on the right or the left.
        const auto s = 0.16f * bounds.getHeight();
        const auto direction = right ? 1.0f : -1.0f;
        juce::Path chevron;
        chevron.startNewSubPath (c.x - 0.5f * s * direction, c.y - s);
        chevron.lineTo (c.x + 0.5f * s * direction, c.y);
        chevron.lineTo (c.x - 0.5f * s * direction, c.y + s);
        g.setColour (highlighted ? vantel::Palette::strong : vantel::Palette::text);
        g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

private:
    bool right;
};

// The current preset's name in a box with the browser's arrow.
class PresetBar::NameBox : public juce::Button
{
public:
    NameBox() : juce::Button ("Presets") { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

    juce::String text;
    // Draws the text muted; update() sets it while no preset has a name to show.
    bool placeholder = true;

    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (highlighted ? vantel::Palette::surface.brighter (0.2f) : vantel::Palette::surface);
        g.fillRoundedRectangle (bounds, 3.0f);

        const auto h = bounds.getHeight();
        // A square at the right edge, shrunk by 0.38 h on each side: 20 px of height leaves 4.8 px
        // for the triangle.
        const auto arrow = juce::Rectangle<float> (bounds.getRight() - h, 0.0f, h, h).reduced (0.38f * h);
        juce::Path triangle;
        triangle.addTriangle (arrow.getX(), arrow.getY() + 0.25f * arrow.getHeight(), arrow.getRight(),
                              arrow.getY() + 0.25f * arrow.getHeight(), arrow.getCentreX(), arrow.getY() + 0.85f * arrow.getHeight());
        g.setColour (vantel::Palette::muted);
        g.fillPath (triangle);

        g.setColour (placeholder ? vantel::Palette::muted : vantel::Palette::strong);
        g.setFont (nameFont());
        // The right trim keeps the name clear of the arrow's square; a name too long for the rest
        // ends in an ellipsis.
        g.drawText (text, getLocalBounds().withTrimmedLeft (10).withTrimmedRight ((int) h), juce::Justification::centred, true);
    }
};

PresetBar::PresetBar (VelmoraProcessor& p)
    : processor (p),
      presetActions (p.presets),
      previousButton (std::make_unique<Arrow> (false)),
      nextButton (std::make_unique<Arrow> (true)),
      nameButton (std::make_unique<NameBox>())
{
    previousButton->setComponentID ("previousButton");
    nextButton->setComponentID ("nextButton");
    nameButton->setComponentID ("nameButton");
    mixLockButton.setComponentID ("mixLockButton");

    previousButton->onClick = [this] { presetActions.step (-1); };
    nextButton->onClick = [this] { presetActions.step (1); };
    nameButton->onClick = [this] { toggleBrowser(); };

    // The button flips its own state before onClick runs, so the handler reads the new state and
    // passes it on, with no toggling of its own.
    mixLockButton.setClickingTogglesState (true);
    mixLockButton.setColour (juce::TextButton::textColourOffId, vantel::Palette::muted);
    mixLockButton.setColour (juce::TextButton::textColourOnId, vantel::Palette::active);
    mixLockButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    mixLockButton.onClick = [this] { presetActions.setMixLocked (mixLockButton.getToggleState()); };

    for (auto* child : std::initializer_list<juce::Component*> { previousButton.get(), nameButton.get(), nextButton.get(), &mixLockButton })
        addAndMakeVisible (child);

    presetActions.askForName = [this] (const juce::String& title, const juce::String& message, const juce::String& initialName,
                                       std::function<void (const juce::String&)> answer)
    { dialogs.askForName (title, message, initialName, std::move (answer)); };
    presetActions.askToConfirm = [this] (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                                         std::function<void (bool)> answer)
    { dialogs.askToConfirm (title, message, confirmText, std::move (answer)); };
    presetActions.tell = [this] (const juce::String& message) { dialogs.tell (PresetActions::dialogTitle, message); };
    processor.presets.addChangeListener (this);
    // Fills in the name and the lock at once, since no change message has come yet.
    update();
}

PresetBar::~PresetBar()
{
    // The browser refers to presetActions and the presets, so it goes first. The watch and the
    // listener are then ended because the processor lives on without this bar.
    closeBrowser();
    processor.presets.watchFolder (false);
    processor.presets.removeChangeListener (this);
}

void PresetBar::resized()
{
    // Fixed parts are cut off the edges and the name box takes what is left. At 300 by 22 with a
    // 60 px lock, the lock starts at 240, the arrows sit at 0 to 22 and 210 to 232, and the name
    // runs from 25 to 207.
    auto area = getLocalBounds();
    const auto h = area.getHeight();
    const auto lockWidth = juce::roundToInt (vantel::Fonts::glyphWidth (vantel::Fonts::regular (11.0f).withExtraKerningFactor (0.12f),
                                                                        mixLockButton.getButtonText())) + 18;
    mixLockButton.setBounds (area.removeFromRight (lockWidth));
    area.removeFromRight (8);
    previousButton->setBounds (area.removeFromLeft (h));
    area.removeFromLeft (3);
    nextButton->setBounds (area.removeFromRight (h));
    area.removeFromRight (3);
    nameButton->setBounds (area);
}

juce::String PresetBar::displayedName() const
{
    return nameButton->text;
}

void PresetBar::visibilityChanged()
{
    // isShowing() depends on the bar's own visibility as well as on its parents, so both callbacks
    // lead to the same check.
    parentHierarchyChanged();
}

// Polled only while on screen: a host's automation marks the name within a
// few frames, and the folder's presets are kept read for the browser.
void PresetBar::parentHierarchyChanged()
{
    processor.presets.watchFolder (isShowing());
    if (isShowing())
        startTimerHz (15);
    else
        stopTimer();
}

void PresetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // JUCE may merge several change messages into one, so update() reads the whole state afresh.
    update();
}

void PresetBar::timerCallback()
{
    // update() stores the count it saw, so ticks without a new parameter change cost only this
    // comparison.
    if (const auto count = processor.presets.parameterChangeCount(); count != seenChanges)
        update();
}

void PresetBar::update()
{
    const auto& presets = processor.presets;
    // Read before the name and the changed mark: a change that arrives in between leaves the
    // counts unequal, and the next tick updates again.
    seenChanges = presets.parameterChangeCount();
    const auto name = presets.currentName();
    nameButton->placeholder = name.isEmpty();
    // An edited "Pad" shows as "Pad *"; without a name the mark is left out, edited or not.
    const auto text = name.isEmpty() ? juce::String ("No Preset") : presets.isChanged() ? name + " *" : name;
    if (text != nameButton->text)
    {
        nameButton->text = text;
        nameButton->repaint();
    }
    // No notification, or showing the lock's state would run onClick and set the lock again.
    mixLockButton.setToggleState (presets.isMixLocked(), juce::dontSendNotification);
}

void PresetBar::toggleBrowser()
{
    // Read before closeBrowser() deletes the browser. One that onClose has hidden but that is not
    // yet deleted counts as closed, so a click then opens a new one.
    const auto open = presetBrowser != nullptr && presetBrowser->isVisible();
    closeBrowser();
    if (open)
        return;
    // The browser is a child of the bar's parent, because a child is clipped to its parent's
    // bounds and the box reaches far below the bar.
    auto* parent = getParentComponent() != nullptr ? getParentComponent() : this;
    juce::Component::SafePointer<PresetBar> safeThis (this);
    presetBrowser = std::make_unique<PresetBrowser> (processor.presets, presetActions);
    presetBrowser->onClose = [safeThis]
    {
        // Closed from within the browser's own handlers: deleted once they have returned.
        juce::MessageManager::callAsync ([safeThis] { if (safeThis != nullptr) safeThis->closeBrowser(); });
        // Hidden at once, so the user sees it go before the queued deletion runs. The safe pointer
        // covers a bar deleted in the meantime.
        if (safeThis != nullptr && safeThis->presetBrowser != nullptr)
            safeThis->presetBrowser->setVisible (false);
    };
    presetBrowser->setBounds (parent->getLocalBounds());
    const auto name = parent->getLocalArea (this, nameButton->getBounds());
    const auto width = juce::jmin (browserWidth, parent->getWidth() - 2 * browserMargin);
    // Centred under the name but kept inside the margins. In a 730 px parent the box is 440 wide
    // and x may run from 10 to 280: a name centred at 365 gives 145, one centred at 200 would give
    // -20 and is held at 10.
    const auto x = juce::jlimit (browserMargin, juce::jmax (browserMargin, parent->getWidth() - browserMargin - width), name.getCentreX() - width / 2);
    // With the name's bottom at 46 in a parent 547 high, the box starts at 50 and is 487 high. A
    // bar close to the foot gets height 0, not a negative one.
    presetBrowser->setBoxBounds ({ x, name.getBottom() + 4, width, juce::jmax (0, parent->getHeight() - browserMargin - name.getBottom() - 4) });
    parent->addAndMakeVisible (*presetBrowser);
    // Comes last, since a JUCE component can take the keyboard only once it is showing.
    presetBrowser->focusSearch();
}

void PresetBar::closeBrowser()
{
    // Deleting the component also takes it out of its parent; with no browser open this does
    // nothing.
    presetBrowser.reset();
}
