/*
 * Builds the plug-in's main panel, ties its controls to the processor's parameters, lays it out in
 * fixed pixel steps and paints the texts around the controls. Clicks write to parameters through
 * attachments or trigger presses, and the attachments' callbacks bring the values back to the
 * buttons, so a button's toggle state can be read as the parameter's. The constructor sets
 * everything up before it sets the size, since resized measures button texts. Resized stores the
 * areas that paint and the partial repaints use later.
 */
#include "editor/VelmoraPanel.h"

#include "kit/Fonts.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "processor/VelmoraProcessor.h"

#include <VantelLicenses.h>
#include <pluginterfaces/vst/vsttypes.h>

namespace
{
// A knob's component ID is its parameter ID + "Knob", its label the parameter's name in capitals.
juce::String knobLabel (Parameters::Handle parameter)
{
    return juce::String (Parameters::entry (parameter).name).toUpperCase();
}

constexpr int knobSize = 82;
// The sync switch-over, the SYNC button's place and the tempo warning all find the Pre-Delay knob
// by this index, so the assertion stops the build if the table is reordered.
constexpr size_t preDelayKnob = 0;
static_assert (panelKnobs[preDelayKnob].parameter == Parameters::Handle::preDelay, "the first knob is Pre-Delay's");
constexpr int presetBarWidth = 360;
constexpr int presetBarHeight = 22;
constexpr const char* productTitle = "VELMORA";
// The rows' tops below their column's top.
constexpr std::array<int, 2> knobRowTops { 42, 150 };

juce::Font titleFont() { return vantel::Fonts::regular (14.625f).withExtraKerningFactor (0.12f); }
juce::Font legendFont() { return vantel::Fonts::regular (12.5f); }
juce::Font sectionFont() { return vantel::Fonts::medium (14.5f).withExtraKerningFactor (0.16f); }
// Knob and pitch labels; the text buttons are measured in the same font.
juce::Font labelFont() { return vantel::Fonts::regular (11.0f).withExtraKerningFactor (0.12f); }

// Glyph widths keep the spaces around the legend's separators.
int textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::roundToInt (vantel::Fonts::glyphWidth (font, text));
}

// The credits name what this build really contains, read from the headers it was compiled with.
vantel::AboutPanel::Info makeAboutInfo()
{
    vantel::AboutPanel::Info info;
    info.productName = "VELMORA";
    info.version = JucePlugin_VersionString;
    info.credits = { "JUCE " + juce::String (JUCE_MAJOR_VERSION) + "." + juce::String (JUCE_MINOR_VERSION) + "."
                         + juce::String (JUCE_BUILDNUMBER),
                     "Steinberg VST3 SDK " + juce::String (kVstVersionMajor) + "." + juce::String (kVstVersionMinor) + "."
                         + juce::String (kVstVersionSub) };
    info.creditsHeading = "Dependencies:";
    info.url = "https://" VANTEL_WEB_HOST "/tools/velmora/";
    info.licenses = juce::String::fromUTF8 (VantelLicenses::thirdpartylicenses_txt, VantelLicenses::thirdpartylicenses_txtSize);
    return info;
}
} // namespace

VelmoraPanel::VelmoraPanel (VelmoraProcessor& p)
    : processor (p),
      logo (vantel::Palette::text),
      presetBar (p),
      spectrum (p),
      shifterSwitch (Parameters::in (p.apvts, Parameters::Handle::shifter), "GRAINS", "VOCODER"),
      freezeModeSwitch (Parameters::in (p.apvts, Parameters::Handle::freezeMode), "SINGLE", "DUAL"),
      clearPress (Parameters::in (p.apvts, Parameters::Handle::clear)),
      newLayerPress (Parameters::in (p.apvts, Parameters::Handle::newLayer)),
      aboutPanel (makeAboutInfo())
{
    for (size_t i = 0; i < numKnobs; ++i)
        knobAttachments[i] = std::make_unique<SliderAttachment> (processor.apvts, Parameters::entry (panelKnobs[i].parameter).id, knobs[i]);

    // Runs after the attachments exist, because a SliderAttachment sets the slider's range, text
    // functions and double-click value itself and would overwrite what setUpKnob sets.
    for (size_t i = 0; i < numKnobs; ++i)
        setUpKnob (knobs[i], panelKnobs[i]);

    freezeButton.setColour (juce::TextButton::textColourOnId, vantel::Palette::active);
    freezeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    unfreezeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    freezeAttachment = std::make_unique<juce::ParameterAttachment> (
        Parameters::in (processor.apvts, Parameters::Handle::freeze), [this] (float value) { freezeChanged (Parameters::isOn (value)); }, nullptr);

    // The button never toggles itself; its state only mirrors the parameter.
    freezeButton.onClick = [this]
    {
        // Once frozen, FREEZE asks for a new layer and leaves the freeze parameter alone; UNFREEZE
        // and CLEAR are the buttons that turn it off.
        if (freezeButton.getToggleState())
            newLayerPress.press();
        else
            freezeAttachment->setValueAsCompleteGesture (1.0f);
    };
    unfreezeButton.onClick = [this] { freezeAttachment->setValueAsCompleteGesture (0.0f); };
    // Runs freezeChanged once, so UNFREEZE starts enabled or disabled to match the parameter.
    freezeAttachment->sendInitialUpdate();

    setUpPitchBox();
    // Must follow the knob loops: its initial update replaces the Pre-Delay knob's attachment and
    // double-click value with those of the parameter that the sync state selects.
    setUpSync();
    setComponentIDs();
    setUpLogoAndButtons();
    setUpKeyboardAccess();

    for (auto* child : std::initializer_list<juce::Component*> { &logo, &infoButton, &spectrum, &pitchBox, &shifterSwitch,
                                                                 &freezeButton, &unfreezeButton, &freezeModeSwitch, &clearButton, &presetBar, &syncButton })
        addAndMakeVisible (child);

    // Last, so it lies over everything when shown.
    addChildComponent (aboutPanel);

    // Comes last because it triggers resized, which needs the buttons' texts and the logo's
    // artwork to size them.
    setSize (designWidth, designHeight);
}

VelmoraPanel::~VelmoraPanel()
{
    stopTimer();
}

void VelmoraPanel::setUpSync()
{
    syncButton.setColour (juce::TextButton::textColourOnId, vantel::Palette::active);
    syncButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    syncAttachment = std::make_unique<juce::ParameterAttachment> (
        Parameters::in (processor.apvts, Parameters::Handle::preDelaySync), [this] (float value) { syncChanged (Parameters::isOn (value)); }, nullptr);
    syncButton.onClick = [this] { syncAttachment->setValueAsCompleteGesture (syncButton.getToggleState() ? 0.0f : 1.0f); };
    syncAttachment->sendInitialUpdate();
}

// The Pre-Delay knob turns the milliseconds or, synced, the note value.
void VelmoraPanel::syncChanged (bool synced)
{
    // Without a notification the button does not run its onClick, which would send the change back
    // to the parameter as a new gesture.
    syncButton.setToggleState (synced, juce::dontSendNotification);
    const auto handle = synced ? Parameters::Handle::preDelayNote : Parameters::Handle::preDelay;
    auto& knob = knobs[preDelayKnob];
    // The old attachment has to go before the new one is made. Creating the new one changes the
    // knob's range and value, and an old one still listening would write that value into the
    // parameter it belongs to. A plain assignment would not do, as it builds the new object first.
    knobAttachments[preDelayKnob].reset();
    knobAttachments[preDelayKnob] = std::make_unique<SliderAttachment> (processor.apvts, Parameters::entry (handle).id, knob);
    resetValueOnDoubleClick (knob, handle);

    // The host's tempo is looked at a few times a second while synced.
    if (synced)
        startTimerHz (4);
    else
        stopTimer();
    // Called directly so the label is right at once. When sync goes off the timer has just
    // stopped, and this call is what clears a warning still on show.
    timerCallback();
}

void VelmoraPanel::timerCallback()
{
    // A tempo of 0 or below counts as missing only while synced and once hostTempoKnown() is true,
    // so the warning does not show before then.
    const bool missing = syncButton.getToggleState() && processor.hostTempoKnown() && processor.hostTempo() <= 0.0f;
    // Polled four times a second, so it repaints only when the state flips, and then just the one
    // label.
    if (missing == tempoMissing)
        return;
    tempoMissing = missing;
    repaint (labelAreaOf (preDelayKnob));
}

void VelmoraPanel::setUpPitchBox()
{
    // The smallest shift first; item IDs are the choice index plus one, since a
    // combo box reserves ID 0 for "nothing selected".
    for (int index = velmora::numPitchIntervals; --index >= 0;)
        pitchBox.addItem (juce::String::fromUTF8 (velmora::pitchIntervals[index].panelLabel), index + 1);
    pitchBox.setJustificationType (juce::Justification::centred);
    pitchBox.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Choice 0 selects ID 1. The silent selection keeps a value that came from the parameter from
    // going back out through onChange as another gesture.
    pitchAttachment = std::make_unique<juce::ParameterAttachment> (
        Parameters::in (processor.apvts, Parameters::Handle::pitch),
        [this] (float value) { pitchBox.setSelectedId (Parameters::choiceIndex (Parameters::Handle::pitch, value) + 1, juce::dontSendNotification); },
        nullptr);
    pitchBox.onChange = [this]
    {
        // Takes the one off again: picking the item with ID 3 sends choice 2. ID 0, with nothing
        // selected, sends nothing.
        const auto id = pitchBox.getSelectedId();

        if (id >= 1)
            pitchAttachment->setValueAsCompleteGesture ((float) (id - 1));
    };
    pitchAttachment->sendInitialUpdate();
}

// Test and screenshot tools find the controls by these IDs.
void VelmoraPanel::setComponentIDs()
{
    logo.setComponentID ("logo");
    infoButton.setComponentID ("infoButton");
    presetBar.setComponentID ("presetBar");
    spectrum.setComponentID ("spectrum");
    pitchBox.setComponentID ("pitchBox");
    shifterSwitch.setComponentID ("shifterSwitch");
    freezeButton.setComponentID ("freezeButton");
    unfreezeButton.setComponentID ("unfreezeButton");
    freezeModeSwitch.setComponentID ("freezeModeSwitch");
    clearButton.setComponentID ("clearButton");
    syncButton.setComponentID ("syncButton");
    aboutPanel.setComponentID ("aboutPanel");
}

void VelmoraPanel::setUpLogoAndButtons()
{
    logo.setPlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
    logo.onDoubleClick = [this]
    {
        if (onResetSize)
            onResetSize();
    };
    infoButton.onClick = [this] { aboutPanel.open(); };
    clearButton.onClick = [this]
    {
        // CLEAR also ends a freeze. The trigger is raised first and lets itself go after its hold
        // time; freeze is then turned off as a gesture of its own, and only if it is on, so an
        // unfrozen panel sends the trigger alone.
        clearPress.press();
        if (freezeButton.getToggleState())
            freezeAttachment->setValueAsCompleteGesture (0.0f);
    };
    clearButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// The controls in reading order, for Tab, with the name each gives assistive technology.
void VelmoraPanel::setUpKeyboardAccess()
{
    const auto name = [this] (Parameters::Handle handle) { return Parameters::in (processor.apvts, handle).getName (100); };
    // Gives null for a parameter that has no entry in panelKnobs, and the loop below uses the
    // result unchecked. A handle listed in the order must therefore be in that table too;
    // preDelayNote, for one, shares the Pre-Delay knob and has to be reached through preDelay.
    const auto knob = [this] (Parameters::Handle handle) -> juce::Component*
    {
        for (size_t i = 0; i < numKnobs; ++i)
            if (panelKnobs[i].parameter == handle)
                return &knobs[i];
        return nullptr;
    };
    using H = Parameters::Handle;
    // An empty title leaves the name the control already has: setUpKnob has named the knobs, and a
    // TwoWaySwitch names itself after its parameter. A new control needs a row here to get its
    // place in the Tab order.
    const std::pair<juce::Component*, juce::String> order[] = {
        { &logo, "Reset Size" }, { &presetBar, {} }, { &infoButton, {} },
        { &freezeButton, name (H::freeze) }, { &unfreezeButton, "Unfreeze" }, { &freezeModeSwitch, {} }, { &clearButton, name (H::clear) },
        { &spectrum, {} },
        { &syncButton, name (H::preDelaySync) }, { knob (H::preDelay), {} }, { knob (H::size), {} }, { knob (H::decay), {} }, { knob (H::damping), {} }, { knob (H::modulation), {} },
        { &pitchBox, name (H::pitch) }, { &shifterSwitch, {} }, { knob (H::bloom), {} }, { knob (H::shimmer), {} },
        { knob (H::duck), {} }, { knob (H::width), {} }, { knob (H::mix), {} }, { knob (H::output), {} },
    };
    // The logo returns the window to its design size, as its double-click does.
    logo.setWantsKeyboardFocus (true);
    logo.setHasFocusOutline (true);
    int position = 0;
    for (const auto& [control, title] : order)
    {
        // Counting starts at 1 because JUCE takes 0 to mean that no explicit order was set.
        control->setExplicitFocusOrder (++position);
        if (title.isNotEmpty())
            control->setTitle (title);
    }
}

void VelmoraPanel::setUpKnob (vantel::Knob& knob, const KnobPlace& place)
{
    knob.setComponentID (juce::String (Parameters::entry (place.parameter).id) + "Knob");
    knob.setTitle (Parameters::entry (place.parameter).name);
    if (place.bipolar)
        knob.getProperties().set ("bipolar", true);

    // The value box is as wide as the knob and takes 24 of its 82 pixels of height, which leaves
    // 58 for the dial.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 82, 24);
    // A 270 degree sweep from the lower left.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);

    resetValueOnDoubleClick (knob, place.parameter);
    addAndMakeVisible (knob);
}

void VelmoraPanel::resetValueOnDoubleClick (vantel::Knob& knob, Parameters::Handle handle)
{
    // The default is stored normalised from 0 to 1, while the slider works in the parameter's own
    // units, hence the conversion. The modifier makes a single Alt-click reset the knob as well.
    // Called again whenever the Pre-Delay knob changes parameter, since the two have defaults of
    // their own.
    const auto& parameter = Parameters::in (processor.apvts, handle);
    knob.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()),
                                    juce::ModifierKeys::altModifier);
}

void VelmoraPanel::freezeChanged (bool frozen)
{
    // Set silently for the same reason as SYNC: a notification would run onClick, which here could
    // press the new-layer trigger.
    freezeButton.setToggleState (frozen, juce::dontSendNotification);
    unfreezeButton.setEnabled (frozen);

    // The legend shows "Frozen" only while frozen.
    repaint (legendArea);
}

void VelmoraPanel::resized()
{
    aboutPanel.setBounds (getLocalBounds());

    // Margins are 20 at the sides, 18 above and 16 below, and the clamps keep a tiny panel from
    // giving negative sizes. Each removeFromTop below consumes part of what is left, so the order
    // of the calls is the layout: header at y 18 to 48, legend 60 to 76, spectrum 82 to 285,
    // columns from 299 down.
    auto content = juce::Rectangle<int> (20, 18, juce::jmax (getWidth() - 40, 0), juce::jmax (getHeight() - 34, 0));

    layOutHeader (content.removeFromTop (30));

    content.removeFromTop (12);
    legendArea = content.removeFromTop (16);
    layOutLegendButtons();

    content.removeFromTop (6);
    spectrum.setBounds (content.removeFromTop (203));

    content.removeFromTop (14);
    // The columns take 258 + 258 + 174 = 690 pixels from the left. Where there is less,
    // removeFromLeft gives what remains, so the output column shrinks first.
    reverbArea = content.removeFromLeft (258);
    pitchArea = content.removeFromLeft (258);
    outputArea = content.removeFromLeft (174);

    // The bands start 2 pixels above their column and end 16 below its top, clear of the first
    // row's labels, which begin at 25.
    const auto titleBand = [] (juce::Rectangle<int> column) { return juce::Rectangle<int> (column.getX(), column.getY() - 2, column.getWidth(), 18); };
    reverbTitleArea = titleBand (reverbArea);
    pitchTitleArea = titleBand (pitchArea);
    outputTitleArea = titleBand (outputArea);

    // Has to come before the rest of this method, which reads the knobs' bounds for the SYNC
    // button and the dividers.
    placeKnobs();

    // SYNC in the title band, over the Pre-Delay knob.
    const auto syncWidth = textWidth (labelFont(), syncButton.getButtonText()) + 18;
    syncButton.setBounds (knobs[preDelayKnob].getBounds().getCentreX() - syncWidth / 2, reverbTitleArea.getY(), syncWidth, 18);

    pitchBox.setBounds (pitchArea.getX() + (pitchArea.getWidth() - 168) / 2, pitchArea.getY() + 47, 168, 28);
    shifterSwitch.setBounds (pitchBox.getX(), pitchArea.getY() + 97, pitchBox.getWidth(), 26);

    const auto reverbGroup = knobsIn (PanelColumn::reverb);
    const auto pitchGroup = knobsIn (PanelColumn::pitch).getUnion (pitchBox.getBounds()).getUnion (shifterSwitch.getBounds());
    const auto outputGroup = knobsIn (PanelColumn::output);
    // Each divider stands halfway between the controls on its two sides rather than on the column
    // edge, because the groups need not fill their columns.
    reverbPitchDividerX = (reverbGroup.getRight() + pitchGroup.getX()) / 2;
    pitchOutputDividerX = (pitchGroup.getRight() + outputGroup.getX()) / 2;
}

// The info button at the right, the logo at the left, the preset bar between them.
void VelmoraPanel::layOutHeader (juce::Rectangle<int> header)
{
    const auto infoStrip = header.removeFromRight (17);
    infoButton.setBounds (infoStrip.getX(), header.getY() + (30 - 17) / 2, 17, 17);
    header.removeFromRight (14);
    // What is left after the info button and its gap is kept for paint, which sets the title
    // against its right edge.
    headerArea = header;

    const auto artHeight = logo.artBounds.getHeight();
    // The width follows the artwork's proportions at a height of 31.68: art of 200 by 100 gives
    // 63.36, rounded to 63. Artwork without height gives width 0 instead of a division by zero.
    const auto logoWidth = artHeight > 0.0f ? juce::roundToInt (31.68f * logo.artBounds.getWidth() / artHeight) : 0;
    // Two pixels taller than the header row, so it starts one pixel above it.
    logo.setBounds (header.getX(), header.getY() + (30 - 32) / 2, logoWidth, 32);

    // The preset bar sits between the logo and the title, centred on the panel where it fits.
    const auto titleWidth = textWidth (titleFont(), productTitle);
    const auto barSpace = header.withLeft (logo.getRight() + 16).withTrimmedRight (titleWidth + 16);
    // The bar gives up width when the space is narrower than 360, down to nothing.
    const auto barWidth = juce::jmin (presetBarWidth, juce::jmax (barSpace.getWidth(), 0));
    // Centred on the whole panel first, then pushed into the free space. On a panel 730 wide a
    // full bar would start at 365 - 180 = 185; if the space begins at 196, it starts there
    // instead. The inner jmax keeps the upper limit from falling below the lower one, which jlimit
    // does not allow.
    const auto barX = juce::jlimit (barSpace.getX(), juce::jmax (barSpace.getX(), barSpace.getRight() - barWidth),
                                    getWidth() / 2 - barWidth / 2);
    presetBarArea = { barX, header.getY() + (30 - presetBarHeight) / 2, barWidth, presetBarHeight };
    presetBar.setBounds (presetBarArea);
}

// CLEAR at the legend's right; the freeze controls in its middle.
void VelmoraPanel::layOutLegendButtons()
{
    const auto buttonFont = labelFont();
    const auto clearWidth = textWidth (buttonFont, clearButton.getButtonText()) + 18;
    clearButton.setBounds (legendArea.getRight() - clearWidth, legendArea.getY() + (16 - 18) / 2, clearWidth, 18);

    // FREEZE, UNFREEZE and the freeze-mode switch, centred as one group.
    const auto f = textWidth (buttonFont, freezeButton.getButtonText());
    const auto u = textWidth (buttonFont, unfreezeButton.getButtonText()) + 18;
    // Rounded up with 2 pixels to spare, since the switch centres its group and would cut its
    // labels short in a narrower box.
    const auto s = (int) std::ceil (freezeModeSwitch.getGroupWidth()) + 2;
    // The 36 is FREEZE's padding of 18, which f leaves out, plus the gaps of 6 and 12 between the
    // three controls; u already holds its padding and s its spare pixels. Changing a gap or
    // padding below means changing this sum too.
    const auto x0 = legendArea.getX() - (f + u + s + 36) / 2 + legendArea.getWidth() / 2;
    const auto groupY = legendArea.getY() - 1;
    freezeButton.setBounds (x0, groupY, f + 18, 18);
    unfreezeButton.setBounds (freezeButton.getRight() + 6, groupY, u, 18);
    freezeModeSwitch.setBounds (unfreezeButton.getRight() + 12, groupY, s, 18);
}

juce::Rectangle<int> VelmoraPanel::columnArea (PanelColumn column) const
{
    switch (column)
    {
        case PanelColumn::reverb: return reverbArea;
        case PanelColumn::pitch: return pitchArea;
        case PanelColumn::output: return outputArea;
    }
    return {};
}

void VelmoraPanel::placeKnobs()
{
    for (const auto column : { PanelColumn::reverb, PanelColumn::pitch, PanelColumn::output })
        for (size_t row = 0; row < knobRowTops.size(); ++row)
        {
            const auto inRow = [&] (const KnobPlace& place) { return place.column == column && place.row == (int) row; };

            // The row's width: the first knob's, then each step.
            int width = 0;
            // A step is the distance from the previous knob's left edge to this one's, and the
            // first knob's own step is ignored. Two knobs with a step of 90 make 82 + 90 = 172, so
            // in a column 258 wide they start 43 and 133 from its left. The table must list a
            // row's knobs from left to right.
            for (const auto& place : panelKnobs)
                if (inRow (place))
                    width = width == 0 ? knobSize : width + place.step;

            const auto area = columnArea (column);
            auto x = area.getX() + (area.getWidth() - width) / 2;
            bool first = true;
            // Walks the table in the same order as the width loop, so the row ends where that
            // width says. A row without knobs places nothing.
            for (size_t i = 0; i < numKnobs; ++i)
                if (inRow (panelKnobs[i]))
                {
                    x += first ? 0 : panelKnobs[i].step;
                    first = false;
                    knobs[i].setBounds (x, area.getY() + knobRowTops[row], knobSize, knobSize);
                }
        }
}

juce::Rectangle<int> VelmoraPanel::knobsIn (PanelColumn column) const
{
    juce::Rectangle<int> area;
    // The union with an empty rectangle is the other rectangle, so starting from an empty area
    // does not stretch the result to the origin.
    for (size_t i = 0; i < numKnobs; ++i)
        if (panelKnobs[i].column == column)
            area = area.getUnion (knobs[i].getBounds());
    return area;
}

void VelmoraPanel::paint (juce::Graphics& g)
{
    g.fillAll (vantel::Palette::background);

    g.setColour (vantel::Palette::text);
    g.setFont (titleFont());
    g.drawText (productTitle, headerArea, juce::Justification::centredRight, true);

    // The legend shares its colours with the spectrum's curves.
    const auto accent = vantel::accentFor (*this);
    const auto font = legendFont();
    auto row = legendArea;
    g.setFont (font);

    // Draws at the left of what remains of the row, then cuts off the text's width and one pixel,
    // so the calls must come in reading order. The cut is limited to the width left.
    const auto legendEntry = [&] (const juce::String& text, juce::Colour colour)
    {
        g.setColour (colour);
        g.drawText (text, row, juce::Justification::centredLeft, true);
        row.removeFromLeft (juce::jmin (textWidth (font, text) + 1, row.getWidth()));
    };

    legendEntry ("Input", vantel::Palette::muted);
    legendEntry (" / ", vantel::Palette::muted);
    legendEntry ("Tail", accent);

    if (freezeButton.getToggleState())
    {
        legendEntry (" / ", vantel::Palette::muted);
        legendEntry ("Frozen", vantel::Palette::active);
    }

    // The dividers are skipped while the columns have no height, as in a very low panel.
    if (pitchArea.getHeight() > 0)
    {
        g.setColour (vantel::Palette::surface);
        g.fillRect (reverbPitchDividerX, pitchArea.getY(), 1, pitchArea.getHeight());
        g.fillRect (pitchOutputDividerX, pitchArea.getY(), 1, pitchArea.getHeight());
    }

    g.setColour (vantel::Palette::strong);
    g.setFont (sectionFont());
    g.drawText ("REVERB", reverbTitleArea, juce::Justification::centred, true);
    g.drawText ("PITCH", pitchTitleArea, juce::Justification::centred, true);
    g.drawText ("OUTPUT", outputTitleArea, juce::Justification::centred, true);

    g.setColour (vantel::Palette::muted);
    g.setFont (labelFont());
    // The captions are placed from the column's top like the controls in resized: this one spans
    // 25 to 40 above the box at 47, and MODE spans 82 to 97, ending where the switch begins.
    // Moving either control means moving its caption here.
    g.drawText ("INTERVAL", juce::Rectangle<int> (pitchBox.getX(), pitchArea.getY() + 25, pitchBox.getWidth(), 15), juce::Justification::centred, true);
    g.drawText ("MODE", juce::Rectangle<int> (pitchBox.getX(), pitchArea.getY() + 82, pitchBox.getWidth(), 15), juce::Justification::centred, true);

    for (size_t i = 0; i < numKnobs; ++i)
    {
        // While the tempo is missing the Pre-Delay label changes both colour and text; the other
        // labels stay muted.
        g.setColour (i == preDelayKnob && tempoMissing ? vantel::Palette::active : vantel::Palette::muted);
        g.drawText (knobLabelText (i), labelAreaOf (i), juce::Justification::centred, true);
    }
}

juce::Rectangle<int> VelmoraPanel::labelAreaOf (size_t knob) const
{
    // Sits 17 above the knob and is 15 high, leaving a gap of 2, and reaches 6 past each side for
    // names wider than the dial. Paint and the timer's repaint share it, so a label that changes
    // is redrawn whole.
    const auto bounds = knobs[knob].getBounds();
    return { bounds.getX() - 6, bounds.getY() - 17, bounds.getWidth() + 12, 15 };
}

juce::String VelmoraPanel::knobLabelText (size_t knob) const
{
    // The fallback tempo takes the place of the name, rounded to a whole number: 120 would read
    // "AT 120 BPM".
    if (knob == preDelayKnob && tempoMissing)
        return "AT " + juce::String (juce::roundToInt (velmora::Settings::fallbackTempoBpm)) + " BPM";
    // The name comes from the knob table, so this knob keeps the Pre-Delay label even when it
    // turns the note value.
    return knobLabel (panelKnobs[knob].parameter);
}
