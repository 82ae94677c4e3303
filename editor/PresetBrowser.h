#pragma once

#include "editor/PresetActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The preset browser the bar opens over the panel: a search field, the
// presets in sections (factory, the user's folder, each of its subfolders as
// a category) in the order the bar's arrows step through, and the preset
// actions. It lists whatever the manager read last, so it opens at once with
// thousands of presets. Up, Down, Page Up and Page Down move (Home and End
// too, where the search field leaves them), Return loads and closes, Escape
// or a click outside closes.
class PresetBrowser : public juce::Component,
                      private juce::ListBoxModel,
                      private juce::ChangeListener
{
public:
    // The footer's buttons and a chosen preset go to the actions once the browser has closed.
    PresetBrowser (velmora::PresetManager&, PresetActions&);
    ~PresetBrowser() override;

    // Closes it; the owner deletes it from there.
    std::function<void()> onClose;

    // Where the browser's box sits in this component, which covers the panel to catch clicks outside it.
    void setBoxBounds (juce::Rectangle<int>);
    juce::Rectangle<int> boxBounds() const noexcept { return box; }

    struct Row
    {
        enum class Kind
        {
            section,
            preset,
            note
        };
        Kind kind;
        velmora::Preset preset; // a copy, for a preset row
        juce::String text;      // a section's title or a note
    };

    void setSearchText (const juce::String&);
    const std::vector<Row>& rows() const noexcept { return shown; }
    // A row's text as drawn: a section's title, a preset's name, a note.
    juce::String rowText (int row) const;
    int selectedRow() const;

    void focusSearch();
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    class SearchField;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    struct FooterButton;
    static const FooterButton footer[];

    void rebuild();
    // Moves the presets into the rows and leaves `presets` empty.
    void addSection (const juce::String& title, std::vector<velmora::Preset>& presets);
    bool matches (const velmora::Preset&) const;
    void paintPreset (juce::Graphics&, const velmora::Preset&, juce::Rectangle<int>, bool selected) const;
    void select (int row);
    void move (int delta);
    void choose (int row);
    void close();
    void perform (void (PresetActions::*action)());
    void updateButtons();

    velmora::PresetManager& presets;
    PresetActions& actions;

    std::unique_ptr<SearchField> search;
    juce::ListBox list;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Rectangle<int> box;
    std::vector<Row> shown;
    std::optional<velmora::Preset> selectedPreset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
