#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/HoverFade.h"

// Slide switch for a two-choice parameter: left label, pill track with a
// round thumb, right label, centred as one group. The parameter is the single
// source of truth; clicks only send gestures and the thumb follows the value.
class TwoWaySwitch : public juce::Component,
                     public juce::TooltipClient,
                     public juce::Timer
{
public:
    static constexpr float trackWidth = 34.0f;
    static constexpr float trackHeight = 16.0f;
    static constexpr float thumbSize = 12.0f;
    static constexpr float thumbInset = 2.0f;
    static constexpr float thumbTravel = 18.0f;
    static constexpr float labelGap = 10.0f;
    static constexpr float hitMargin = 2.0f;

    TwoWaySwitch (juce::RangedAudioParameter& parameter, juce::String leftText, juce::String rightText);
    ~TwoWaySwitch() override;

    static juce::Font getLabelFont();

    // Width of left label, gaps, track and right label together.
    float getGroupWidth() const;

    // Top-left of the track in component coordinates.
    juce::Point<float> getTrack() const;

    int getIndex() const noexcept { return index; }
    float getThumb() const noexcept { return thumb; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // Space and Return flip it; Left and Right pick a side.
    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::String getTooltip() override;

    void timerCallback() override;

private:
    void choiceChanged (int choice);
    void choose (int choice);

    juce::RangedAudioParameter& parameter;
    juce::String leftText, rightText;
    float leftTextWidth, rightTextWidth; // measured once: texts and font never change
    juce::ParameterAttachment attachment;
    vantel::HoverFade fade { 0.2 };
    int index = 0;
    float thumb = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoWaySwitch)
};
