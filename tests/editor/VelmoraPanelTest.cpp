/*
 * Drives a real panel and processor through clicks, parameter changes and audio blocks, then
 * compares bounds, texts, pixels and parameter values with fixed expectations. One fixture owns
 * the processor and the panel and finds controls by component ID. A click travels through the
 * message queue to a parameter or a request held by the processor, and a parameter change travels
 * back to the controls. Results of a click can therefore be read only after the message loop has
 * run, and a clear request stays waiting until a block is processed.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ParameterLog.h"
#include "SignalPlayer.h"
#include "editor/ShimmerSpectrum.h"
#include "editor/TwoWaySwitch.h"
#include "editor/VelmoraPanel.h"
#include "hosting/TempoPlayHead.h"
#include "kit/AboutPanel.h"
#include "kit/Fonts.h"
#include "kit/Logo.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "processor/VelmoraProcessor.h"

#include <optional>

using namespace velmora::test;

namespace
{
// GoogleTest builds a new fixture for each test, so parameters, requests and panel state never
// carry over from one test to the next.
struct PanelFixture : testing::Test
{
    VelmoraProcessor processor;
    vantel::LookAndFeel lookAndFeel;
    // Declared last so that it is destroyed first: the panel is built on the processor and draws
    // with the look-and-feel, so both must outlive it.
    std::unique_ptr<VelmoraPanel> panel;

    PanelFixture()
    {
        // A blue accent, so the "Tail" entry can never be mistaken for the frozen yellow.
        processor.accentHue.store (0.6f);
        // The hue is read from the processor on each call, not copied once. It is set before
        // makePanel so that the first panel already has its accent source.
        lookAndFeel.hueSource = [this] { return processor.accentHue.load(); };
        makePanel();
    }

    ~PanelFixture() override
    {
        // Detaches the look-and-feel while both objects are still alive, before the members are
        // torn down.
        panel->setLookAndFeel (nullptr);
    }

    // Also called by tests in mid-run to reopen the editor on a processor that has already changed
    // state. References from child() to the old panel's controls are dead afterwards.
    void makePanel()
    {
        if (panel != nullptr)
            panel->setLookAndFeel (nullptr);

        // Destroys the old panel before the new one is built, so two panels are never attached to
        // the processor at the same time. Assigning directly would construct the second while the
        // first still lived.
        panel.reset();
        panel = std::make_unique<VelmoraPanel> (processor);
        panel->setLookAndFeel (&lookAndFeel);
    }

    // Finds direct children of the panel, not deeper ones, and records a failure naming the ID
    // when it is unknown or the component has another type. The default type suits checks of
    // bounds or enablement.
    template <typename Type = juce::Component>
    Type& child (const juce::String& id)
    {
        auto* c = dynamic_cast<Type*> (panel->findChildWithID (id));
        EXPECT_NE (c, nullptr) << id;
        return *c;
    }

    juce::RangedAudioParameter& parameter (Parameters::Handle handle) { return Parameters::in (processor.apvts, handle); }

    // Text width in whole pixels with the font the small buttons are expected to use. The tests
    // add 18 for padding, so a change of size or kerning in the panel must be repeated here.
    static int measured (const juce::String& text)
    {
        return juce::roundToInt (vantel::Fonts::glyphWidth (vantel::Fonts::regular (11.0f).withExtraKerningFactor (0.12f), text));
    }

    // triggerClick only posts a message, so the flush is what makes the click take effect before
    // the caller's next check.
    void clickButton (const char* id) { child<juce::Button> (id).triggerClick(); flush(); }

    // Button clicks arrive asynchronously, as they do from a real mouse.
    static void flush() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Counts pixels of the legend row left of the freeze group drawn in the frozen colour.
    int frozenLegendPixels()
    {
        // Image pixels are addressed with panel coordinates below, which needs a snapshot at one
        // pixel per unit.
        const auto image = snapshot (*panel);
        // Stops short of the freeze button, whose own frozen colouring would otherwise be counted
        // as legend.
        const auto row = panel->legendArea.withRight (child ("freezeButton").getX() - 1);
        int n = 0;

        for (int y = row.getY(); y < row.getBottom(); ++y)
            for (int x = row.getX(); x < row.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Counts yellow as strong red and green with weak blue. A pixel of 220, 190, 60
                // counts, while 60, 130, 230 fails on red and blue alike.
                n += (c.getRed() > 150 && c.getGreen() > 130 && c.getBlue() < 100) ? 1 : 0;
            }

        return n;
    }
};
} // namespace

TEST_F (PanelFixture, ChildrenSitWhereTheDesignPutsThem)
{
    // The coordinates below hold for this size alone, so a different default size stops the test
    // here instead of failing line after line.
    ASSERT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 730, 547));

    const auto& logo = child<vantel::Logo> ("logo");
    // The logo's width follows from its artwork: a drawing height of 31.68 times the aspect ratio.
    // Art three times as wide as high gives 95.04, rounded to 95.
    const auto logoWidth = juce::roundToInt (31.68f * logo.artBounds.getWidth() / logo.artBounds.getHeight());
    EXPECT_GT (logoWidth, 0);

    // The pitch box and shifter switch span the two knobs beneath them: 323 + 168 = 491, the same
    // right edge as the shimmer knob at 409 + 82.
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "logo", { 20, 17, logoWidth, 32 } },
        { "infoButton", { 693, 24, 17, 17 } },
        { "spectrum", { 20, 82, 690, 203 } },
        { "pitchBox", { 323, 346, 168, 28 } },
        { "shifterSwitch", { 323, 396, 168, 26 } },
        { "preDelayKnob", { 22, 341, 82, 82 } },
        { "sizeKnob", { 108, 341, 82, 82 } },
        { "decayKnob", { 194, 341, 82, 82 } },
        { "dampingKnob", { 52, 449, 82, 82 } },
        { "modulationKnob", { 164, 449, 82, 82 } },
        { "bloomKnob", { 323, 449, 82, 82 } },
        { "shimmerKnob", { 409, 449, 82, 82 } },
        { "duckKnob", { 539, 341, 82, 82 } },
        { "widthKnob", { 625, 341, 82, 82 } },
        { "mixKnob", { 539, 449, 82, 82 } },
        { "outputKnob", { 625, 449, 82, 82 } },
        { "aboutPanel", { 0, 0, 730, 547 } },
    };

    for (const auto& [id, bounds] : expected)
        EXPECT_EQ (child (id).getBounds(), bounds) << id;
}

TEST_F (PanelFixture, LayoutRectanglesMatchTheDesign)
{
    // The header ends at 20 + 659 = 679, which leaves 14 pixels before the info button at 693.
    EXPECT_EQ (panel->headerArea, juce::Rectangle<int> (20, 18, 659, 30));
    EXPECT_EQ (panel->legendArea, juce::Rectangle<int> (20, 60, 690, 16));
    // The three columns tile the inner width without gaps: 20 + 258 = 278, 278 + 258 = 536 and 536
    // + 174 = 710.
    EXPECT_EQ (panel->reverbArea, juce::Rectangle<int> (20, 299, 258, 232));
    EXPECT_EQ (panel->pitchArea, juce::Rectangle<int> (278, 299, 258, 232));
    EXPECT_EQ (panel->outputArea, juce::Rectangle<int> (536, 299, 174, 232));
    EXPECT_EQ (panel->reverbTitleArea, juce::Rectangle<int> (20, 297, 258, 18));
    EXPECT_EQ (panel->pitchTitleArea, juce::Rectangle<int> (278, 297, 258, 18));
    EXPECT_EQ (panel->outputTitleArea, juce::Rectangle<int> (536, 297, 174, 18));
    // Both dividers lie 21 pixels inside the pitch column: 278 + 21 = 299 and 536 - 21 = 515.
    EXPECT_EQ (panel->reverbPitchDividerX, 299);
    EXPECT_EQ (panel->pitchOutputDividerX, 515);
}

TEST_F (PanelFixture, LegendRowButtonsAreSizedFromTheirTexts)
{
    const auto clear = child ("clearButton").getBounds();
    // The right edge is fixed at 710 and the text decides the left one. At y 59 and 18 high, the
    // button overhangs the 16-pixel legend row by one pixel above and below.
    EXPECT_EQ (clear, juce::Rectangle<int> (710 - (measured ("CLEAR") + 18), 59, measured ("CLEAR") + 18, 18));

    const auto freeze = child ("freezeButton").getBounds();
    const auto unfreeze = child ("unfreezeButton").getBounds();
    const auto mode = child<TwoWaySwitch> ("freezeModeSwitch").getBounds();

    EXPECT_EQ (freeze.getWidth(), measured ("FREEZE") + 18);
    EXPECT_EQ (unfreeze.getWidth(), measured ("UNFREEZE") + 18);
    // The switch reports a fractional group width, so it is rounded up to keep the texts from
    // being cut, with one pixel more on either side in total two.
    EXPECT_EQ (mode.getWidth(), (int) std::ceil (child<TwoWaySwitch> ("freezeModeSwitch").getGroupWidth()) + 2);
    EXPECT_EQ (unfreeze.getX(), freeze.getRight() + 6);
    EXPECT_EQ (mode.getX(), unfreeze.getRight() + 12);

    for (auto r : { freeze, unfreeze, mode })
    {
        EXPECT_EQ (r.getY(), 59);
        EXPECT_EQ (r.getHeight(), 18);
    }
}

TEST_F (PanelFixture, FreezeGroupStaysCentredAndClearFlushRightAtAnyWidth)
{
    // Includes an odd width, where exact centring is impossible, and sizes on both sides of the
    // default.
    for (auto width : { 730, 731, 900, 600 })
    {
        panel->setSize (width, 547);
        const auto legend = panel->legendArea;
        const auto groupLeft = child ("freezeButton").getX();
        const auto groupRight = child ("freezeModeSwitch").getRight();

        // Compares doubled centres to stay in whole numbers: left plus right is twice the group's
        // centre. At width 730 the legend gives 20 * 2 + 690 = 730, and a difference of 2 means
        // one pixel off centre.
        EXPECT_LE (std::abs ((groupLeft + groupRight) - (legend.getX() * 2 + legend.getWidth())), 2) << width;
        EXPECT_EQ (child ("clearButton").getRight(), legend.getRight()) << width;
    }
}

TEST_F (PanelFixture, NarrowPanelProducesNoNegativeSizes)
{
    // With 20-pixel margins on both sides, a width of 30 would leave 30 - 40 = -10 and a width of
    // 45 leaves 5, so the sizes cover both a layout that must clamp and one that barely fits.
    for (auto [w, h] : { std::pair { 30, 20 }, std::pair { 0, 0 }, std::pair { 100, 300 }, std::pair { 45, 547 } })
    {
        panel->setSize (w, h);

        for (auto r : { panel->headerArea, panel->legendArea, panel->reverbArea, panel->pitchArea, panel->outputArea,
                        panel->reverbTitleArea, panel->pitchTitleArea, panel->outputTitleArea })
        {
            EXPECT_GE (r.getWidth(), 0) << w << " x " << h;
            EXPECT_GE (r.getHeight(), 0) << w << " x " << h;
        }

        for (auto* c : panel->getChildren())
        {
            EXPECT_GE (c->getWidth(), 0) << c->getComponentID().toStdString();
            EXPECT_GE (c->getHeight(), 0) << c->getComponentID().toStdString();
        }

        // An empty panel has no picture to take, so the 0 x 0 case checks the layout alone.
        if (w > 0 && h > 0)
        {
            EXPECT_TRUE (snapshot (*panel).isValid());
        }
    }
}

TEST_F (PanelFixture, FreezeTwiceFreezesThenAsksForANewLayer)
{
    auto& freeze = parameter (Parameters::Handle::freeze);
    // Watches the freeze parameter from before the first click, so the counts below cover both
    // clicks.
    ParameterLog log (freeze);

    clickButton ("freezeButton");
    EXPECT_EQ (plainValue (freeze), 1.0f);
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_FALSE (processor.refreezeRequestWaiting());
    EXPECT_TRUE (child<juce::Button> ("freezeButton").getToggleState());
    EXPECT_TRUE (child ("unfreezeButton").isEnabled());

    clickButton ("freezeButton");
    EXPECT_EQ (plainValue (freeze), 1.0f);
    // The second click must not touch the freeze parameter again, as the unchanged gesture count
    // shows. It leaves a request with the processor, still waiting because no block has run.
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_TRUE (processor.refreezeRequestWaiting());
}

TEST_F (PanelFixture, ClearFlushesAndUnfreezesOnlyWhenFrozen)
{
    auto& freeze = parameter (Parameters::Handle::freeze);
    ParameterLog log (freeze);

    clickButton ("clearButton");
    EXPECT_TRUE (processor.clearRequestWaiting());
    // A block takes the request.
    juce::AudioBuffer<float> none (2, 0);
    juce::MidiBuffer midi;
    // Even a block of no samples must take the request. Without this step the flag would still be
    // up from the first click, and the check after the second would prove nothing.
    processor.processBlock (none, midi);
    EXPECT_FALSE (processor.clearRequestWaiting());
    EXPECT_EQ (log.gestureBegins, 0);
    EXPECT_EQ (plainValue (freeze), 0.0f);

    setPlainValue (freeze, 1.0f);
    clickButton ("clearButton");
    EXPECT_TRUE (processor.clearRequestWaiting());
    EXPECT_EQ (plainValue (freeze), 0.0f);
    // One gesture in total: the click while unfrozen made none, and the direct parameter change
    // above is not counted as one.
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_EQ (log.gestureEnds, 1);
    EXPECT_FALSE (child<juce::Button> ("freezeButton").getToggleState());
}

TEST_F (PanelFixture, UnfreezeIsDisabledWhileNotFrozen)
{
    auto& freeze = parameter (Parameters::Handle::freeze);
    auto& unfreeze = child<juce::Button> ("unfreezeButton");
    EXPECT_FALSE (unfreeze.isEnabled());

    unfreeze.triggerClick();
    flush();
    EXPECT_EQ (plainValue (freeze), 0.0f);

    setPlainValue (freeze, 1.0f);
    // No flush is needed here: a parameter change made on the message thread must reach the button
    // before the call returns.
    EXPECT_TRUE (unfreeze.isEnabled());
    clickButton ("unfreezeButton");
    EXPECT_EQ (plainValue (freeze), 0.0f);
    EXPECT_FALSE (unfreeze.isEnabled());
}

TEST_F (PanelFixture, OpeningWhileFrozenShowsTheFrozenState)
{
    setPlainValue (parameter (Parameters::Handle::freeze), 1.0f);
    // The new panel sees no change of the parameter, so it must read the frozen state while it is
    // being built.
    makePanel();

    EXPECT_TRUE (child<juce::Button> ("freezeButton").getToggleState());
    EXPECT_TRUE (child ("unfreezeButton").isEnabled());
    EXPECT_GT (frozenLegendPixels(), 20);
}

TEST_F (PanelFixture, LegendShowsFrozenOnlyWhileFrozen)
{
    EXPECT_EQ (frozenLegendPixels(), 0);
    setPlainValue (parameter (Parameters::Handle::freeze), 1.0f);
    EXPECT_GT (frozenLegendPixels(), 20);
    setPlainValue (parameter (Parameters::Handle::freeze), 0.0f);
    EXPECT_EQ (frozenLegendPixels(), 0);
}

TEST_F (PanelFixture, PitchBoxAndPitchFollowEachOtherWithoutFeedback)
{
    auto& pitch = parameter (Parameters::Handle::pitch);
    auto& box = child<juce::ComboBox> ("pitchBox");
    ParameterLog log (pitch);

    // Box IDs start at 1 because JUCE keeps 0 for no selection, while the parameter's choices
    // start at 0: ID 2 stands for value 1.
    EXPECT_EQ (box.getSelectedId(), 2); // default -12
    // The literal is split after the escape because a hex escape takes in every hex digit that
    // follows, so the 12 would otherwise become part of it.
    EXPECT_EQ (box.getText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "12  \xc2\xb7  1 octave")));
    // getItemText counts places in the list from zero and does not take an ID. Place 1 and ID 2
    // are different entries here, so the two must not be interchanged.
    EXPECT_EQ (box.getItemText (1), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "24  \xc2\xb7  2 octaves")));

    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (plainValue (pitch), 0.0f);
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_EQ (log.gestureEnds, 1);

    setPlainValue (pitch, 1.0f);
    EXPECT_EQ (box.getSelectedId(), 2);
    // Lets any late notification from the box arrive, so that a feedback loop would show in the
    // gesture count.
    flush();
    EXPECT_EQ (log.gestureBegins, 1) << "automation must not come back as a gesture from the box";
    EXPECT_EQ (plainValue (pitch), 1.0f);
}

// One knob with its parameter, in plain units. The moved value must differ from the default, or a
// reset that did nothing would pass.
struct KnobCase
{
    const char* knobId;
    Parameters::Handle parameter;
    float moved;
    float defaultValue;
};

class KnobReset : public PanelFixture, public testing::WithParamInterface<KnobCase> {};

TEST_P (KnobReset, DoubleClickAndAltClickReturnToTheDefault)
{
    const auto& c = GetParam();
    auto& p = parameter (c.parameter);
    auto& knob = child<juce::Slider> (c.knobId);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();

    setPlainValue (p, c.moved);
    // The final argument is the click count. The handler is called directly, so the result can be
    // read without running the message loop.
    knob.mouseDoubleClick (mouseEventAt (knob, centre, juce::ModifierKeys::leftButtonModifier, 2));
    // The tolerance allows for float rounding on the way through the parameter's range.
    EXPECT_NEAR (plainValue (p), c.defaultValue, 1.0e-3f) << "double-click";

    setPlainValue (p, c.moved);
    // Moved away again first, so this check cannot pass on the double-click's result. The release
    // follows to complete the press.
    knob.mouseDown (mouseEventAt (knob, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)));
    knob.mouseUp (mouseEventAt (knob, centre, juce::ModifierKeys::altModifier));
    EXPECT_NEAR (plainValue (p), c.defaultValue, 1.0e-3f) << "alt-click";
}

INSTANTIATE_TEST_SUITE_P (Knobs, KnobReset,
                          testing::Values (KnobCase { "preDelayKnob", Parameters::Handle::preDelay, 250.0f, 20.0f },
                                           KnobCase { "dampingKnob", Parameters::Handle::damping, 2000.0f, 9000.0f },
                                           KnobCase { "outputKnob", Parameters::Handle::output, -12.0f, 0.0f },
                                           KnobCase { "widthKnob", Parameters::Handle::width, 30.0f, 100.0f },
                                           KnobCase { "bloomKnob", Parameters::Handle::bloom, 3.0f, 0.0f }));

TEST_F (PanelFixture, KnobsAreSetUpAsRotariesWithEditableValues)
{
    for (auto* c : panel->getChildren())
    {
        // Picks out the knobs by type, so a slider added to the panel later is held to the same
        // settings.
        auto* knob = dynamic_cast<juce::Slider*> (c);
        if (knob == nullptr)
            continue;

        const auto rotary = knob->getRotaryParameters();
        // Angles run clockwise from the top: 1.25 pi is 225 degrees, at the lower left, and 2.75
        // pi is 495, or 135 after a full turn, at the lower right. The sweep between them is 270
        // degrees.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.9269908f);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.6393795f);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob->isTextBoxEditable());
    }

    EXPECT_TRUE ((bool) child ("outputKnob").getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) child ("mixKnob").getProperties()["bipolar"]);
    EXPECT_EQ (child<juce::Slider> ("preDelayKnob").getTextFromValue (20.0), "20 ms");
}

TEST_F (PanelFixture, InfoButtonOpensTheAboutPageAndLogoAsksForTheDesignSize)
{
    auto& about = child<vantel::AboutPanel> ("aboutPanel");
    EXPECT_FALSE (about.isVisible());
    // JUCE paints later children over earlier ones, so the about page must stay last to cover the
    // other controls.
    EXPECT_EQ (panel->getChildren().getLast(), &about);

    auto& info = child ("infoButton");
    click (info, { 8.0f, 8.0f });
    EXPECT_TRUE (about.isVisible());

    // Exact texts: a new version or a changed dependency has to be entered here as well.
    EXPECT_EQ (about.info.productName, "VELMORA");
    EXPECT_EQ (about.info.version, "0.1.4");
    EXPECT_EQ (about.info.credits, juce::StringArray ({ "JUCE 7.0.5", "Steinberg VST3 SDK 3.7.2" }));
    EXPECT_EQ (about.info.creditsHeading, "Dependencies:");
    EXPECT_TRUE (about.info.url.startsWith ("https://"));
    EXPECT_TRUE (about.info.url.endsWith ("/tools/velmora/"));
    EXPECT_TRUE (about.info.licenses.startsWith ("THIRD-PARTY LICENSES"));

    int resets = 0;
    panel->onResetSize = [&resets] { ++resets; };
    auto& logo = child ("logo");
    logo.mouseDoubleClick (mouseEventAt (logo, { 10.0f, 10.0f }, {}, 2));
    EXPECT_EQ (resets, 1);
}

TEST_F (PanelFixture, TitleEndsAtTheHeaderRightAndTheLogoStartsAtItsLeft)
{
    const auto image = snapshot (*panel);
    EXPECT_TRUE (writePng (image, "panel-100.png"));

    // Columns of the header row that hold anything but background.
    int leftmost = -1, titleRight = -1;

    // Stops before the info button at 693, which would otherwise be taken for the end of the
    // title.
    for (int x = 0; x < 690; ++x)
        for (int y = 18; y < 48; ++y)
            if (image.getPixelAt (x, y) != vantel::Palette::background)
            {
                // Columns are visited from left to right, so the first hit fixes the left edge and
                // the last hit leaves the right one. One differing pixel settles a column, hence
                // the break.
                if (leftmost < 0)
                    leftmost = x;
                titleRight = x;
                break;
            }

    EXPECT_GE (leftmost, 20);
    EXPECT_LE (leftmost, 24);
    // The title ends at the header's right end, 14 pixels left of the info button.
    EXPECT_LE (titleRight, 678);
    // The header covers columns 20 to 678, since its right edge of 679 is exclusive. Up to four
    // columns are allowed for the blank space beside the last letter.
    EXPECT_GE (titleRight, 674);
}

// SYNC mirrors its parameter and sets it as one gesture; while on, the
// Pre-Delay knob shows and turns the note value, and double-clicking it
// returns the note to its default; off again, it is the milliseconds' knob.
TEST_F (PanelFixture, SyncTurnsThePreDelayKnobIntoTheNoteValue)
{
    auto& sync = parameter (Parameters::Handle::preDelaySync);
    auto& note = parameter (Parameters::Handle::preDelayNote);
    ParameterLog log (sync);
    auto& knob = child<juce::Slider> ("preDelayKnob");
    auto& button = child<juce::Button> ("syncButton");
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "20 ms");

    clickButton ("syncButton");
    EXPECT_EQ (plainValue (sync), 1.0f);
    EXPECT_EQ (log.gestureBegins, 1);
    EXPECT_EQ (log.gestureEnds, 1);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "1/16");

    // The index counts three forms per note length, triplet, plain and dotted, from the shortest
    // up. Index 10 is 3 * 3 + 1, the plain 1/8, with its triplet at 9 and its dotted form at 11.
    struct Case { float index; const char* shown; };
    for (const auto c : { Case { 10.0f, "1/8" }, Case { 11.0f, "1/8 D" }, Case { 9.0f, "1/8 T" }, Case { 0.0f, "1/64 T" }, Case { 17.0f, "1/2 D" } })
    {
        knob.setValue (c.index, juce::sendNotificationSync);
        EXPECT_EQ (plainValue (note), c.index);
        EXPECT_EQ (knob.getTextFromValue (knob.getValue()), c.shown);
    }
    // Turning the knob while synced must leave the milliseconds untouched, so they are still there
    // when sync goes off.
    EXPECT_EQ (plainValue (parameter (Parameters::Handle::preDelay)), 20.0f);
    // Index 7 is 2 * 3 + 1, the plain 1/16 that the knob showed when sync came on.
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 7.0);

    setPlainValue (sync, 0.0f);
    flush();
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (knob.getTextFromValue (knob.getValue()), "20 ms");
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 20.0);
}

// SYNC sits in the reverb column's title band, centred over the Pre-Delay
// knob, clear of the title and of the knob's label.
TEST_F (PanelFixture, SyncSitsOverThePreDelayKnob)
{
    const auto sync = child ("syncButton").getBounds();
    const auto knob = child ("preDelayKnob").getBounds();
    EXPECT_EQ (sync.getY(), panel->reverbTitleArea.getY());
    EXPECT_EQ (sync.getHeight(), 18);
    EXPECT_EQ (sync.getWidth(), measured ("SYNC") + 18);
    EXPECT_NEAR (sync.getCentreX(), knob.getCentreX(), 1);
    // The 17 pixels above the knob belong to its label. With the knob at 341 the label starts at
    // 324, and the button ends at 297 + 18 = 315.
    EXPECT_LE (sync.getBottom(), knob.getY() - 17);
    const auto titleWidth = juce::roundToInt (vantel::Fonts::glyphWidth (vantel::Fonts::medium (14.5f).withExtraKerningFactor (0.16f), "REVERB"));
    // The title is centred in its band, so its left edge is the band's centre less half the text
    // width.
    EXPECT_LT (sync.getRight(), panel->reverbTitleArea.getCentreX() - titleWidth / 2);
}

// Synced, a host that gives no tempo is read at 120 bpm and the knob's label
// says so in the frozen colour; with a tempo, or unsynced, the label is Pre-Delay's.
TEST_F (PanelFixture, SyncedWithoutAHostTempoTheLabelSaysSo)
{
    velmora::TempoPlayHead head;
    processor.setPlayHead (&head);
    // The fixture does not prepare the processor, so it is done here before the first block, with
    // a block size matching the buffer below.
    processor.prepareToPlay (48000.0, 64);
    const auto labelPixels = [this]
    {
        // Much longer than a flush: the panel needs time to pick up what the last block found
        // before the picture is taken.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
        const auto image = snapshot (*panel);
        const auto knob = child ("preDelayKnob").getBounds();
        int n = 0;
        // Scans the label strip above the knob, rows 324 to 338 for a knob at 341, and six pixels
        // beyond either side because the longer text may be wider than the knob.
        for (int y = knob.getY() - 17; y < knob.getY() - 2; ++y)
            for (int x = knob.getX() - 6; x < knob.getRight() + 6; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += (c.getRed() > 150 && c.getGreen() > 130 && c.getBlue() < 100) ? 1 : 0;
            }
        return n;
    };
    juce::AudioBuffer<float> block (2, 64);
    juce::MidiBuffer midi;
    // The new tempo reaches the processor only while a block is processed, so setting it and
    // playing one belong together.
    const auto play = [&] (std::optional<double> bpm) { head.bpm = bpm; block.clear(); processor.processBlock (block, midi); };

    play (std::nullopt);
    EXPECT_EQ (labelPixels(), 0);
    setPlainValue (parameter (Parameters::Handle::preDelaySync), 1.0f);
    // No new block is played: the missing tempo found by the last one must still be known when
    // sync is switched on.
    EXPECT_GT (labelPixels(), 20);
    play (96.0);
    EXPECT_EQ (labelPixels(), 0);
    // A tempo of zero must be treated like no tempo at all.
    play (0.0);
    EXPECT_GT (labelPixels(), 20);
    setPlainValue (parameter (Parameters::Handle::preDelaySync), 0.0f);
    EXPECT_EQ (labelPixels(), 0);
    // The play head is local to this test and the processor outlives it, so the pointer is
    // withdrawn before it dangles.
    processor.setPlayHead (nullptr);
}

// CLEAR and FREEZE pressed while frozen press their host controls: on, and
// off again a moment later, as one gesture each.
TEST_F (PanelFixture, ClearAndNewLayerPressTheirTriggersAsGestures)
{
    struct Case
    {
        Parameters::Handle trigger;
        const char* button;
    };
    setPlainValue (parameter (Parameters::Handle::freeze), 1.0f);
    flush();
    // The order matters: FREEZE asks for a new layer only while frozen, and CLEAR ends the freeze.
    // With CLEAR first, the next click would freeze instead of pressing the trigger.
    for (const auto c : { Case { Parameters::Handle::newLayer, "freezeButton" }, Case { Parameters::Handle::clear, "clearButton" } })
    {
        auto& trigger = parameter (c.trigger);
        ParameterLog log (trigger);
        clickButton (c.button);
        EXPECT_EQ (plainValue (trigger), 1.0f) << c.button;
        EXPECT_EQ (log.gestureBegins, 1) << c.button;
        // The gesture is still open after the click's 20 ms flush, so the hold time must stay
        // clearly longer than that.
        EXPECT_EQ (log.gestureEnds, 0) << c.button;
        // Three hold times leave room for a late timer before the release is checked.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (3 * TriggerPress::holdMilliseconds);
        EXPECT_EQ (plainValue (trigger), 0.0f) << c.button;
        EXPECT_EQ (log.gestureEnds, 1) << c.button;
    }
}
