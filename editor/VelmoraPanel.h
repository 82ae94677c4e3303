#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

#include "editor/PanelKnobs.h"
#include "editor/PresetBar.h"
#include "editor/ShimmerSpectrum.h"
#include "editor/TriggerPress.h"
#include "editor/TwoWaySwitch.h"
#include "kit/AboutPanel.h"
#include "kit/ChoiceBox.h"
#include "kit/InfoButton.h"
#include "kit/Knob.h"
#include "kit/Logo.h"

class VelmoraProcessor;

// The plug-in's page: a fixed 730 x 547 design that the editor scales as a
// whole. Every control mirrors a parameter; the panel keeps no state of its own.
class VelmoraPanel : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int designWidth = 730;
    static constexpr int designHeight = 547;

    explicit VelmoraPanel (VelmoraProcessor&);
    ~VelmoraPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Called on a double-click of the logo; the editor returns the window to the design size.
    std::function<void()> onResetSize;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    static constexpr size_t numKnobs = panelKnobs.size();

    void setUpKnob (vantel::Knob& knob, const KnobPlace& place);
    void setUpPitchBox();
    void setComponentIDs();
    void setUpLogoAndButtons();
    void setUpKeyboardAccess();
    void layOutHeader (juce::Rectangle<int> header);
    void layOutLegendButtons();
    void placeKnobs();
    juce::Rectangle<int> columnArea (PanelColumn) const;
    juce::Rectangle<int> knobsIn (PanelColumn) const;
    void freezeChanged (bool frozen);
    void setUpSync();
    void syncChanged (bool synced);
    void timerCallback() override;
    void resetValueOnDoubleClick (vantel::Knob&, Parameters::Handle);
    juce::Rectangle<int> labelAreaOf (size_t knob) const;
    juce::String knobLabelText (size_t knob) const;

    VelmoraProcessor& processor;
    vantel::Logo logo;
    vantel::InfoButton infoButton;
    PresetBar presetBar;
    ShimmerSpectrum spectrum;
    vantel::ChoiceBox pitchBox;
    std::unique_ptr<juce::ParameterAttachment> pitchAttachment;
    TwoWaySwitch shifterSwitch;
    juce::TextButton freezeButton { "FREEZE" };
    juce::TextButton unfreezeButton { "UNFREEZE" };
    std::unique_ptr<juce::ParameterAttachment> freezeAttachment;
    TwoWaySwitch freezeModeSwitch;
    juce::TextButton clearButton { "CLEAR" };
    // SYNC beside Pre-Delay: while on, the Pre-Delay knob turns the note value.
    juce::TextButton syncButton { "SYNC" };
    std::unique_ptr<juce::ParameterAttachment> syncAttachment;
    // Synced without a tempo from the host: the note is read at 120 bpm, and the knob's label says so.
    bool tempoMissing = false;
    // CLEAR and FREEZE pressed while frozen press the host's own controls.
    TriggerPress clearPress, newLayerPress;
    std::array<vantel::Knob, numKnobs> knobs; // in the order of panelKnobs
    std::array<std::unique_ptr<SliderAttachment>, numKnobs> knobAttachments;
    vantel::AboutPanel aboutPanel;

public:
    // Written by resized(), read by paint() and the freeze callback.
    juce::Rectangle<int> headerArea, presetBarArea, legendArea, reverbArea, pitchArea, outputArea,
        reverbTitleArea, pitchTitleArea, outputTitleArea;
    int reverbPitchDividerX = 0;
    int pitchOutputDividerX = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmoraPanel)
};
