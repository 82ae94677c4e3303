/*
 * Runs the preset bar and its browser against real preset files in a temporary folder, and
 * compares what they show with what the processor holds and what is on disk. PresetBarFixture
 * needs no window: it answers the dialogs from its own fields and calls the browser's key handler
 * directly. ShownBar and ShownPanel open real windows, so there the keys travel through the peer
 * to whatever has the focus. Clicks and timers need the message loop, so the helpers run it for a
 * moment before a result is read. One test without a fixture compares the work done on an audio
 * thread with and without the bar.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ParameterLog.h"
#include "editor/PresetBar.h"
#include "editor/VelmoraPanel.h"
#include "kit/Fonts.h"
#include "kit/Knob.h"
#include "kit/Palette.h"
#include "kit/LookAndFeel.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetCatalog.h"
#include "presets/PresetFiles.h"
#include "presets/SafeFiles.h"
#include "processor/VelmoraProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/X11Host.h"

#include <thread>

using namespace velmora::test;

using Parameters::Handle;

namespace
{
// A panel on a processor whose user presets live in a temporary folder, with
// the bar's dialogs answered by the test.
struct PresetBarFixture : testing::Test
{
    // The order of these members matters. They are destroyed in reverse, so the panel goes first,
    // then the look-and-feel and the processor, and the folder the processor works in goes last.
    TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    vantel::LookAndFeel lookAndFeel;
    std::unique_ptr<VelmoraPanel> panel;

    juce::String nameAnswer;
    bool confirmAnswer = true;
    // Every text a dialog would have shown, in order. They pile up until a test clears them, so
    // checks on size or index count from the last clear().
    juce::StringArray questions, messages;

    PresetBarFixture()
    {
        processor.accentHue.store (0.58f);
        lookAndFeel.hueSource = [this] { return processor.accentHue.load(); };
        panel = std::make_unique<VelmoraPanel> (processor);
        panel->setLookAndFeel (&lookAndFeel);

        bar().actions().askForName = [this] (const juce::String&, const juce::String& message, const juce::String&, std::function<void (const juce::String&)> answer)
        {
            questions.add (message);
            answer (nameAnswer);
        };
        bar().actions().askToConfirm = [this] (const juce::String&, const juce::String& message, const juce::String&, std::function<void (bool)> answer)
        {
            questions.add (message);
            answer (confirmAnswer);
        };
        bar().actions().tell = [this] (const juce::String& message) { messages.add (message); };
    }

    // Detaches the look-and-feel while it and the panel both still exist, as JUCE wants no
    // component left using one that is being deleted.
    ~PresetBarFixture() override { panel->setLookAndFeel (nullptr); }

    PresetBar& bar() { return *dynamic_cast<PresetBar*> (panel->findChildWithID ("presetBar")); }

    juce::Component& barChild (const char* id)
    {
        auto* c = bar().findChildWithID (id);
        // EXPECT rather than ASSERT, because an ASSERT macro returns nothing and this function
        // must return a reference. The ID is at least printed before the null pointer is used.
        EXPECT_NE (c, nullptr) << id;
        return *c;
    }

    void clickBarButton (const char* id)
    {
        // triggerClick() only posts the click, so the button's action runs inside flush() and not
        // on this line.
        dynamic_cast<juce::Button&> (barChild (id)).triggerClick();
        flush();
    }

    static void flush() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    float value (Handle handle) { return plainValue (Parameters::in (processor.apvts, handle)); }

    // The browser as the bar opens it, on the presets as they are in the folder now.
    PresetBrowser& browser()
    {
        // toggleBrowser() would close a browser that is open, hence the test first. The folder is
        // read again only on opening: files added while the browser stays open need a refresh()
        // from the test itself.
        if (bar().browser() == nullptr || ! bar().browser()->isVisible())
        {
            processor.presets.refresh();
            bar().toggleBrowser();
        }
        return *bar().browser();
    }

    static void press (PresetBrowser& browser, int keyCode) { browser.keyPressed (juce::KeyPress (keyCode)); }

    // Each row as text: "# SECTION", a preset's name with " [x]" when current and its
    // problem when it cannot be loaded, "(a note)".
    juce::StringArray listing()
    {
        // Opens the browser if need be and leaves it open. A test that goes on with the bar's own
        // buttons closes it again with toggleBrowser().
        auto& shown = browser();
        juce::StringArray texts;
        for (int row = 0; row < (int) shown.rows().size(); ++row)
        {
            const auto& r = shown.rows()[(size_t) row];
            if (r.kind != PresetBrowser::Row::Kind::preset)
            {
                texts.add (r.kind == PresetBrowser::Row::Kind::section ? "# " + r.text : "(" + r.text + ")");
                continue;
            }
            const auto& entry = r.preset;
            // The problem comes before the mark, so a damaged file reads "Damaged [the file is too
            // short]" and the current preset "alpha [x]".
            texts.add (entry.name + (entry.loadable() ? "" : " [" + entry.content.status.message + "]")
                       + (processor.presets.isCurrent (entry) ? " [x]" : ""));
        }
        return texts;
    }

    // Leaves the browser open, like listing().
    bool actionEnabled (const char* id) { return browser().findChildWithID (id)->isEnabled(); }

    // An action by its button, a preset by the keyboard: Down until it is selected, then Return.
    void choose (const juce::String& text)
    {
        // The keys are the names the tests use for the actions, the values the IDs of the
        // browser's buttons. Any other text is taken for a preset, so a preset called Delete or
        // Reset could not be chosen this way.
        const std::map<juce::String, const char*> actions { { juce::String::fromUTF8 ("Save As\xe2\x80\xa6"), "saveAsButton" },
                                                            { juce::String::fromUTF8 ("Rename\xe2\x80\xa6"), "renameButton" },
                                                            { "Delete", "deleteButton" },
                                                            { "Reset", "resetButton" },
                                                            { "Lock Mix", "lockMixButton" } };
        auto& shown = browser();
        if (const auto action = actions.find (text); action != actions.end())
            dynamic_cast<juce::Button&> (*shown.findChildWithID (action->second)).triggerClick();
        else
        {
            press (shown, juce::KeyPress::homeKey);
            // Compares the bare row text, without the marks listing() adds. The count of tries
            // ends the search when no row has that name, since Down holds at the end of the list
            // and would never get further.
            for (size_t tries = 0; tries <= shown.rows().size() && shown.rowText (shown.selectedRow()) != text; ++tries)
                press (shown, juce::KeyPress::downKey);
            // A failed ASSERT leaves only choose(), not the test that called it, so the test's own
            // checks still run afterwards.
            ASSERT_EQ (shown.rowText (shown.selectedRow()), text);
            press (shown, juce::KeyPress::returnKey);
        }
        flush();
        // Holds for actions and presets alike, for a declined question and for a preset that fails
        // to load. References to the browser taken before choose() are of no use after it.
        EXPECT_EQ (bar().browser(), nullptr) << "closed after " << text;
    }
};
} // namespace

TEST_F (PresetBarFixture, SitsInTheHeaderBetweenLogoAndTitleWithoutMovingAnything)
{
    const auto bounds = bar().getBounds();
    const auto logo = panel->findChildWithID ("logo")->getBounds();
    EXPECT_EQ (bounds.getHeight(), 22);
    EXPECT_EQ (bounds.getCentreY(), panel->headerArea.getCentreY());
    EXPECT_GE (bounds.getX(), logo.getRight() + 16);
    // The title is not looked up as a component. Its width is measured instead, so font, size and
    // kerning here have to match the ones the panel draws it with.
    const auto title = juce::roundToInt (vantel::Fonts::glyphWidth (vantel::Fonts::regular (14.625f).withExtraKerningFactor (0.12f), "VELMORA"));
    EXPECT_LE (bounds.getRight(), panel->headerArea.getRight() - title - 16);
    // 365 is half of the panel's 730. One pixel is allowed because the centre is a whole number
    // and an odd width cannot be halved exactly.
    EXPECT_LE (std::abs (bounds.getCentreX() - 365), 1) << "centred on the panel";
    for (const auto* id : { "previousButton", "nameButton", "nextButton", "mixLockButton" })
        EXPECT_TRUE (bar().getLocalBounds().contains (barChild (id).getBounds())) << id;
    // Nothing else on the panel overlaps it.
    for (auto* c : panel->getChildren())
    {
        // The about page is left out, as it may cover the bar. Hidden children are still compared,
        // because only their bounds are looked at.
        if (c != &bar() && c->getComponentID() != "aboutPanel")
        {
            EXPECT_FALSE (c->getBounds().intersects (bounds)) << c->getComponentID();
        }
    }
}

TEST_F (PresetBarFixture, ArrowsStepThroughTheFactoryListAndWrap)
{
    const auto& table = velmora::factoryPresets();
    EXPECT_EQ (bar().displayedName(), "No Preset");

    struct Step { const char* button; juce::String expected; };
    // The folder is empty, so the factory table is the whole round. Next from no preset gives the
    // first one, Previous from there the last, and Next from the last the first again.
    const Step steps[] {
        { "nextButton", table[0].name }, { "nextButton", table[1].name }, { "previousButton", table[0].name },
        { "previousButton", table.back().name }, { "nextButton", table[0].name },
    };
    for (const auto& s : steps)
    {
        clickBarButton (s.button);
        EXPECT_EQ (bar().displayedName(), s.expected) << s.button;
        EXPECT_EQ (processor.presets.currentName(), s.expected);
    }
    // The steps end on the first preset. valueOr gives the 5.0 only if that preset does not set a
    // decay of its own.
    EXPECT_NEAR (value (Handle::decay), table[0].valueOr (Handle::decay, 5.0f), 1.0e-3f);
    EXPECT_TRUE (messages.isEmpty());
}

TEST_F (PresetBarFixture, MovingAKnobMarksTheNameChanged)
{
    choose ("Snare Plate");
    EXPECT_EQ (bar().displayedName(), "Snare Plate");
    auto& decay = *dynamic_cast<vantel::Knob*> (panel->findChildWithID ("decayKnob"));
    // Sent synchronously, so the parameter and the name have both followed by the next line, with
    // no message loop in between.
    decay.setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (bar().displayedName(), "Snare Plate *");
    // 1.8 is the decay Snare Plate was loaded with. The star comes from comparing values and is
    // not a flag that stays once a knob has moved.
    decay.setValue (1.8, juce::sendNotificationSync);
    EXPECT_EQ (bar().displayedName(), "Snare Plate") << "back at the preset's value";

    // Automation from the host marks it too.
    setPlainValue (Parameters::in (processor.apvts, Parameters::Handle::width), 20.0f);
    // A change made on the parameter itself reaches the bar later than one made on the knob, so
    // the loop has to run first.
    flush();
    EXPECT_EQ (bar().displayedName(), "Snare Plate *");
}

TEST_F (PresetBarFixture, BrowserListsFactoryPresetsInOrderThenTheUsersByFolder)
{
    // Saved out of order and in mixed case on purpose of the listing below: sorting ignores case,
    // which puts alpha and Damaged before Zed. alpha is saved last and so is the current preset.
    ASSERT_TRUE (processor.presets.saveAs ("Zed", false).wasOk());
    ASSERT_TRUE (processor.presets.saveAs ("alpha", false).wasOk());
    temp.folder.getChildFile ("Damaged.vstpreset").replaceWithText ("nonsense");
    const auto pads = temp.folder.getChildFile ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    ASSERT_TRUE (temp.folder.getChildFile ("Zed.vstpreset").copyFileTo (pads.getChildFile ("Warm.vstpreset")));
    ASSERT_TRUE (temp.folder.getChildFile ("Zed.vstpreset").copyFileTo (pads.getChildFile ("Air.vstpreset")));
    // A folder without presets must add no section, so nothing named Empty is expected below.
    ASSERT_TRUE (temp.folder.getChildFile ("Empty").createDirectory());

    juce::StringArray expected ("# FACTORY");
    for (const auto& preset : velmora::factoryPresets())
        expected.add (preset.name);
    // A file that cannot be read is still listed, in its place in the alphabet and with the
    // reason. Each subfolder gets a section of its own after the presets at the top level.
    expected.addArray (juce::StringArray { "# USER", "alpha [x]", "Damaged [the file is too short]", "Zed",
                                           juce::String::fromUTF8 ("# USER  \xc2\xb7  Pads"), "Air", "Warm" });
    EXPECT_EQ (listing(), expected);
    // All five are enabled because the current preset, alpha, is the user's own. With a factory
    // preset current, Rename and Delete are not.
    for (const auto* id : { "saveAsButton", "renameButton", "deleteButton", "resetButton", "lockMixButton" })
        EXPECT_TRUE (actionEnabled (id)) << id;
}

TEST_F (PresetBarFixture, AnEmptyFolderSaysWhereSavedPresetsGo)
{
    auto texts = listing();
    // The two checks below count back from the end, so there must be at least two rows.
    ASSERT_GE (texts.size(), 2);
    EXPECT_EQ (texts[texts.size() - 2], "# USER");
    EXPECT_EQ (texts[texts.size() - 1], "(Your saved presets appear here)");
}

TEST_F (PresetBarFixture, SearchNarrowsTheListInEverySection)
{
    for (const auto* name : { "Glass Pad Send", "Vocal Bloom" })
        ASSERT_TRUE (processor.presets.saveAs (name, false).wasOk());
    const auto pads = temp.folder.getChildFile ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    // Choir Wash has no "pad" in its name. It is found by that search through its folder, Pads.
    ASSERT_TRUE (temp.folder.getChildFile ("Vocal Bloom.vstpreset").copyFileTo (pads.getChildFile ("Choir Wash.vstpreset")));

    const auto padSection = juce::String::fromUTF8 ("# USER  \xc2\xb7  Pads");
    struct Case { const char* search; juce::StringArray rows; };
    // Case and outer spaces do not count, each word has to match but in any order, and a section
    // with no match loses its title too. Octave Choir is found by its purpose text alone.
    const Case cases[] {
        { "pad", { "# FACTORY", "Endless Pad Hall", "# USER", "Glass Pad Send", padSection, "Choir Wash" } },
        { "  PAD  ", { "# FACTORY", "Endless Pad Hall", "# USER", "Glass Pad Send", padSection, "Choir Wash" } },
        { "glass send", { "# USER", "Glass Pad Send" } },
        { "send glass", { "# USER", "Glass Pad Send" } },
        { "vocal", { "# FACTORY", "Bright Vocal Room", "Octave Choir", "# USER", "Vocal Bloom [x]" } }, // a purpose mentions vocals
        { "zzz", { juce::String::fromUTF8 ("(No preset matches \xe2\x80\x9czzz\xe2\x80\x9d)") } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.search);
        // The browser stays open from case to case, so each search replaces the one before it.
        browser().setSearchText (c.search);
        EXPECT_EQ (listing(), c.rows);
    }
    browser().setSearchText ({});
    // An empty search brings everything back: the factory title with 12 presets, the user title
    // with 2 and the Pads title with 1, which makes 18 rows.
    EXPECT_EQ (listing().size(), 1 + 12 + 3 + 2);
}

// Every one of thousands is listed, in order, and reached by the keyboard and the arrows.
TEST_F (PresetBarFixture, ReachesEveryOneOfFiveThousandPresets)
{
    ASSERT_TRUE (processor.presets.saveAs ("p0000", false).wasOk());
    const auto file = temp.folder.getChildFile ("p0000.vstpreset");
    // Plain copies of one saved file. The number is padded to four digits so that the order by
    // name is also the order by number: without it p10 could come before p2.
    for (int i = 1; i < 5000; ++i)
        ASSERT_TRUE (file.copyFileTo (temp.folder.getChildFile ("p" + juce::String (i).paddedLeft ('0', 4) + ".vstpreset")));

    const auto texts = listing();
    ASSERT_EQ (texts.size(), 1 + 12 + 1 + 5000);
    // Row 14 is the first user preset, after the factory title, 12 presets and the user title.
    // Cutting at the first space takes the " [x]" off p0000, which is current after the save.
    // ASSERT stops at the first wrong row instead of reporting thousands.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (texts[14 + i].upToFirstOccurrenceOf (" ", false, false), "p" + juce::String (i).paddedLeft ('0', 4));

    // End selects the last row, p4999, and Return loads it. From there Next goes round to the
    // first factory preset and Previous comes back.
    press (browser(), juce::KeyPress::endKey);
    press (browser(), juce::KeyPress::returnKey);
    flush();
    EXPECT_EQ (processor.presets.currentName(), "p4999");
    clickBarButton ("nextButton");
    EXPECT_EQ (processor.presets.currentName(), velmora::factoryPresets().front().name) << "round from the last";
    clickBarButton ("previousButton");
    EXPECT_EQ (processor.presets.currentName(), "p4999");
    browser().setSearchText ("p2345");
    EXPECT_EQ (listing(), juce::StringArray ({ "# USER", "p2345" }));
}

// The folder read again while the browser is open (another instance saved, a
// file was copied in): the selection stays on its preset, and the keys move on
// from a section title a click selected.
TEST_F (PresetBarFixture, TheSelectionFollowsItsPresetAndSectionsLeadOn)
{
    for (const auto* name : { "Mmm", "Zzz" })
        ASSERT_TRUE (processor.presets.saveAs (name, false).wasOk());
    auto& shown = browser();
    press (shown, juce::KeyPress::endKey);
    ASSERT_EQ (shown.rowText (shown.selectedRow()), "Zzz");
    // Aaa sorts before the others, so Zzz moves down one row. A selection kept as a row number
    // would now stand on Mmm.
    ASSERT_TRUE (temp.folder.getChildFile ("Mmm.vstpreset").copyFileTo (temp.folder.getChildFile ("Aaa.vstpreset")));
    // Called with the browser open. The reference in shown stays good, as a refresh changes the
    // rows and does not close the browser.
    processor.presets.refresh();
    EXPECT_EQ (shown.rowText (shown.selectedRow()), "Zzz");

    auto& list = dynamic_cast<juce::ListBox&> (*shown.findChildWithID ("presetList"));
    // The last four rows are the USER title, Aaa, Mmm and Zzz, so the title is the fourth from the
    // end.
    const auto userTitle = shown.rows().size() - 4;
    ASSERT_EQ (shown.rowText ((int) userTitle), "USER");
    list.selectRow ((int) userTitle);
    press (shown, juce::KeyPress::downKey);
    EXPECT_EQ (shown.rowText (shown.selectedRow()), "Aaa");
    list.selectRow ((int) userTitle);
    // Return on a title loads the first preset below it, just as Down moves there.
    press (shown, juce::KeyPress::returnKey);
    flush();
    EXPECT_EQ (processor.presets.currentName(), "Aaa");
}

TEST_F (PresetBarFixture, TheKeyboardSelectsAndLoads)
{
    const auto& table = velmora::factoryPresets();
    auto& shown = browser();
    EXPECT_EQ (shown.selectedRow(), -1) << "nothing current yet";
    // With nothing selected, Up starts from the end of the list.
    press (shown, juce::KeyPress::upKey);
    EXPECT_EQ (shown.rowText (shown.selectedRow()), "Tight Slapback Room") << "Up from nothing starts at the last preset";
    press (shown, juce::KeyPress::downKey);
    EXPECT_EQ (shown.rowText (shown.selectedRow()), "Tight Slapback Room") << "the end of the list holds";
    // Three steps up from the last entry, size - 1, reach size - 4, which is the one expected
    // below.
    for (int i = 0; i < 3; ++i)
        press (shown, juce::KeyPress::upKey);
    // Return closes the browser as well as loading, so shown must not be used from here on. A new
    // reference is taken after opening it again.
    press (shown, juce::KeyPress::returnKey);
    flush();
    EXPECT_EQ (bar().browser(), nullptr);
    EXPECT_EQ (processor.presets.currentName(), table[table.size() - 4].name);

    // Opened again, the current preset is selected; Escape closes and loads nothing.
    auto& again = browser();
    EXPECT_EQ (again.rowText (again.selectedRow()), table[table.size() - 4].name);
    // Moves the selection off the current preset first. Otherwise Escape could load the selected
    // row and nobody would notice.
    press (again, juce::KeyPress::downKey);
    press (again, juce::KeyPress::escapeKey);
    flush();
    EXPECT_EQ (bar().browser(), nullptr);
    EXPECT_EQ (processor.presets.currentName(), table[table.size() - 4].name);

    // Return on a search loads the first preset found.
    browser().setSearchText ("cathedral");
    // No row has been selected since the search, and the first row is a section title. Return
    // passes over it to the first preset found.
    press (*bar().browser(), juce::KeyPress::returnKey);
    flush();
    EXPECT_EQ (processor.presets.currentName(), "Piano Cathedral");
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
}

TEST_F (PresetBarFixture, APresetThatCannotLoadSaysWhyAndChangesNothing)
{
    choose ("Snare Plate");
    temp.folder.getChildFile ("Broken.vstpreset").replaceWithText ("nonsense");
    // Read after Snare Plate is loaded, so a load that fails half way would show up as a different
    // decay.
    const auto decay = value (Handle::decay);
    // The keyboard reaches a damaged preset like any other. It is Return that brings up the
    // reason, and the browser closes all the same.
    choose ("Broken");
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("the file is too short")) << messages[0];
    EXPECT_EQ (processor.presets.currentName(), "Snare Plate");
    EXPECT_EQ (value (Handle::decay), decay);
}

TEST_F (PresetBarFixture, ClickingAPresetLoadsItAndClickingOutsideCloses)
{
    auto& list = dynamic_cast<juce::ListBox&> (*browser().findChildWithID ("presetList"));
    // Row 0 is the FACTORY title and row 1 the first preset, so row 2 is entry 1 of the table. The
    // position is relative to the list, as getComponentAt below expects.
    const auto centre = list.getRowPosition (2, true).getCentre();
    auto* row = list.getComponentAt (centre);
    ASSERT_NE (row, nullptr);
    click (*row, row->getLocalPoint (&list, centre).toFloat());
    flush();
    EXPECT_EQ (processor.presets.currentName(), velmora::factoryPresets()[1].name);
    EXPECT_EQ (bar().browser(), nullptr);

    auto& shown = browser();
    // Two pixels past the corner of the box, but still inside the browser component, which reaches
    // beyond the box and takes the click that closes it.
    const auto outside = shown.boxBounds().getBottomRight() + juce::Point<int> (2, 2);
    ASSERT_TRUE (shown.getLocalBounds().contains (outside));
    shown.mouseDown (mouseEventAt (shown, outside.toFloat()));
    flush();
    EXPECT_EQ (bar().browser(), nullptr);
}

TEST_F (PresetBarFixture, SaveAsAsksBeforeOverwritingAndRefusesBadNames)
{
    struct Case { juce::String name; bool confirm; bool exists; juce::String message; };
    // The cases build on each other: the first one creates My Sound, and the next three find it
    // there. MY SOUND differs only in case and must end in the same file.
    const Case cases[] {
        { "My Sound", true, false, {} },
        { "My Sound", false, true, {} }, // asked, declined: the file stays as it was
        { "My Sound", true, true, {} },  // asked, replaced
        { "MY SOUND", true, true, {} },  // the same preset: asked, replaced in its one file
        { "a/b", true, false, "A preset name cannot contain" },
        { ".secret", true, false, "cannot begin with a dot" },
        { "Snare Plate", true, false, "is a factory preset" },
        { "", true, false, "cannot be blank" },
        { "   ", true, false, "cannot be blank" },
    };
    // Decay goes up by one before each case, so the value in the file tells which save wrote it.
    // It reads 7 after the first case, still 7 after the declined one, then 9 and 10, and stays at
    // 10 through the refused names.
    float decay = 6.0f, savedDecay = 0.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name + (c.confirm ? " confirmed" : " declined"));
        questions.clear();
        messages.clear();
        setPlainValue (Parameters::in (processor.apvts, Parameters::Handle::decay), decay += 1.0f);
        nameAnswer = c.name;
        confirmAnswer = c.confirm;
        choose (juce::String::fromUTF8 ("Save As\xe2\x80\xa6"));

        // The name is always asked for. The second question comes only when the preset exists, so
        // a refused name must be turned down without one.
        EXPECT_EQ (questions.size(), c.exists ? 2 : 1);
        if (c.exists)
        {
            EXPECT_TRUE (questions[1].contains ("already exists")) << questions[1];
        }
        if (c.message.isNotEmpty())
        {
            ASSERT_EQ (messages.size(), 1);
            EXPECT_TRUE (messages[0].contains (c.message)) << messages[0];
        }
        else
            EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
        if (c.name.equalsIgnoreCase ("My Sound") && c.confirm)
            savedDecay = decay;

        const auto content = velmora::readVstPresetFile (processor.presets.library().fileFor ("My Sound"));
        ASSERT_TRUE (content.ok());
        // Index 2 is decay's place among the file's values. The test depends on that order staying
        // as it is.
        EXPECT_NEAR (content.values[2], savedDecay, 1.0e-3f) << "decay of the last accepted save";
    }
    EXPECT_FALSE (temp.folder.getChildFile ("Snare Plate.vstpreset").exists());
    // One file in all: MY SOUND made no second one, and the refused names left nothing behind.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

TEST_F (PresetBarFixture, FilesNamedAlikeButForCaseAreOnePresetTickedOnce)
{
    // The files are written directly, because saving pad through the bar would replace Pad. The
    // file system has to tell upper from lower case, or the second write would land in the first
    // file.
    const auto file = velmora::vstPresetFile (velmora::factoryPresetState (velmora::factoryPresets()[2]), "x");
    for (const auto* name : { "Pad.vstpreset", "pad.vstpreset" })
        ASSERT_TRUE (temp.folder.getChildFile (name).replaceWithData (file.getData(), file.getSize()));
    choose ("Pad");
    juce::StringArray users;
    for (const auto& text : listing())
        if (text.startsWithIgnoreCase ("pad"))
            users.add (text);
    // Of two names that differ only in case, Pad can be loaded and pad is shown with the reason it
    // cannot. Only one of them carries the mark.
    EXPECT_EQ (users.joinIntoString ("|"), juce::StringArray ("Pad [x]", juce::String::fromUTF8 ("pad [the file \xe2\x80\x9cPad.vstpreset\xe2\x80\x9d has the same name]")).joinIntoString ("|"));
    // listing() left the browser open; this closes it before the arrows are used.
    bar().toggleBrowser();

    // The arrows step through the browser's order, past the greyed twin and round.
    struct Step { const char* button; juce::String expected; };
    // Pad is the last preset that can be loaded, so Next goes round to the first factory one and
    // Previous comes back to Pad without stopping at pad.
    const Step steps[] { { "nextButton", velmora::factoryPresets().front().name }, { "previousButton", "Pad" },
                         { "previousButton", velmora::factoryPresets().back().name }, { "nextButton", "Pad" } };
    for (const auto& step : steps)
    {
        clickBarButton (step.button);
        EXPECT_EQ (bar().displayedName(), step.expected) << step.button;
    }
    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
}

TEST_F (PresetBarFixture, RenameAndDeleteWorkOnUserPresetsAndAreRefusedOnFactoryOnes)
{
    nameAnswer = "Mine";
    choose (juce::String::fromUTF8 ("Save As\xe2\x80\xa6"));
    ASSERT_EQ (bar().displayedName(), "Mine");
    EXPECT_TRUE (actionEnabled ("renameButton"));

    nameAnswer = "Yours";
    choose (juce::String::fromUTF8 ("Rename\xe2\x80\xa6"));
    EXPECT_EQ (bar().displayedName(), "Yours");
    EXPECT_TRUE (processor.presets.library().fileFor ("Yours").existsAsFile());
    EXPECT_FALSE (processor.presets.library().fileFor ("Mine").exists());

    // The same action twice, first declined and then confirmed, shows that the answer decides and
    // not the click.
    confirmAnswer = false;
    choose ("Delete");
    EXPECT_TRUE (processor.presets.library().fileFor ("Yours").existsAsFile()) << "declined";
    confirmAnswer = true;
    choose ("Delete");
    EXPECT_FALSE (processor.presets.library().fileFor ("Yours").exists());
    EXPECT_EQ (bar().displayedName(), "No Preset");

    // On a factory preset both are greyed out, and refused if asked for all the same.
    choose ("Octave Choir");
    EXPECT_FALSE (actionEnabled ("renameButton"));
    EXPECT_FALSE (actionEnabled ("deleteButton"));
    bar().toggleBrowser();
    messages.clear();
    // Called directly, these go past the greyed-out buttons. Each has to refuse by itself and say
    // so, which gives the two messages.
    bar().actions().renameCurrent();
    bar().actions().deleteCurrent();
    EXPECT_EQ (messages.size(), 2);
    EXPECT_EQ (processor.presets.currentName(), "Octave Choir");
}

TEST_F (PresetBarFixture, TheLockKeepsMixAcrossLoads)
{
    struct Case { const char* how; bool locked; };
    // On and off take turns, so each case finds the lock the other way round and really uses the
    // control it names.
    for (const auto c : { Case { "button", true }, Case { "button", false }, Case { "browser", true }, Case { "browser", false } })
    {
        SCOPED_TRACE (juce::String (c.how) + (c.locked ? " on" : " off"));
        if (processor.presets.isMixLocked() != c.locked)
        {
            if (juce::String (c.how) == "button")
                clickBarButton ("mixLockButton");
            else
                choose ("Lock Mix");
        }
        EXPECT_EQ (processor.presets.isMixLocked(), c.locked);
        // The bar's button has to follow the lock even when it was changed from the browser.
        EXPECT_EQ (dynamic_cast<juce::Button&> (barChild ("mixLockButton")).getToggleState(), c.locked);
        // 66 is set before stepping. With the lock on it has to survive all three loads, and with
        // it off the first load replaces it.
        setPlainValue (Parameters::in (processor.apvts, Parameters::Handle::mix), 66.0f);
        for (const auto* button : { "nextButton", "nextButton", "previousButton" })
        {
            clickBarButton (button);
            const auto* preset = velmora::findFactoryPreset (processor.presets.currentName());
            ASSERT_NE (preset, nullptr);
            // 35 is the fallback for a preset that sets no mix of its own.
            EXPECT_NEAR (value (Handle::mix), c.locked ? 66.0f : preset->valueOr (Handle::mix, 35.0f), 1.0e-3f) << preset->name;
            // No star while locked, although the mix differs from the preset's: a locked mix does
            // not count as a change.
            EXPECT_EQ (bar().displayedName(), preset->name);
        }
    }
}

TEST_F (PresetBarFixture, RendersAt100And200Percent)
{
    choose ("Endless Pad Hall");
    // Adds the star, so that the name is drawn in its longer form.
    setPlainValue (Parameters::in (processor.apvts, Parameters::Handle::decay), 10.0f);
    clickBarButton ("mixLockButton");
    for (const auto scale : { 1.0f, 2.0f })
    {
        const auto area = panel->headerArea.expanded (0, 4);
        const auto image = panel->createComponentSnapshot (area, true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (area.getWidth() * scale));
        ASSERT_TRUE (writePng (image, "preset-bar-" + juce::String (juce::roundToInt (scale * 100)) + ".png"));
        // The name box is filled in the kit's surface colour.
        const auto name = barChild ("nameButton").getBounds() + bar().getPosition() - area.getPosition();
        // The button's place in the bar, plus the bar's in the panel, minus the corner of the
        // picture, gives its place in the image, then multiplied by the scale. Four pixels in from
        // the left edge should be plain background, clear of the border and the text.
        EXPECT_EQ (image.getPixelAt (juce::roundToInt ((name.getX() + 4) * scale), juce::roundToInt (name.getCentreY() * scale)),
                   vantel::Palette::surface);
    }
    EXPECT_EQ (bar().displayedName(), "Endless Pad Hall *");
}

TEST_F (PresetBarFixture, RenamingToABlankNameSaysWhyAndKeepsThePreset)
{
    nameAnswer = "Mine";
    choose (juce::String::fromUTF8 ("Save As\xe2\x80\xa6"));
    for (const auto* blank : { "", "   " })
    {
        SCOPED_TRACE (juce::String ("\"") + blank + "\"");
        // Cleared in each round, so the one message belongs to this blank name. The second round
        // also shows that the first refusal left Mine in place to be renamed.
        messages.clear();
        nameAnswer = blank;
        choose (juce::String::fromUTF8 ("Rename\xe2\x80\xa6"));
        ASSERT_EQ (messages.size(), 1);
        EXPECT_TRUE (messages[0].contains ("cannot be blank")) << messages[0];
        EXPECT_EQ (bar().displayedName(), "Mine");
        EXPECT_TRUE (processor.presets.library().fileFor ("Mine").existsAsFile());
    }
}

TEST_F (PresetBarFixture, MessagesQuoteNamesTypographically)
{
    nameAnswer = "Mine";
    choose (juce::String::fromUTF8 ("Save As\xe2\x80\xa6"));
    // Drops the question Save As asked, so that questions[0] comes from Rename and questions[1]
    // from Delete.
    questions.clear();
    // Delete is only asked about, not carried out: the question is what matters here.
    confirmAnswer = false;
    choose (juce::String::fromUTF8 ("Rename\xe2\x80\xa6"));
    choose ("Delete");
    temp.folder.getChildFile ("Broken.vstpreset").replaceWithText ("nonsense");
    // These two texts come from the presets themselves and not from the bar. They land at 0 and 1
    // only because nothing has been told so far.
    messages.add (processor.presets.loadPreset ("Broken").message);
    messages.add (processor.presets.rename ("Snare Plate", "Other").message);

    const auto open = juce::String::fromUTF8 ("\xe2\x80\x9c"), close = juce::String::fromUTF8 ("\xe2\x80\x9d");
    struct Case { juce::String text, name; };
    const Case cases[] { { questions[0], "Mine" }, { questions[1], "Mine" }, { messages[0], "Broken" }, { messages[1], "Snare Plate" } };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (c.text.contains (open + c.name + close)) << c.text;
        EXPECT_FALSE (c.text.containsChar ('"')) << c.text;
    }
}

// A host automating every parameter from its audio thread: the bar adds no
// work there, and its changed mark still follows within a few timer ticks.
TEST (PresetBarAutomation, AddsNoWorkOnTheAudioThreadAndStillMarksTheName)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    const auto automate = [&processor] (float value)
    {
        RealtimeViolations seen;
        std::thread audio ([&]
                           {
                               // Created on the thread itself, after it has started, so that
                               // starting the thread is not counted. seen is read only after
                               // join(), so the two threads never use it at the same time.
                               ScopedRealtimeWatch watch;
                               for (auto* parameter : processor.getParameters())
                                   parameter->setValueNotifyingHost (value);
                               seen = watch.violations();
                           });
        audio.join();
        return seen;
    };
    // The same changes with and without the bar, as listeners may skip a value that stays.
    automate (0.2f);
    // The baseline: every parameter goes from 0.2 to 0.7 with no bar present. The return to 0.2
    // afterwards lets the later run make the same step.
    const auto withoutBar = automate (0.7f);
    automate (0.2f);

    prepareX11LikeAHost();
    vantel::LookAndFeel lookAndFeel;
    PresetBar bar { processor };
    bar.setLookAndFeel (&lookAndFeel);
    bar.setBounds (0, 0, 400, 22);
    bar.addToDesktop (0);
    bar.setVisible (true);

    const auto withBar = automate (0.7f);
    // Compared with the baseline and not with zero, as setting the parameters may cost something
    // even without a bar. Only what the bar adds would make a difference.
    EXPECT_EQ (withBar.allocations, withoutBar.allocations);
    EXPECT_EQ (withBar.locks, withoutBar.locks);
    EXPECT_EQ (withBar.systemCalls, withoutBar.systemCalls);

    ASSERT_TRUE (processor.presets.loadPreset ("Snare Plate").wasOk());
    // Lets the bar pick up the load before the parameters move again, so that the plain name is
    // seen first.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (bar.displayedName(), "Snare Plate");
    automate (0.7f);
    // Waits up to 100 times 20 ms, about two seconds, and stops as soon as the star appears. How
    // long it takes depends on the bar's timer.
    for (int tries = 0; tries < 100 && bar.displayedName() != "Snare Plate *"; ++tries)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (bar.displayedName(), "Snare Plate *");
    bar.setLookAndFeel (nullptr);
}

namespace
{
// A bar on screen with its own dialogs, as the editor shows it.
struct ShownBar : testing::Test
{
    // Destroyed in reverse, so the bar goes before the look-and-feel and processor it uses.
    TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    vantel::LookAndFeel lookAndFeel;
    PresetBar bar { processor };

    ShownBar()
    {
        // Before addToDesktop, which opens the first window.
        prepareX11LikeAHost();
        bar.setLookAndFeel (&lookAndFeel);
        bar.setBounds (200, 200, 400, 22);
        bar.addToDesktop (0);
        bar.setVisible (true);
    }

    ~ShownBar() override
    {
        // A test may end with a dialog still open, by intent or through a failed ASSERT. It is
        // closed here, and the loop runs so that it is gone before the bar and the next test.
        if (auto* window = dialog())
            window->exitModalState (0);
        pump();
        bar.setLookAndFeel (nullptr);
    }

    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (100); }

    // Null when nothing is modal, and also when the modal component is not an AlertWindow.
    static juce::AlertWindow* dialog() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

    static void type (juce::Component& window, const juce::String& text)
    {
        // One key at a time through the window's peer, so the text arrives wherever the focus is.
        // Typing therefore fails if the dialog did not give its field the focus.
        for (auto c : text)
            window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
    }
};
} // namespace

TEST_F (ShownBar, SaveAsTakesTheKeyboardSoTypingAndReturnSave)
{
    bar.actions().saveAs();
    pump();
    auto* window = dialog();
    ASSERT_NE (window, nullptr);
    // Passing false asks about the field itself, not its children. Nothing has clicked into it, so
    // the dialog must have given it the focus.
    EXPECT_TRUE (window->getTextEditor ("name")->hasKeyboardFocus (false));
    type (*window, "Typed");
    window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_TRUE (processor.presets.library().fileFor ("Typed").existsAsFile());
    EXPECT_EQ (bar.displayedName(), "Typed");
}

TEST_F (ShownBar, ABlankNameIsRefusedWithTheReasonShown)
{
    bar.actions().saveAs();
    pump();
    ASSERT_NE (dialog(), nullptr);
    type (*dialog(), "   ");
    dialog()->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    // The name dialog has closed by now and a second one has taken its place. The warning icon
    // below tells the message from the question. It is left open for the fixture's destructor to
    // close.
    auto* told = dialog();
    ASSERT_NE (told, nullptr) << "a message, not silence";
    EXPECT_EQ (told->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 0);
}

// The icons sit inside their windows, left of the text, at both scales.
TEST_F (ShownBar, DialogIconsAreDrawnWhole)
{
    struct Case { const char* file; juce::MessageBoxIconType icon; std::function<void()> open; };
    // Each case opens its dialog through the bar's own actions. The callback for the question does
    // nothing, as only the drawing matters here.
    const Case cases[] {
        { "dialog-warning", juce::MessageBoxIconType::WarningIcon, [this] { bar.actions().tell ("Velmora cannot do that, and this is why."); } },
        { "dialog-question", juce::MessageBoxIconType::QuestionIcon,
          [this] { bar.actions().askToConfirm ("Velmora Presets", "Replace it?", "Replace", [] (bool) {}); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        c.open();
        pump();
        auto* window = dialog();
        ASSERT_NE (window, nullptr);
        const auto colour = lookAndFeel.alertIconColour (c.icon);
        for (const auto scale : { 1, 2 })
        {
            const auto image = window->createComponentSnapshot (window->getLocalBounds(), true, (float) scale);
            ASSERT_TRUE (writePng (image, juce::String (c.file) + "-" + juce::String (scale * 100) + ".png"));
            // Grows to the box around every pixel of exactly the icon's colour. Blended pixels at
            // the edges do not count, and nothing else in the dialog may use that colour.
            juce::Rectangle<int> icon;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y) == colour)
                        icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });
            EXPECT_FALSE (icon.isEmpty());
            // An icon cut off by the window would reach its edge, so a margin of 4 pixels, or 8 at
            // double scale, has to stay free all round.
            EXPECT_TRUE (image.getBounds().reduced (4 * scale).contains (icon)) << icon.toString();
            // 80 pixels at scale 1 and 160 at scale 2.
            EXPECT_LE (icon.getRight(), 80 * scale) << "left of the text";
        }
        // Closed before the next case opens its own, because dialog() returns whichever one is
        // modal at the moment.
        window->exitModalState (0);
        pump();
    }
}

namespace
{
// The whole panel in a window, as a host shows it: the keys go where the focus is.
struct ShownPanel : testing::Test
{
    TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    vantel::LookAndFeel lookAndFeel;
    VelmoraPanel panel { processor };

    ShownPanel()
    {
        prepareX11LikeAHost();
        panel.setLookAndFeel (&lookAndFeel);
        panel.addToDesktop (0);
        panel.setVisible (true);
    }

    ~ShownPanel() override { panel.setLookAndFeel (nullptr); }

    PresetBar& bar() { return *dynamic_cast<PresetBar*> (panel.findChildWithID ("presetBar")); }

    // Goes to the focused component by way of the peer. PresetBarFixture's press() differs: it
    // calls the browser whatever has the focus.
    void key (const juce::KeyPress& press) { panel.getPeer()->handleKeyPress (press); }

    // Runs the message loop until the browser lists name, or gives up after ten seconds.
    bool lists (const juce::String& name)
    {
        // Needs an open browser, as its pointer is used unchecked. The rows are read before each
        // wait of 50 ms, so a name already there returns at once.
        for (int i = 0; i < 200; ++i)
        {
            for (int row = 0; row < (int) bar().browser()->rows().size(); ++row)
                if (bar().browser()->rowText (row) == name)
                    return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }
        return false;
    }
};
} // namespace

TEST_F (ShownPanel, TheSearchFieldTakesTheKeysAndReturnLoads)
{
    dynamic_cast<juce::Button&> (*bar().findChildWithID ("nameButton")).triggerClick();
    ShownBar::pump();
    auto* browser = bar().browser();
    ASSERT_NE (browser, nullptr);
    auto* field = browser->findChildWithID ("searchField");
    EXPECT_TRUE (field->hasKeyboardFocus (false));
    for (auto c : juce::String ("cath"))
        key (juce::KeyPress ((int) c, {}, c));
    ShownBar::pump();
    EXPECT_EQ (dynamic_cast<juce::TextEditor&> (*field).getText(), "cath");
    // The rows may follow the typing a little later, so this waits for them before Down is
    // pressed.
    ASSERT_TRUE (lists ("Piano Cathedral"));
    // The focus is in the search field, yet Down has to move the selection in the list, and Return
    // has to load from it.
    key (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (browser->rowText (browser->selectedRow()), "Piano Cathedral");
    key (juce::KeyPress (juce::KeyPress::returnKey));
    ShownBar::pump();
    EXPECT_EQ (processor.presets.currentName(), "Piano Cathedral");
    EXPECT_EQ (bar().browser(), nullptr);
}

// Presets copied into the folder or a category by hand appear while the editor
// is open, and go when they are deleted, without the browser reading anything itself.
TEST_F (ShownPanel, PresetsAddedOrRemovedByOthersAppearAndGo)
{
    ASSERT_TRUE (processor.presets.saveAs ("Mine", false).wasOk());
    dynamic_cast<juce::Button&> (*bar().findChildWithID ("nameButton")).triggerClick();
    ShownBar::pump();
    ASSERT_NE (bar().browser(), nullptr);
    ASSERT_TRUE (lists ("Mine"));

    const auto pads = temp.folder.getChildFile ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    ASSERT_TRUE (temp.folder.getChildFile ("Mine.vstpreset").copyFileTo (pads.getChildFile ("Copied.vstpreset")));
    // Nothing here calls refresh(). The name can only appear because the folder is read again
    // while the loop runs.
    EXPECT_TRUE (lists ("Copied"));
    ASSERT_TRUE (pads.getChildFile ("Copied.vstpreset").deleteFile());
    ASSERT_TRUE (temp.folder.getChildFile ("Mine.vstpreset").copyFileTo (pads.getChildFile ("Later.vstpreset")));
    // Both changes are seen by one reading: once the new one is listed, the deleted one is not.
    ASSERT_TRUE (lists ("Later"));
    bool gone = true;
    // Goes through the rows as they are now, with no waiting: lists() would keep looking for ten
    // seconds before it could say that Copied is missing.
    for (int row = 0; row < (int) bar().browser()->rows().size(); ++row)
        gone = gone && bar().browser()->rowText (row) != "Copied";
    EXPECT_TRUE (gone);
}

// A preset copied into a category that is already there changes that
// subfolder alone, never the preset folder: it appears all the same.
TEST_F (ShownPanel, APresetCopiedIntoAnExistingCategoryAppears)
{
    // The category exists before the browser opens, so the copy made later adds no entry to the
    // preset folder itself.
    const auto pads = temp.folder.getChildFile ("Pads");
    ASSERT_TRUE (pads.createDirectory());
    ASSERT_TRUE (processor.presets.saveAs ("Mine", false).wasOk());
    ASSERT_TRUE (temp.folder.getChildFile ("Mine.vstpreset").copyFileTo (pads.getChildFile ("First.vstpreset")));
    dynamic_cast<juce::Button&> (*bar().findChildWithID ("nameButton")).triggerClick();
    ShownBar::pump();
    ASSERT_NE (bar().browser(), nullptr);
    ASSERT_TRUE (lists ("First"));
    // Past the reading that confirms the last change: from here only a moved stamp brings news.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2 * velmora::PresetCatalog::pollMilliseconds + 500);

    // The top folder's stamp, taken just before the copy and compared just after. If it had moved,
    // the new preset could have been noticed through it, and the test would say nothing about the
    // subfolder.
    const auto top = velmora::SafeFiles::changeStamp (temp.folder.getFullPathName().toStdString());
    ASSERT_TRUE (temp.folder.getChildFile ("Mine.vstpreset").copyFileTo (pads.getChildFile ("Second.vstpreset")));
    ASSERT_EQ (velmora::SafeFiles::changeStamp (temp.folder.getFullPathName().toStdString()), top) << "the preset folder itself is as it was";
    EXPECT_TRUE (lists ("Second"));
}
