/*
 * Turns the manager's entries into a flat list of section, preset and note rows, then draws,
 * searches and steps through it. A rebuild replaces the rows at construction, on a new search text
 * and on a change message from the manager, and afterwards restores the selection. Row numbers
 * lose their meaning with each rebuild, so the selection is remembered as a copied preset. Return
 * and a click on a preset both end in choose, which closes the browser before it loads; the
 * footer's buttons follow the same order through perform.
 */
#include "editor/PresetBrowser.h"

#include "kit/Fonts.h"
#include "kit/Palette.h"
#include "presets/Quoted.h"

#include <optional>

namespace
{
// Also the unit in which keyPressed measures a page.
constexpr int rowHeight = 22;
constexpr int padding = 8;
constexpr int searchHeight = 24;
constexpr int footerHeight = 24;
// Taken from the left of a preset row with or without a tick, so that names line up; notes are
// indented by the same amount.
constexpr int tickWidth = 22;

const juce::String userTitle = "USER";

juce::Font nameFont() { return vantel::Fonts::regular (13.0f); }
juce::Font detailFont() { return vantel::Fonts::regular (11.0f); }
juce::Font sectionFont() { return vantel::Fonts::regular (10.5f).withExtraKerningFactor (0.12f); }

// Doubles as the key that divides the list: rebuild starts a new section where this text changes
// from one entry to the next. A user preset in category Pads gives "USER  ·  Pads", one without a
// category plain "USER"; a factory preset's category is ignored.
juce::String sectionTitle (const velmora::Preset& preset)
{
    if (preset.isFactory())
        return "FACTORY";
    return preset.category.isEmpty() ? userTitle : userTitle + juce::String::fromUTF8 ("  \xc2\xb7  ") + preset.category;
}
} // namespace

// The footer, left to right: each button's ID, label, action and when it can be pressed (and lit).
struct PresetBrowser::FooterButton
{
    const char* id;
    const char* label;
    void (PresetActions::*action)();
    // Null for a button that can be pressed at any time.
    bool (PresetActions::*enabled)() const;
    // Null for a button that is never lit.
    bool (PresetActions::*lit)() const;
};

// updateButtons pairs button i with entry i, so the constructor has to add one button per entry,
// in this order.
const PresetBrowser::FooterButton PresetBrowser::footer[] {
    { "saveAsButton", "Save As\xe2\x80\xa6", &PresetActions::saveAs, nullptr, nullptr },
    { "renameButton", "Rename\xe2\x80\xa6", &PresetActions::renameCurrent, &PresetActions::canRenameCurrent, nullptr },
    { "deleteButton", "Delete", &PresetActions::deleteCurrent, &PresetActions::canDeleteCurrent, nullptr },
    { "resetButton", "Reset", &PresetActions::reset, nullptr, nullptr },
    { "lockMixButton", "Lock Mix", &PresetActions::toggleMixLock, nullptr, &PresetActions::isMixLocked },
};

// Keeps the keys that move through the list for the browser; the rest edit the search.
class PresetBrowser::SearchField : public juce::TextEditor
{
public:
    // Runs while the browser's own members are still being initialised, so the reference is stored
    // here and not yet used.
    explicit SearchField (PresetBrowser& owner) : juce::TextEditor ("search"), browser (owner)
    {
        setComponentID ("searchField");
        setTextToShowWhenEmpty ("Search presets", vantel::Palette::muted);
        setFont (nameFont());
        setIndents (8, 4);
        setColour (juce::TextEditor::backgroundColourId, vantel::Palette::background);
        setColour (juce::TextEditor::textColourId, vantel::Palette::strong);
        setColour (juce::TextEditor::outlineColourId, vantel::Palette::muted.withAlpha (0.5f));
        setColour (juce::TextEditor::focusedOutlineColourId, vantel::Palette::text);
        setColour (juce::CaretComponent::caretColourId, vantel::Palette::strong);
        setEscapeAndReturnKeysConsumed (false);
    }

    bool keyPressed (const juce::KeyPress& key) override
    {
        // Compared by key code alone, so a modifier changes nothing: Shift and Up moves through
        // the list too. Home and End are left out, which gives the editor first use of them for
        // its caret.
        for (auto code : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey,
                           juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
            if (key.getKeyCode() == code)
                return browser.keyPressed (key);
        return juce::TextEditor::keyPressed (key);
    }

private:
    PresetBrowser& browser;
};

PresetBrowser::PresetBrowser (velmora::PresetManager& manager, PresetActions& presetActions)
    : presets (manager), actions (presetActions), search (std::make_unique<SearchField> (*this))
{
    setComponentID ("presetBrowser");
    // Tab stays among the browser's own controls while it is open.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    setTitle ("Presets");
    search->onTextChange = [this] { rebuild(); };
    addAndMakeVisible (*search);

    list.setModel (this);
    list.setRowHeight (rowHeight);
    // Focus stays in the search field when a row is clicked, so typing and the arrow keys go on
    // working together.
    list.setWantsKeyboardFocus (false);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setComponentID ("presetList");
    list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, vantel::Palette::muted);
    addAndMakeVisible (list);

    for (const auto& entry : footer)
    {
        auto* button = buttons.add (new juce::TextButton (juce::String::fromUTF8 (entry.label)));
        button->setComponentID (entry.id);
        button->setWantsKeyboardFocus (false);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setColour (juce::TextButton::textColourOnId, vantel::Palette::active);
        // perform takes the action by value, so nothing in this closure is read after the browser,
        // and this button with it, has been closed.
        button->onClick = [this, action = entry.action] { perform (action); };
        addAndMakeVisible (button);
    }

    presets.addChangeListener (this);
    rebuild();
}

PresetBrowser::~PresetBrowser()
{
    // The manager would otherwise go on calling a deleted listener.
    presets.removeChangeListener (this);
}

void PresetBrowser::setBoxBounds (juce::Rectangle<int> area)
{
    box = area;
    // Called by hand because a new box leaves this component's own bounds as they were, and JUCE
    // reports only a change of those.
    resized();
    // The list may have become lower; selecting the same row again scrolls it back into view.
    select (selectedRow());
    repaint();
}

void PresetBrowser::resized()
{
    auto area = box.reduced (padding);
    search->setBounds (area.removeFromTop (searchHeight));
    area.removeFromTop (6);
    auto footerArea = area.removeFromBottom (footerHeight);
    area.removeFromBottom (6);
    list.setBounds (area);

    const auto gap = 4;
    // A box 400 wide leaves 384 after the padding; five buttons with four gaps of 4 then get 368 /
    // 5 = 73 each, and the 3 pixels over stay empty on the right.
    const auto width = (footerArea.getWidth() - gap * (buttons.size() - 1)) / juce::jmax (1, buttons.size());
    for (auto* button : buttons)
    {
        button->setBounds (footerArea.removeFromLeft (width));
        footerArea.removeFromLeft (gap);
    }
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto area = box.toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The shadow goes first, 3 pixels lower and 2 larger on each side, so the surface drawn next
    // covers all but its rim.
    g.fillRoundedRectangle (area.translated (0.0f, 3.0f).expanded (2.0f), 6.0f);
    g.setColour (vantel::Palette::surface);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (vantel::Palette::muted.withAlpha (0.6f));
    g.drawRoundedRectangle (area.reduced (0.5f), 5.0f, 1.0f);
}

void PresetBrowser::mouseDown (const juce::MouseEvent& event)
{
    // Clicks on the field, the list and the buttons go to those children. What arrives here is
    // either outside the box or on its bare padding, and the padding does nothing.
    if (! box.contains (event.getPosition()))
        close();
}

void PresetBrowser::focusSearch()
{
    // JUCE can give focus only to a component that is on screen, so a call before that is ignored.
    if (isShowing())
        search->grabKeyboardFocus();
}

void PresetBrowser::setSearchText (const juce::String& text)
{
    // The field tells its own changes asynchronously; this one is listed at once.
    search->setText (text, false);
    rebuild();
}

// Each word has to occur somewhere in the three fields, in any order and ignoring case: "pad dark"
// finds "Dark Rise" in category Pads. An empty search has no words and lets everything through.
bool PresetBrowser::matches (const velmora::Preset& preset) const
{
    const auto where = preset.name + " " + preset.category + " " + preset.purpose;
    for (const auto& word : juce::StringArray::fromTokens (search->getText(), true))
        if (! where.containsIgnoreCase (word))
            return false;
    return true;
}

void PresetBrowser::addSection (const juce::String& title, std::vector<velmora::Preset>& members)
{
    shown.push_back ({ Row::Kind::section, {}, title });
    for (auto& preset : members)
        shown.push_back ({ Row::Kind::preset, std::move (preset), {} });
    // Moved-from records still count as elements; dropping them frees the vector for the caller's
    // next section.
    members.clear();
}

// Sections in the manager's order, each with the presets the search leaves.
void PresetBrowser::rebuild()
{
    // Kept as it was when selected: the list may have been read again since.
    const auto previous = selectedPreset;
    // The rows take the copy's records over: one copy of the list a rebuild.
    auto entries = presets.entries();
    shown.clear();
    juce::String title;
    std::vector<velmora::Preset> members;
    bool anyUser = false;
    // Runs one round past the end, where the empty title differs from any real one and so writes
    // out the last section. With two factory entries and one user entry, FACTORY is written at i =
    // 2 and USER at i = 3.
    for (int i = 0; i <= (int) entries.size(); ++i)
    {
        const auto next = i < (int) entries.size() ? sectionTitle (entries[(size_t) i]) : juce::String();
        // A section whose presets the search has all dropped gets no title row.
        if (next != title && ! members.empty())
            addSection (title, members);
        if (next != title)
            members.clear();
        title = next;
        anyUser = anyUser || (i < (int) entries.size() && ! entries[(size_t) i].isFactory());
        // The move has to be the last use of the entry in its round: its title and origin were
        // read above, and later rounds do not come back to it.
        if (i < (int) entries.size() && matches (entries[(size_t) i]))
            members.push_back (std::move (entries[(size_t) i]));
    }
    const auto searching = search->getText().trim().isNotEmpty();
    // During a search the hint is left out, so the rows can end up empty and the no-match note
    // below can appear.
    if (! anyUser && ! searching)
    {
        shown.push_back ({ Row::Kind::section, {}, userTitle });
        shown.push_back ({ Row::Kind::note, {}, "Your saved presets appear here" });
    }
    if (shown.empty())
        shown.push_back ({ Row::Kind::note, {}, "No preset matches " + velmora::quoted (search->getText().trim()) });

    // The list box needs the new row count before a row is selected by number. It may drop a
    // selection that is now past the end and report that, which overwrites selectedPreset; hence
    // the copy taken at the start.
    list.updateContent();
    int keep = -1;
    // A remembered preset is looked for alone: if the search hides it, nothing is selected. That
    // also clears the memory, so the next rebuild falls back to the current preset.
    for (int row = 0; row < (int) shown.size() && keep < 0; ++row)
        if (shown[(size_t) row].kind == Row::Kind::preset
            && (previous.has_value() ? shown[(size_t) row].preset.isSame (*previous) : presets.isCurrent (shown[(size_t) row].preset)))
            keep = row;
    select (keep);
    updateButtons();
    list.repaint();
}

// The list box lets a section title or a note be selected by a click; both count as no selection
// here.
int PresetBrowser::selectedRow() const
{
    const auto row = list.getSelectedRow();
    return row >= 0 && row < (int) shown.size() && shown[(size_t) row].kind == Row::Kind::preset ? row : -1;
}

// What assistive technology reads for a row: the text drawn.
juce::String PresetBrowser::getNameForRow (int row)
{
    return rowText (row);
}

juce::String PresetBrowser::rowText (int row) const
{
    if (row < 0 || row >= (int) shown.size())
        return {};
    const auto& shownRow = shown[(size_t) row];
    return shownRow.kind == Row::Kind::preset ? shownRow.preset.name : shownRow.text;
}

void PresetBrowser::select (int row)
{
    if (row < 0)
    {
        list.deselectAllRows();
        return;
    }
    list.selectRow (row);
    // With its section's title when that fits.
    list.scrollToEnsureRowIsOnscreen (juce::jmax (0, row - 1));
    // Comes second so that the row itself wins when the list is too low to show both.
    list.scrollToEnsureRowIsOnscreen (row);
}

// To the next preset row that way; from no selection, Down starts at the first and Up at the last.
void PresetBrowser::move (int delta)
{
    const auto count = (int) shown.size();
    // From a clicked section title too: on to the presets beside it.
    auto row = list.getSelectedRow();
    // Starts just outside the list, so that the first step lands on its first or last row.
    if (row < 0 || row >= count)
        row = delta > 0 ? -1 : count;
    const auto step = delta > 0 ? 1 : -1;
    // Counts presets only. From A in the rows title, A, B, title, C, a delta of 2 passes B, skips
    // the title and stops at C; a delta of 10 stops there too, the last preset reached.
    for (int moved = 0, at = row + step; at >= 0 && at < count; at += step)
    {
        if (shown[(size_t) at].kind != Row::Kind::preset)
            continue;
        row = at;
        if (++moved == std::abs (delta))
            break;
    }
    // Without a preset to reach from outside the list, row is still -1 or count and nothing is
    // selected.
    if (row >= 0 && row < count)
        select (row);
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    // One row less than fits, so that some of the old view remains: a list 220 high gives 10 - 1 =
    // 9. A very low list still moves by 1.
    const auto page = juce::jmax (1, list.getHeight() / rowHeight - 1);
    const auto code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
        move (code == juce::KeyPress::upKey ? -1 : 1);
    else if (code == juce::KeyPress::pageUpKey || code == juce::KeyPress::pageDownKey)
        move (code == juce::KeyPress::pageUpKey ? -page : page);
    else if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        // With the selection cleared, move starts from outside the list and so finds the first or
        // the last preset.
        select (-1);
        move (code == juce::KeyPress::homeKey ? 1 : -1);
    }
    else if (code == juce::KeyPress::returnKey)
    {
        // Without a selection, Return takes the first preset the search found.
        if (selectedRow() < 0)
            move (1);
        // If the search found no preset this is still -1, which choose ignores.
        choose (selectedRow());
    }
    else if (code == juce::KeyPress::escapeKey)
        close();
    else
        return false;
    return true;
}

int PresetBrowser::getNumRows()
{
    return (int) shown.size();
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // JUCE may ask for a row beyond the last one.
    if (row < 0 || row >= (int) shown.size())
        return;
    const auto& shownRow = shown[(size_t) row];
    auto area = juce::Rectangle<int> (0, 0, width, height);
    if (shownRow.kind == Row::Kind::preset)
        return paintPreset (g, shownRow.preset, area, selected);

    const auto section = shownRow.kind == Row::Kind::section;
    g.setColour (vantel::Palette::muted);
    g.setFont (section ? sectionFont() : detailFont());
    g.drawText (shownRow.text, area.withTrimmedLeft (section ? 6 : tickWidth).withTrimmedRight (6),
                section ? juce::Justification::bottomLeft : juce::Justification::centredLeft, true);
}

// The current preset has the tick, in every section alike; one that cannot be loaded is greyed with the reason.
void PresetBrowser::paintPreset (juce::Graphics& g, const velmora::Preset& entry, juce::Rectangle<int> area, bool selected) const
{
    if (selected)
    {
        g.setColour (vantel::Palette::surface.brighter (0.25f));
        g.fillRoundedRectangle (area.toFloat().reduced (1.0f, 0.5f), 3.0f);
    }
    const auto current = presets.isCurrent (entry);
    if (current)
    {
        const auto tick = getLookAndFeel().getTickShape (1.0f);
        g.setColour (vantel::Palette::strong);
        g.fillPath (tick, tick.getTransformToScaleToFit (area.removeFromLeft (tickWidth).toFloat().reduced (6.5f, 6.0f), true));
    }
    else
        area.removeFromLeft (tickWidth);
    area.removeFromRight (6);

    const auto loadable = entry.loadable();
    const auto name = nameFont();
    // The name takes the width it needs, up to the whole row, and the detail gets the rest. In a
    // row 300 wide, 272 remain after tick and margin; a name of 100 takes 102, and 160 are left
    // for the detail after its gap of 10.
    const auto nameWidth = juce::jmin ((float) area.getWidth(), vantel::Fonts::glyphWidth (name, entry.name) + 2.0f);
    g.setFont (name);
    // A preset that cannot be loaded stays muted even when it is current or selected.
    g.setColour (! loadable ? vantel::Palette::muted : current || selected ? vantel::Palette::strong : vantel::Palette::text);
    g.drawText (entry.name, area.removeFromLeft (juce::roundToInt (nameWidth)), juce::Justification::centredLeft, true);

    const auto detail = loadable ? entry.purpose : juce::String::fromUTF8 ("\xe2\x80\x94  ") + entry.content.status.message;
    g.setFont (detailFont());
    g.setColour (vantel::Palette::muted);
    g.drawText (detail, area.withTrimmedLeft (10), loadable ? juce::Justification::centredRight : juce::Justification::centredLeft, true);
}

void PresetBrowser::selectedRowsChanged (int)
{
    // Copied, not kept as a row number, so that rebuild can find the preset again among new rows.
    const auto row = selectedRow();
    selectedPreset = row >= 0 ? std::optional<velmora::Preset> (shown[(size_t) row].preset) : std::nullopt;
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (row >= 0 && row < (int) shown.size() && shown[(size_t) row].kind == Row::Kind::preset)
        choose (row);
}

// The browser may be gone once it has closed: only the actions, which outlive it, and copies are used after.
void PresetBrowser::choose (int row)
{
    if (row < 0 || row >= (int) shown.size() || shown[(size_t) row].kind != Row::Kind::preset)
        return;
    const auto preset = shown[(size_t) row].preset;
    auto& presetActions = actions;
    close();
    presetActions.load (preset);
}

void PresetBrowser::perform (void (PresetActions::*action)())
{
    // Fetched before close, since the member can no longer be read once the owner has deleted the
    // browser.
    auto& presetActions = actions;
    close();
    (presetActions.*action)();
}

void PresetBrowser::close()
{
    // Without an owner's callback nothing closes, and choose and perform still go on to their
    // action.
    if (onClose)
        onClose();
}

void PresetBrowser::updateButtons()
{
    for (int i = 0; i < buttons.size(); ++i)
    {
        const auto& entry = footer[(size_t) i];
        buttons[i]->setEnabled (entry.enabled == nullptr || (actions.*entry.enabled)());
        // Sent without notification: a click message from here would run the button's action.
        buttons[i]->setToggleState (entry.lit != nullptr && (actions.*entry.lit)(), juce::dontSendNotification);
    }
}

void PresetBrowser::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not say what changed, so rows, selection and buttons are all renewed.
    rebuild();
}
