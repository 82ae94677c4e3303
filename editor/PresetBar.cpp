/*
 * Shows the current preset as a row of two step arrows, a name box that opens the preset browser,
 * and a mix lock button. Clicks go to the preset manager in `processor.presets`, and the results
 * that can fail come back through `report`, which shows the error text in a dialog. The display
 * flows the other way: `update` reads the manager again, called by its change messages and by a
 * timer that runs while the bar is showing. Saving, renaming and deleting first ask through a
 * dialog that returns at once, so the rest of the work sits in callbacks that check the bar still
 * exists.
 */
#include "editor/PresetBar.h"

#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "presets/Quoted.h"
#include "processor/VelmoraProcessor.h"

namespace
{
const juce::String dialogTitle = "Velmora Presets";

juce::Font nameFont() { return vantel::Fonts::regular (12.5f); }

// The browser's box: below the bar, wider than it when the panel has room, down to the panel's foot.
constexpr int browserWidth = 440;
// Kept free at the left, right and foot of the parent.
constexpr int browserMargin = 10;
} // namespace

// A chevron pointing left or right.
class PresetBar::Arrow : public juce::Button
{
public:
    // The text given to the base class names the button but is not painted; `paintButton` draws
    // only the chevron.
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
        // Half the chevron's height. In a bar 20 pixels high it is 3.2, so the stroke spans 6.4
        // pixels vertically and 3.2 horizontally about the centre.
        const auto s = 0.16f * bounds.getHeight();
        // Mirrors the x offsets, so one path serves both arrows.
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

    // What the box paints, written by `PresetBar::update`. It is separate from the button's own
    // text, which stays "Presets".
    juce::String text;
    // True while no preset is named; the text is then drawn muted.
    bool placeholder = true;

    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (highlighted ? vantel::Palette::surface.brighter (0.2f) : vantel::Palette::surface);
        g.fillRoundedRectangle (bounds, 3.0f);

        const auto h = bounds.getHeight();
        // A square at the right end, shrunk on each side: with h = 25 it loses 9.5 pixels per side
        // and leaves 6 by 6, in which the triangle is 3.6 high.
        const auto arrow = juce::Rectangle<float> (bounds.getRight() - h, 0.0f, h, h).reduced (0.38f * h);
        juce::Path triangle;
        triangle.addTriangle (arrow.getX(), arrow.getY() + 0.25f * arrow.getHeight(), arrow.getRight(),
                              arrow.getY() + 0.25f * arrow.getHeight(), arrow.getCentreX(), arrow.getY() + 0.85f * arrow.getHeight());
        g.setColour (vantel::Palette::muted);
        g.fillPath (triangle);

        g.setColour (placeholder ? vantel::Palette::muted : vantel::Palette::strong);
        g.setFont (nameFont());
        // The right trim equals the triangle's square, so a long name ends in an ellipsis before
        // reaching it.
        g.drawText (text, getLocalBounds().withTrimmedLeft (10).withTrimmedRight ((int) h), juce::Justification::centred, true);
    }
};

PresetBar::PresetBar (VelmoraProcessor& p)
    : processor (p),
      previousButton (std::make_unique<Arrow> (false)),
      nextButton (std::make_unique<Arrow> (true)),
      nameButton (std::make_unique<NameBox>())
{
    previousButton->setComponentID ("previousButton");
    nextButton->setComponentID ("nextButton");
    nameButton->setComponentID ("nameButton");
    mixLockButton.setComponentID ("mixLockButton");

    previousButton->onClick = [this] { report (processor.presets.step (-1)); };
    nextButton->onClick = [this] { report (processor.presets.step (1)); };
    nameButton->onClick = [this] { toggleBrowser(); };

    // The button flips its own state before `onClick` runs, so the handler below reads the new
    // state and passes it on.
    mixLockButton.setClickingTogglesState (true);
    mixLockButton.setColour (juce::TextButton::textColourOffId, vantel::Palette::muted);
    mixLockButton.setColour (juce::TextButton::textColourOnId, vantel::Palette::active);
    mixLockButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    mixLockButton.onClick = [this] { processor.presets.setMixLocked (mixLockButton.getToggleState()); };

    // The list's type is spelled out because the pointers are of different classes.
    for (auto* child : std::initializer_list<juce::Component*> { previousButton.get(), nameButton.get(), nextButton.get(), &mixLockButton })
        addAndMakeVisible (child);

    installDialogs();
    processor.presets.addChangeListener (this);
    // Fills in the name and the lock now, without waiting for a first change message or timer
    // tick.
    update();
}

PresetBar::~PresetBar()
{
    // The browser is normally a child of the bar's parent, yet owned here, so it is taken down
    // while the bar is still whole.
    closeBrowser();
    processor.presets.watchFolder (false);
    // The processor keeps a plain pointer to its listeners, which would dangle once the bar is
    // gone.
    processor.presets.removeChangeListener (this);
}

void PresetBar::installDialogs()
{
    // `answer` runs only on Save; cancelling drops the request silently.
    askForName = [this] (const juce::String& title, const juce::String& message, const juce::String& initialName,
                         std::function<void (const juce::String&)> answer)
    {
        auto window = makeDialog (title, message, juce::MessageBoxIconType::NoIcon);
        window->addTextEditor ("name", initialName);
        window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // Taken before the window is moved into `dialog`. Only ownership moves, so the pointer
        // stays good after `openDialog`.
        auto* field = window->getTextEditor ("name");
        openDialog (std::move (window), [answer] (int result, juce::AlertWindow& finished)
                    {
                        if (result == 1)
                            answer (finished.getTextEditorContents ("name"));
                    });
        // Typing goes into the name at once, and Return reaches the Save button.
        field->grabKeyboardFocus();
        field->selectAll();
    };
    // Unlike the name question, this one also answers when cancelled, with false.
    askToConfirm = [this] (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                           std::function<void (bool)> answer)
    {
        auto window = makeDialog (title, message, juce::MessageBoxIconType::QuestionIcon);
        window->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        openDialog (std::move (window), [answer] (int result, juce::AlertWindow&) { answer (result == 1); });
    };
    tell = [this] (const juce::String& message)
    {
        auto window = makeDialog (dialogTitle, message, juce::MessageBoxIconType::WarningIcon);
        window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        openDialog (std::move (window), [] (int, juce::AlertWindow&) {});
    };
}

std::unique_ptr<juce::AlertWindow> PresetBar::makeDialog (const juce::String& title, const juce::String& message,
                                                          juce::MessageBoxIconType icon)
{
    auto window = std::make_unique<juce::AlertWindow> (title, message, icon, this);
    // The bar's look, set before buttons and fields take their sizes from it.
    window->setLookAndFeel (&getLookAndFeel());
    return window;
}

void PresetBar::openDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (int, juce::AlertWindow&)> done)
{
    // The bar owns its dialog, so none outlives the look it draws with.
    dialog = std::move (window);
    // Kept as a plain pointer to recognise this window later; the callback compares it and does
    // not dereference it.
    auto* shown = dialog.get();
    juce::Component::SafePointer<PresetBar> safeThis (this);
    shown->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, shown, done] (int result)
                            {
                                // The result arrives after the click, by which time the bar may be
                                // deleted or another dialog may have taken this one's place. The
                                // closing `false` below leaves deletion to `dialog`; JUCE must not
                                // delete the window as well.
                                if (safeThis == nullptr || safeThis->dialog.get() != shown)
                                    return;
                                // Kept until done returns; done may open the next dialog.
                                const auto finished = std::move (safeThis->dialog);
                                // Saving under a taken name relies on this: the answer puts the
                                // "Replace" question into the emptied `dialog` while the name
                                // window is still alive.
                                done (result, *finished);
                            }),
                            false);
}

void PresetBar::resized()
{
    // Pieces are cut from the outside in and the name gets what is left. A bar of 400 by 25 with a
    // lock text 50 wide gives the lock 68, then a gap of 8, two arrows of 25 with gaps of 3, and
    // 268 for the name.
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

// The text as painted, so it includes the " *" of a changed preset or reads "No Preset".
juce::String PresetBar::displayedName() const
{
    return nameButton->text;
}

void PresetBar::visibilityChanged()
{
    // `isShowing` depends on the bar's own visibility as well as its ancestors', so both events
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
    update();
}

void PresetBar::timerCallback()
{
    // An idle tick costs one comparison; `update` stores the count, so the same change is not
    // handled twice.
    if (const auto count = processor.presets.parameterChangeCount(); count != seenChanges)
        update();
}

void PresetBar::update()
{
    const auto& presets = processor.presets;
    // Read before the name and the changed flag: a parameter change arriving in between leaves the
    // stored count behind, and the next tick updates again.
    seenChanges = presets.parameterChangeCount();
    const auto name = presets.currentName();
    nameButton->placeholder = name.isEmpty();
    // A preset "Glass" shows as "Glass *" once changed; without a name there is no star.
    const auto text = name.isEmpty() ? juce::String ("No Preset") : presets.isChanged() ? name + " *" : name;
    // Automation can move the count on every tick while the text stays the same, and then nothing
    // is repainted.
    if (text != nameButton->text)
    {
        nameButton->text = text;
        nameButton->repaint();
    }
    // Without a notification, since `onClick` would send the state straight back to the manager.
    mixLockButton.setToggleState (presets.isMixLocked(), juce::dontSendNotification);
}

void PresetBar::toggleBrowser()
{
    // Read before `closeBrowser` destroys the browser. One that `onClose` has already hidden
    // counts as closed.
    const auto open = presetBrowser != nullptr && presetBrowser->isVisible();
    closeBrowser();
    if (open)
        return;
    // Placed in the parent so that it can reach beyond the bar's own bounds.
    auto* parent = getParentComponent() != nullptr ? getParentComponent() : this;
    juce::Component::SafePointer<PresetBar> safeThis (this);
    presetBrowser = std::make_unique<PresetBrowser> (
        processor.presets,
        [safeThis] (PresetBrowser::Action action) { if (safeThis != nullptr) safeThis->perform (action); },
        [safeThis] (const juce::Result& result) { if (safeThis != nullptr) safeThis->report (result); });
    presetBrowser->onClose = [safeThis]
    {
        // Closed from within the browser's own handlers: deleted once they have returned.
        juce::MessageManager::callAsync ([safeThis] { if (safeThis != nullptr) safeThis->closeBrowser(); });
        // Hidden at once, so the user sees it close although the object lives until the queued
        // call runs.
        if (safeThis != nullptr && safeThis->presetBrowser != nullptr)
            safeThis->presetBrowser->setVisible (false);
    };
    presetBrowser->setBounds (parent->getLocalBounds());
    // The name box's bounds are in the bar's coordinates, the browser's in the parent's.
    const auto name = parent->getLocalArea (this, nameButton->getBounds());
    const auto width = juce::jmin (browserWidth, parent->getWidth() - 2 * browserMargin);
    // Centred under the name, then held inside the margins. In a parent 730 wide the box is 440
    // and x lies between 10 and 280: a name centred at 365 gives 145, one centred at 600 would
    // give 380 and is held at 280.
    const auto x = juce::jlimit (browserMargin, juce::jmax (browserMargin, parent->getWidth() - browserMargin - width), name.getCentreX() - width / 2);
    presetBrowser->setBoxBounds ({ x, name.getBottom() + 4, width, juce::jmax (0, parent->getHeight() - browserMargin - name.getBottom() - 4) });
    parent->addAndMakeVisible (*presetBrowser);
    // Comes last because a component can take keyboard focus only once it is showing.
    presetBrowser->focusSearch();
}

void PresetBar::closeBrowser()
{
    // Does nothing when there is no browser; otherwise deleting it also removes it from its
    // parent.
    presetBrowser.reset();
}

void PresetBar::perform (PresetBrowser::Action action)
{
    auto& presets = processor.presets;
    switch (action)
    {
        case PresetBrowser::Action::saveAs: return saveAs();
        case PresetBrowser::Action::rename: return renameCurrent();
        case PresetBrowser::Action::remove: return deleteCurrent();
        case PresetBrowser::Action::reset: return presets.resetToDefaults();
        case PresetBrowser::Action::lockMix: return presets.setMixLocked (! presets.isMixLocked());
    }
}

void PresetBar::report (const juce::Result& result)
{
    // Success is silent.
    if (result.failed() && tell)
        tell (result.getErrorMessage());
}

void PresetBar::saveAs()
{
    const auto current = processor.presets.currentName();
    // A factory preset's name is not suggested; the field then starts empty.
    const auto suggestion = processor.presets.currentIsUserPreset() ? current : juce::String();
    juce::Component::SafePointer<PresetBar> safeThis (this);
    askForName (dialogTitle, "Save the current sound as a preset named:", suggestion, [safeThis] (const juce::String& name)
                {
                    // A blank name is refused by the library, which says why.
                    if (safeThis != nullptr)
                        safeThis->saveAs (name.trim());
                });
}

void PresetBar::saveAs (const juce::String& name)
{
    // The first attempt does not replace anything. If the name is taken, the error text becomes
    // the question, and a yes repeats the call with `true`; other outcomes go straight to
    // `report`.
    auto outcome = velmora::PresetLibrary::Outcome::done;
    const auto result = processor.presets.saveAs (name, false, &outcome);
    if (outcome != velmora::PresetLibrary::Outcome::exists)
        return report (result);

    juce::Component::SafePointer<PresetBar> safeThis (this);
    askToConfirm (dialogTitle, result.getErrorMessage(), "Replace", [safeThis, name] (bool replace)
                  {
                      if (safeThis != nullptr && replace)
                          safeThis->report (safeThis->processor.presets.saveAs (name, true));
                  });
}

void PresetBar::renameCurrent()
{
    // Name and category are copied now, so the answer applies to the preset named in the dialog
    // even if another has been loaded meanwhile.
    const auto current = processor.presets.currentName();
    const auto category = processor.presets.currentCategory();
    if (! processor.presets.currentIsUserPreset())
        return report (juce::Result::fail ("Only your own presets can be renamed; factory presets stay as they are."));
    juce::Component::SafePointer<PresetBar> safeThis (this);
    askForName (dialogTitle, "Rename the preset " + velmora::quoted (current) + " to:", current, [safeThis, current, category] (const juce::String& name)
                {
                    // Compared after trimming, so "Glass " for "Glass" leaves the file alone.
                    if (safeThis != nullptr && name.trim() != current)
                        safeThis->report (safeThis->processor.presets.rename (current, name.trim(), category));
                });
}

void PresetBar::deleteCurrent()
{
    const auto current = processor.presets.currentName();
    const auto category = processor.presets.currentCategory();
    // Checked before asking, so nobody confirms a deletion that would then be refused.
    if (! processor.presets.currentIsUserPreset())
        return report (juce::Result::fail ("Only your own presets can be deleted; factory presets stay as they are."));
    juce::Component::SafePointer<PresetBar> safeThis (this);
    askToConfirm (dialogTitle, "Delete the preset " + velmora::quoted (current) + "? Its file is removed from the preset folder.", "Delete",
                  [safeThis, current, category] (bool confirmed)
                  {
                      if (safeThis != nullptr && confirmed)
                          safeThis->report (safeThis->processor.presets.remove (current, category));
                  });
}
