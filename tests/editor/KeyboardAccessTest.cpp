/*
 * Opens the real editor in a window of its own, sends it keys, and compares where the focus lands,
 * what the parameters read and what the accessibility handlers report. The fixture's press() hands
 * a key to the focused component and then up through its parents, so the focus has to be placed
 * first, by Tab or grabKeyboardFocus(). Controls are found by component ID and parameters by
 * handle. ParameterLog counts the gestures a host would see, and the knob keys run from a table of
 * cases.
 */
#include <gtest/gtest.h>

#include "ParameterLog.h"
#include "editor/PresetBar.h"
#include "editor/ShimmerSpectrum.h"
#include "editor/VelmoraEditor.h"
#include "kit/LookAndFeel.h"
#include "parameters/ParameterTable.h"
#include "processor/VelmoraProcessor.h"
#include "tests/kit/KitTestSupport.h"
#include "tests/support/X11Host.h"

namespace
{
using velmora::test::ParameterLog;
using velmora::test::setPlainValue;

const juce::KeyPress tab { juce::KeyPress::tabKey };
const juce::KeyPress shiftTab { juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0 };

// The editor in a window of its own: keyboard focus needs a window.
struct KeyboardTest : testing::Test
{
    // Members are destroyed in reverse order, so the editor goes before the processor it was built
    // on. Keep the processor first.
    VelmoraProcessor processor;
    std::unique_ptr<VelmoraEditor> editor;

    // The skip has to stand in SetUp: gtest then leaves the test body out, and the editor, still
    // null, is not touched.
    void SetUp() override
    {
        if (! velmora::test::hasDisplay())
            GTEST_SKIP() << "keyboard focus needs a display";
        velmora::test::prepareX11LikeAHost();
        editor = std::make_unique<VelmoraEditor> (processor);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // The ID must be that of a direct child of the panel, as findChildWithID looks no deeper and
    // the result is dereferenced at once.
    juce::Component& child (const juce::String& id) { return *editor->getPanel().findChildWithID (id); }
    juce::Component& knob (Parameters::Handle h) { return child (juce::String (Parameters::entry (h).id) + "Knob"); }
    juce::RangedAudioParameter& parameter (Parameters::Handle h) { return Parameters::in (processor.apvts, h); }

    // What a keyboard press does where the focus is: the focused control first, then its parents.
    void press (const juce::KeyPress& key)
    {
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
            if (c->keyPressed (key))
                return;
        // Reached when nothing is focused, so that the loop has no steps, or when the key was
        // refused all the way up. A Tab pressed before anything has the focus still reaches the
        // editor this way.
        editor->keyPressed (key);
    }

    static juce::String focusedTitle()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr ? "(none)" : focused->getTitle().isNotEmpty() ? focused->getTitle() : focused->getName();
    }
};

// Reading order: the header, the freeze row, the spectrum's handles, then each column top to bottom.
const char* const tabOrder[] = {
    "Reset Size", "Previous Preset", "Presets", "Next Preset", "LOCK MIX", "About",
    "Freeze", "Freeze Mode", "Clear",
    "Low Cut", "High Cut",
    "Pre-Delay Sync", "Pre-Delay", "Size", "Decay", "Damping", "Modulation",
    "Pitch", "Mode", "Bloom", "Shimmer",
    "Duck", "Width", "Mix", "Output",
};

TEST_F (KeyboardTest, TabMovesThroughEveryControlInReadingOrderAndShiftTabBack)
{
    // The walk is collected before it is compared, so a failure prints the whole order. There are
    // 25 entries, hence 25 presses.
    std::vector<juce::String> forward;
    for (size_t i = 0; i < std::size (tabOrder); ++i)
    {
        press (tab);
        forward.push_back (focusedTitle());
    }
    EXPECT_EQ (forward, std::vector<juce::String> (std::begin (tabOrder), std::end (tabOrder)));

    // Press 26 comes round to Reset Size. Shift+Tab then crosses the same seam backwards, to
    // Output, and takes an ordinary step back to Mix.
    press (tab);
    EXPECT_EQ (focusedTitle(), tabOrder[0]) << "Tab wraps round within the editor";
    press (shiftTab);
    EXPECT_EQ (focusedTitle(), tabOrder[std::size (tabOrder) - 1]);
    press (shiftTab);
    EXPECT_EQ (focusedTitle(), tabOrder[std::size (tabOrder) - 2]);
}

// A click into a knob's value box puts the focus inside the knob: Tab moves on from the knob.
TEST_F (KeyboardTest, TabMovesOnFromAKnobsValueBox)
{
    auto& preDelay = dynamic_cast<juce::Slider&> (knob (Parameters::Handle::preDelay));
    preDelay.showTextBox();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    ASSERT_NE (focused, nullptr);
    // Establishes that the focus is below the knob and not on it. Otherwise the Tab that follows
    // would only repeat the ordinary step from Pre-Delay to Size.
    ASSERT_TRUE (preDelay.isParentOf (focused));
    press (tab);
    EXPECT_EQ (focusedTitle(), "Size");
}

TEST_F (KeyboardTest, UnfreezeJoinsTheOrderWhileFrozen)
{
    // This value is normalised, so 1 is on. tabOrder holds the order with freeze at its default,
    // where Freeze leads to Freeze Mode; with freeze on, Unfreeze is the next stop instead.
    parameter (Parameters::Handle::freeze).setValueNotifyingHost (1.0f);
    child ("freezeButton").grabKeyboardFocus();
    press (tab);
    EXPECT_EQ (focusedTitle(), "Unfreeze");
}

TEST_F (KeyboardTest, FocusRingShowsAfterTabAndHidesAfterAClick)
{
    auto* lookAndFeel = dynamic_cast<vantel::LookAndFeel*> (&editor->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    EXPECT_FALSE (lookAndFeel->focusRingsShown);
    press (tab);
    EXPECT_TRUE (lookAndFeel->focusRingsShown);
    EXPECT_TRUE (juce::Component::getCurrentlyFocusedComponent()->hasFocusOutline());

    // A click on a knob, through the window as the pointer makes it.
    const auto at = editor->getLocalPoint (&knob (Parameters::Handle::mix), knob (Parameters::Handle::mix).getLocalBounds().getCentre()).toFloat();
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    // Left button down, then no button at the same point: a press and release without a drag. Sent
    // through the peer, it reaches the component under the pointer by JUCE's own dispatch.
    peer->handleMouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, juce::Time::currentTimeMillis());
    peer->handleMouseEvent (source, at, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
    EXPECT_FALSE (lookAndFeel->focusRingsShown);
}

struct KeyCase
{
    Parameters::Handle knob;
    int key;
    const char* text;
};

class KnobKeys : public KeyboardTest, public testing::WithParamInterface<KeyCase> {};

// From the default: the arrows a hundredth of the travel, the page keys a tenth, Home and End the ends, Delete the default.
TEST_P (KnobKeys, StepTheValueAsOneGesture)
{
    const auto [handle, key, text] = GetParam();
    auto& p = parameter (handle);
    // getDefaultValue() is normalised and setPlainValue takes real units, hence the conversion.
    // Delete starts one unit off the default, for mix at 36 %, because from 35 % a key that did
    // nothing would also end at 35 %.
    setPlainValue (p, p.convertFrom0to1 (p.getDefaultValue()) + (key == juce::KeyPress::deleteKey ? 1.0f : 0.0f));
    knob (handle).grabKeyboardFocus();

    // Made after the starting value is set, so only what the key does is counted.
    ParameterLog log (p);
    press (juce::KeyPress (key));
    EXPECT_EQ (p.getCurrentValueAsText(), juce::String (text)) << Parameters::entry (handle).name;
    // A host groups the changes between a begin and its end, so one key press must give exactly
    // one pair.
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_EQ (log.gestureEnds, 1);
}

using H = Parameters::Handle;
using K = juce::KeyPress;
// Mix starts at 35 % on a travel of 100, so an arrow gives 36 or 34 and a page key 45 or 25.
// Output's texts are what a 48 dB travel gives from 0 dB: a hundredth is 0.48, shown as +0.5 dB,
// and a tenth is 4.8. A new range, default or text format needs new texts here.
INSTANTIATE_TEST_SUITE_P (
    Keys, KnobKeys,
    testing::Values (KeyCase { H::mix, K::rightKey, "36 %" }, KeyCase { H::mix, K::upKey, "36 %" }, KeyCase { H::mix, K::leftKey, "34 %" },
                     KeyCase { H::mix, K::downKey, "34 %" }, KeyCase { H::mix, K::pageUpKey, "45 %" }, KeyCase { H::mix, K::pageDownKey, "25 %" },
                     KeyCase { H::mix, K::homeKey, "0 %" }, KeyCase { H::mix, K::endKey, "100 %" }, KeyCase { H::mix, K::deleteKey, "35 %" },
                     KeyCase { H::mix, K::backspaceKey, "35 %" }, KeyCase { H::output, K::rightKey, "+0.5 dB" },
                     KeyCase { H::output, K::pageDownKey, "-4.8 dB" }, KeyCase { H::output, K::homeKey, "-24.0 dB" },
                     KeyCase { H::preDelay, K::endKey, "500 ms" }, KeyCase { H::preDelay, K::homeKey, "0 ms" },
                     KeyCase { H::preDelay, K::deleteKey, "20 ms" }, KeyCase { H::decay, K::endKey, "20.0 s" },
                     KeyCase { H::damping, K::homeKey, "1.0 kHz" }, KeyCase { H::width, K::pageUpKey, "115 %" }));

TEST_F (KeyboardTest, SpectrumHandlesTakeTheKnobsKeysAndKeepTheirGap)
{
    auto& spectrum = dynamic_cast<ShimmerSpectrum&> (child ("spectrum"));
    auto& lowCut = parameter (H::lowCut);
    auto& highCut = parameter (H::highCut);

    spectrum.handleControl (0).grabKeyboardFocus();
    ParameterLog log (lowCut);
    // End asks for the top, but the high cut has to stay 100 Hz above and ends at 20 kHz itself,
    // so the low cut stops at 19.9 kHz.
    press (juce::KeyPress (K::endKey));
    EXPECT_EQ (lowCut.getCurrentValueAsText(), "19.9 kHz");
    EXPECT_EQ (highCut.getCurrentValueAsText(), "20 kHz") << "pushed to keep 100 Hz above";
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_EQ (log.gestureEnds, 1);

    // Puts the low cut back at 150 Hz, above where Home sends the high cut. On its way to 100 Hz
    // the high cut then has to push the low cut down, here to 20 Hz.
    press (juce::KeyPress (K::deleteKey));
    EXPECT_EQ (lowCut.getCurrentValueAsText(), "150 Hz");
    spectrum.handleControl (1).grabKeyboardFocus();
    press (juce::KeyPress (K::homeKey));
    EXPECT_EQ (highCut.getCurrentValueAsText(), "100 Hz");
    EXPECT_EQ (lowCut.getCurrentValueAsText(), "20 Hz");
}

TEST_F (KeyboardTest, SpaceAndReturnPressButtonsAndFlipSwitches)
{
    auto& freeze = parameter (H::freeze);
    child ("freezeButton").grabKeyboardFocus();
    press (juce::KeyPress (K::spaceKey));
    // Polled rather than read at once, as a button's click may arrive through the message loop.
    // The switch further down is read straight after the press.
    EXPECT_TRUE (vantel::test::pumpUntil ([&] { return freeze.getValue() > 0.5f; })) << "Space presses FREEZE";

    child ("unfreezeButton").grabKeyboardFocus();
    press (juce::KeyPress (K::returnKey));
    EXPECT_TRUE (vantel::test::pumpUntil ([&] { return freeze.getValue() < 0.5f; })) << "Return presses UNFREEZE";

    auto& shifter = parameter (H::shifter);
    child ("shifterSwitch").grabKeyboardFocus();
    // The order matters: the switch starts at Grains and each key has to move it to the other
    // side, so no press can pass by leaving it where it was.
    for (const auto& [key, text] : { std::pair { K::spaceKey, "Vocoder" }, std::pair { K::returnKey, "Grains" },
                                     std::pair { K::rightKey, "Vocoder" }, std::pair { K::leftKey, "Grains" } })
    {
        ParameterLog log (shifter);
        press (juce::KeyPress (key));
        EXPECT_EQ (shifter.getCurrentValueAsText(), text);
        EXPECT_EQ (log.gestureBegins, 1);
    }

    // 1095 is one and a half times the design width of 730, so the check below depends on the logo
    // resizing the window.
    editor->setSize (1095, 820);
    child ("logo").grabKeyboardFocus();
    press (juce::KeyPress (K::returnKey));
    EXPECT_EQ (editor->getWidth(), 730) << "Return on the logo returns the window to its design size";

    child ("infoButton").grabKeyboardFocus();
    press (juce::KeyPress (K::returnKey));
    EXPECT_TRUE (child ("aboutPanel").isVisible());
}

// On the about page Tab reaches its links, which Return follows as a click does.
TEST_F (KeyboardTest, AboutPageLinksTakeTheKeyboard)
{
    child ("infoButton").grabKeyboardFocus();
    press (juce::KeyPress (K::returnKey));
    auto& about = child ("aboutPanel");
    ASSERT_TRUE (about.isVisible());
    auto* webLink = about.findChildWithID ("webLink");
    auto* licensesLink = about.findChildWithID ("licensesLink");
    ASSERT_NE (webLink, nullptr);
    ASSERT_NE (licensesLink, nullptr);

    std::vector<juce::Component*> reached;
    // Six presses are a ceiling, not a count of stops: both links have to turn up among them, in
    // whatever order.
    for (int i = 0; i < 6; ++i)
    {
        press (tab);
        reached.push_back (juce::Component::getCurrentlyFocusedComponent());
    }
    EXPECT_NE (std::find (reached.begin(), reached.end(), webLink), reached.end());
    EXPECT_NE (std::find (reached.begin(), reached.end(), licensesLink), reached.end());
    for (auto* link : { webLink, licensesLink })
        EXPECT_EQ (link->getAccessibilityHandler()->getRole(), juce::AccessibilityRole::hyperlink);

    licensesLink->grabKeyboardFocus();
    press (juce::KeyPress (K::returnKey));
    auto* licenses = about.findChildWithID ("licensesView");
    ASSERT_NE (licenses, nullptr);
    EXPECT_TRUE (licenses->isVisible());
}

// Every control names itself as the parameter table names its parameter and reads out its value.
TEST_F (KeyboardTest, EveryControlHasItsRoleTitleAndValueText)
{
    // Both values are set before the table is filled, because the knob texts are read from the
    // parameters at that moment.
    setPlainValue (parameter (H::preDelay), 250.0f);
    setPlainValue (parameter (H::shifter), 1.0f);

    using Role = juce::AccessibilityRole;
    std::vector<std::tuple<juce::Component*, Role, juce::String, juce::String>> expected;
    for (const auto& place : panelKnobs)
        expected.emplace_back (&knob (place.parameter), Role::slider, Parameters::entry (place.parameter).name,
                               parameter (place.parameter).getCurrentValueAsText());
    auto& spectrum = dynamic_cast<ShimmerSpectrum&> (child ("spectrum"));
    expected.emplace_back (&spectrum.handleControl (0), Role::slider, "Low Cut", "150 Hz");
    expected.emplace_back (&spectrum.handleControl (1), Role::slider, "High Cut", "4.5 kHz");
    expected.emplace_back (&child ("shifterSwitch"), Role::toggleButton, "Mode", "Vocoder");
    expected.emplace_back (&child ("freezeModeSwitch"), Role::toggleButton, "Freeze Mode", "Single");
    expected.emplace_back (&child ("pitchBox"), Role::comboBox, "Pitch", juce::String::fromUTF8 ("\u221212  \u00b7  1 octave"));
    expected.emplace_back (&child ("freezeButton"), Role::button, "Freeze", "");
    expected.emplace_back (&child ("clearButton"), Role::button, "Clear", "");
    expected.emplace_back (&child ("syncButton"), Role::button, "Pre-Delay Sync", "");
    expected.emplace_back (&child ("infoButton"), Role::button, "About", "");
    expected.emplace_back (&child ("logo"), Role::button, "Reset Size", "");

    for (const auto& [component, role, title, value] : expected)
    {
        auto* handler = component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr) << title;
        EXPECT_EQ (handler->getRole(), role) << title;
        EXPECT_EQ (handler->getTitle(), title);
        auto* valueInterface = handler->getValueInterface();
        // A control without a value interface counts as an empty text, which is how the plain
        // buttons are listed.
        EXPECT_EQ (valueInterface != nullptr ? valueInterface->getCurrentValueAsString() : juce::String(), value) << title;
    }
    // The knob rows compare the handler's text with one from the same parameter; this fixed text
    // also pins down the number and its unit.
    EXPECT_EQ (knob (H::preDelay).getAccessibilityHandler()->getValueInterface()->getCurrentValueAsString(), "250 ms");
}

TEST_F (KeyboardTest, AssistiveTechnologySetsHandlesAsOneGesture)
{
    auto& spectrum = dynamic_cast<ShimmerSpectrum&> (child ("spectrum"));
    auto& lowCut = parameter (H::lowCut);
    ParameterLog log (lowCut);
    // The handle's interface takes plain hertz, not a position from 0 to 1.
    spectrum.handleControl (0).getAccessibilityHandler()->getValueInterface()->setValue (300.0);
    EXPECT_EQ (lowCut.getCurrentValueAsText(), "300 Hz");
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_EQ (log.gestureEnds, 1);

    auto& shifter = parameter (H::shifter);
    child ("shifterSwitch").getAccessibilityHandler()->getActions().invoke (juce::AccessibilityActionType::press);
    EXPECT_EQ (shifter.getCurrentValueAsText(), "Vocoder");
}

TEST_F (KeyboardTest, PresetBrowserIsAListThatKeepsItsKeys)
{
    auto& bar = dynamic_cast<PresetBar&> (child ("presetBar"));
    bar.toggleBrowser();
    ASSERT_NE (bar.browser(), nullptr);
    auto* list = bar.browser()->findChildWithID ("presetList");
    if (list == nullptr)
        for (auto* c : bar.browser()->getChildren())
            if (dynamic_cast<juce::ListBox*> (c) != nullptr)
                list = c;
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getAccessibilityHandler()->getRole(), juce::AccessibilityRole::list);

    const auto before = bar.browser()->selectedRow();
    // Sent straight to the browser, so the result does not hang on where the focus is.
    bar.browser()->keyPressed (juce::KeyPress (K::downKey));
    EXPECT_NE (bar.browser()->selectedRow(), before) << "Down still moves in the list";
}
} // namespace
