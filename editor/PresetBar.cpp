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

// Tall enough for the kit's 13-pixel menu font, as the factory entries' names use.
constexpr int menuItemHeight = 22;

// A factory preset in the menu: its name, and its purpose on a second line.
class FactoryItem : public juce::PopupMenu::CustomComponent
{
public:
    FactoryItem (juce::String presetName, juce::String presetPurpose, bool isCurrent)
        : juce::PopupMenu::CustomComponent (true), name (std::move (presetName)), purpose (std::move (presetPurpose)), ticked (isCurrent)
    {
    }

    static constexpr int purposeWidth = 380;

    void getIdealSize (int& idealWidth, int& idealHeight) override
    {
        const auto purposeText = juce::jmin ((float) purposeWidth, vantel::Fonts::glyphWidth (purposeFont(), purpose));
        idealWidth = 28 + juce::roundToInt (juce::jmax (vantel::Fonts::glyphWidth (titleFont(), name), purposeText)) + 16;
        idealHeight = 36;
    }

    void paint (juce::Graphics& g) override
    {
        if (isItemHighlighted())
            g.fillAll (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        auto area = getLocalBounds().withTrimmedLeft (28).withTrimmedRight (16);
        g.setColour (isItemHighlighted() ? vantel::Palette::strong : vantel::Palette::text);
        // The tick the user section's items get, where a one-line item of the menu draws it.
        if (ticked)
        {
            const auto tick = getLookAndFeel().getTickShape (1.0f);
            const auto tickArea = juce::Rectangle<float> (9.0f, 1.0f, 9.0f, (float) menuItemHeight - 2.0f)
                                      .withCentre ({ 13.5f, 12.5f });
            g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
        }
        g.setFont (titleFont());
        g.drawText (name, area.removeFromTop (21).withTrimmedTop (4), juce::Justification::centredLeft, true);
        g.setColour (vantel::Palette::muted);
        g.setFont (purposeFont());
        g.drawText (purpose, area.withTrimmedBottom (3), juce::Justification::centredLeft, true);
    }

private:
    static juce::Font titleFont() { return vantel::Fonts::regular (13.0f); }
    static juce::Font purposeFont() { return vantel::Fonts::regular (11.0f); }

    juce::String name, purpose;
    bool ticked;
};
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

// The current preset's name in a box with the menu's arrow.
class PresetBar::NameBox : public juce::Button
{
public:
    NameBox() : juce::Button ("Presets") { setMouseCursor (juce::MouseCursor::PointingHandCursor); }

    juce::String text;
    bool placeholder = true;

    void paintButton (juce::Graphics& g, bool highlighted, bool) override
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (highlighted ? vantel::Palette::surface.brighter (0.2f) : vantel::Palette::surface);
        g.fillRoundedRectangle (bounds, 3.0f);

        const auto h = bounds.getHeight();
        const auto arrow = juce::Rectangle<float> (bounds.getRight() - h, 0.0f, h, h).reduced (0.38f * h);
        juce::Path triangle;
        triangle.addTriangle (arrow.getX(), arrow.getY() + 0.25f * arrow.getHeight(), arrow.getRight(),
                              arrow.getY() + 0.25f * arrow.getHeight(), arrow.getCentreX(), arrow.getY() + 0.85f * arrow.getHeight());
        g.setColour (vantel::Palette::muted);
        g.fillPath (triangle);

        g.setColour (placeholder ? vantel::Palette::muted : vantel::Palette::strong);
        g.setFont (nameFont());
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
    nameButton->onClick = [this] { showMenu(); };

    mixLockButton.setClickingTogglesState (true);
    mixLockButton.setColour (juce::TextButton::textColourOffId, vantel::Palette::muted);
    mixLockButton.setColour (juce::TextButton::textColourOnId, vantel::Palette::active);
    mixLockButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    mixLockButton.onClick = [this] { processor.presets.setMixLocked (mixLockButton.getToggleState()); };

    for (auto* child : std::initializer_list<juce::Component*> { previousButton.get(), nameButton.get(), nextButton.get(), &mixLockButton })
        addAndMakeVisible (child);

    installDialogs();
    processor.presets.addChangeListener (this);
    update();
}

PresetBar::~PresetBar()
{
    processor.presets.removeChangeListener (this);
}

void PresetBar::installDialogs()
{
    askForName = [this] (const juce::String& title, const juce::String& message, const juce::String& initialName,
                         std::function<void (const juce::String&)> answer)
    {
        auto window = makeDialog (title, message, juce::MessageBoxIconType::NoIcon);
        window->addTextEditor ("name", initialName);
        window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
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
    auto* shown = dialog.get();
    juce::Component::SafePointer<PresetBar> safeThis (this);
    shown->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, shown, done] (int result)
                            {
                                if (safeThis == nullptr || safeThis->dialog.get() != shown)
                                    return;
                                // Kept until done returns; done may open the next dialog.
                                const auto finished = std::move (safeThis->dialog);
                                done (result, *finished);
                            }),
                            false);
}

void PresetBar::resized()
{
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
    parentHierarchyChanged();
}

// Polled only while on screen: a host's automation marks the name within a few frames.
void PresetBar::parentHierarchyChanged()
{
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
    if (const auto count = processor.presets.parameterChangeCount(); count != seenChanges)
        update();
}

void PresetBar::update()
{
    const auto& presets = processor.presets;
    seenChanges = presets.parameterChangeCount();
    const auto name = presets.currentName();
    nameButton->placeholder = name.isEmpty();
    const auto text = name.isEmpty() ? juce::String ("No Preset") : presets.isChanged() ? name + " *" : name;
    if (text != nameButton->text)
    {
        nameButton->text = text;
        nameButton->repaint();
    }
    mixLockButton.setToggleState (presets.isMixLocked(), juce::dontSendNotification);
}

bool PresetBar::currentIsUserPreset() const
{
    const auto name = processor.presets.currentName();
    if (name.isEmpty())
        return false;
    for (const auto& entry : processor.presets.entries())
        if (! entry.factory && entry.name.equalsIgnoreCase (name))
            return true;
    return false;
}

juce::PopupMenu PresetBar::makeMenu()
{
    auto& presets = processor.presets;
    const auto& entries = presets.refresh();
    const auto current = presets.currentName();

    juce::PopupMenu menu;
    // The kit's look also where the menu opens in a window of its own.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader ("FACTORY");
    bool userHeader = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto id = firstPresetItem + (int) i;
        const auto isCurrent = entry.name.equalsIgnoreCase (current);
        if (entry.factory)
        {
            juce::PopupMenu::Item item;
            item.itemID = id;
            item.text = entry.name;
            item.isTicked = isCurrent;
            item.customComponent = new FactoryItem (entry.name, entry.purpose, isCurrent);
            menu.addItem (std::move (item));
            continue;
        }
        if (! userHeader)
        {
            menu.addSectionHeader ("USER");
            userHeader = true;
        }
        // A preset that cannot be loaded stays visible, greyed out, with the reason.
        if (entry.problem.isNotEmpty())
            menu.addItem (id, entry.name + juce::String::fromUTF8 ("  \xe2\x80\x94  ") + entry.problem, false, false);
        else
            menu.addItem (id, entry.name, true, isCurrent);
    }
    if (! userHeader)
    {
        menu.addSectionHeader ("USER");
        menu.addItem (-1, "Your saved presets appear here", false, false);
    }

    menu.addSeparator();
    menu.addItem (saveAsItem, juce::String::fromUTF8 ("Save As\xe2\x80\xa6"));
    const auto user = currentIsUserPreset();
    menu.addItem (renameItem, juce::String::fromUTF8 ("Rename\xe2\x80\xa6"), user);
    menu.addItem (deleteItem, "Delete", user);
    menu.addItem (resetItem, "Reset to Defaults");
    menu.addSeparator();
    menu.addItem (mixLockItem, "Lock Mix While Browsing", true, presets.isMixLocked());
    return menu;
}

void PresetBar::showMenu (juce::Component* parent)
{
    juce::Component::SafePointer<PresetBar> safeThis (this);
    makeMenu().showMenuAsync (juce::PopupMenu::Options()
                                  .withTargetComponent (nameButton.get())
                                  .withMinimumWidth (nameButton->getWidth())
                                  .withStandardItemHeight (menuItemHeight)
                                  .withParentComponent (parent),
                              [safeThis] (int result)
                              {
                                  if (safeThis != nullptr && result != 0)
                                      safeThis->menuItemChosen (result);
                              });
}

void PresetBar::menuItemChosen (int itemId)
{
    auto& presets = processor.presets;
    switch (itemId)
    {
        case saveAsItem: saveAs(); return;
        case renameItem: renameCurrent(); return;
        case deleteItem: deleteCurrent(); return;
        case resetItem: presets.resetToDefaults(); return;
        case mixLockItem: presets.setMixLocked (! presets.isMixLocked()); return;
        default: break;
    }
    const auto index = (size_t) (itemId - firstPresetItem);
    if (itemId >= firstPresetItem && index < presets.entries().size())
        report (presets.loadPreset (presets.entries()[index].name));
}

void PresetBar::report (const juce::Result& result)
{
    if (result.failed() && tell)
        tell (result.getErrorMessage());
}

void PresetBar::saveAs()
{
    const auto current = processor.presets.currentName();
    const auto suggestion = currentIsUserPreset() ? current : juce::String();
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
    const auto current = processor.presets.currentName();
    if (! currentIsUserPreset())
        return report (juce::Result::fail ("Only your own presets can be renamed; factory presets stay as they are."));
    juce::Component::SafePointer<PresetBar> safeThis (this);
    askForName (dialogTitle, "Rename the preset " + velmora::quoted (current) + " to:", current, [safeThis, current] (const juce::String& name)
                {
                    if (safeThis != nullptr && name.trim() != current)
                        safeThis->report (safeThis->processor.presets.rename (current, name.trim()));
                });
}

void PresetBar::deleteCurrent()
{
    const auto current = processor.presets.currentName();
    if (! currentIsUserPreset())
        return report (juce::Result::fail ("Only your own presets can be deleted; factory presets stay as they are."));
    juce::Component::SafePointer<PresetBar> safeThis (this);
    askToConfirm (dialogTitle, "Delete the preset " + velmora::quoted (current) + "? Its file is removed from the preset folder.", "Delete",
                  [safeThis, current] (bool confirmed)
                  {
                      if (safeThis != nullptr && confirmed)
                          safeThis->report (safeThis->processor.presets.remove (current));
                  });
}
