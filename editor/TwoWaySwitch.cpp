/*
 * Draws and animates a two-position switch whose state comes back from its parameter. Clicks, keys
 * and assistive technology all end in choose, which only sends a gesture; the attachment then
 * reports the new value to choiceChanged, which sets index and starts the timer that slides thumb
 * towards it. Paint reads index for the label colours and thumb for the knob's place, so the
 * labels change at once while the thumb is still travelling.
 */
#include "editor/TwoWaySwitch.h"

#include "kit/Fonts.h"
#include "kit/KeyboardAccess.h"
#include "kit/LookAndFeel.h"
#include "kit/Palette.h"
#include "parameters/ParameterTable.h"

#include <algorithm>

namespace
{
// A full travel in 8 frames at 60 Hz.
constexpr float thumbStep = 1.0f / 7.2f;

velmora::Range rangeOf (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return { range.start, range.end };
}
} // namespace

// The widths are measured from leftText and rightText, so the texts must stay declared before them
// in the class.
TwoWaySwitch::TwoWaySwitch (juce::RangedAudioParameter& p, juce::String left, juce::String right)
    : parameter (p),
      leftText (std::move (left)),
      rightText (std::move (right)),
      leftTextWidth (vantel::Fonts::glyphWidth (getLabelFont(), leftText)),
      rightTextWidth (vantel::Fonts::glyphWidth (getLabelFont(), rightText)),
      attachment (parameter, [this, range = rangeOf (parameter)] (float value) { choiceChanged (Parameters::choiceIndex (range, value)); }, nullptr)
{
    fade.onChange = [this] { repaint(); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setHasFocusOutline (true);
    setTitle (parameter.getName (100));

    attachment.sendInitialUpdate();
    // A new switch shows its position at once instead of sliding into it.
    thumb = (float) index;
    // With an initial choice of 1, choiceChanged found thumb at 0 and started the slide, which is
    // no longer wanted.
    stopTimer();
}

TwoWaySwitch::~TwoWaySwitch() = default;

juce::Font TwoWaySwitch::getLabelFont()
{
    return vantel::Fonts::medium (11.5f).withExtraKerningFactor (0.1f);
}

float TwoWaySwitch::getGroupWidth() const
{
    return leftTextWidth + rightTextWidth + 2.0f * labelGap + trackWidth;
}

juce::Point<float> TwoWaySwitch::getTrack() const
{
    return { ((float) getWidth() - getGroupWidth()) * 0.5f + leftTextWidth + labelGap,
             ((float) getHeight() - trackHeight) * 0.5f };
}

void TwoWaySwitch::choiceChanged (int choice)
{
    // A choice above 1 shows as the right side.
    index = std::min (choice, 1);

    if (! juce::approximatelyEqual (thumb, (float) index))
        startTimerHz (60);

    repaint();
}

void TwoWaySwitch::timerCallback()
{
    const auto target = (float) index;
    // Seven steps reach 0.97 of the travel; the clamp makes the eighth land on the target exactly,
    // so the test below can stop the timer.
    thumb = thumb < target ? juce::jmin (thumb + thumbStep, target)
                           : juce::jmax (thumb - thumbStep, target);

    if (juce::approximatelyEqual (thumb, target))
        stopTimer();

    repaint();
}

void TwoWaySwitch::mouseEnter (const juce::MouseEvent&)
{
    fade.setHovered (true);
}

void TwoWaySwitch::mouseExit (const juce::MouseEvent&)
{
    fade.setHovered (false);
}

void TwoWaySwitch::mouseUp (const juce::MouseEvent& e)
{
    // Letting go outside the switch cancels the click.
    if (! getLocalBounds().contains (e.getPosition()))
        return;

    // A click on a label picks that side, one on the track flips the switch. With the track at x =
    // 50, left of 48 picks 0, right of 86 picks 1, and anything between flips.
    const auto trackX = getTrack().x;
    const auto x = e.position.x;
    const auto choice = x < trackX - hitMargin                ? 0
                      : x > trackX + trackWidth + hitMargin ? 1
                                                              : 1 - index;

    choose (choice);
}

void TwoWaySwitch::choose (int choice)
{
    // Picking the side already shown sends nothing, so the host sees no empty gesture.
    if (choice != index)
        attachment.setValueAsCompleteGesture ((float) choice);
}

bool TwoWaySwitch::keyPressed (const juce::KeyPress& key)
{
    if (vantel::isPress (key))
        choose (1 - index);
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
        choose (key == juce::KeyPress::leftKey ? 0 : 1);
    else
        return false;
    return true;
}

std::unique_ptr<juce::AccessibilityHandler> TwoWaySwitch::createAccessibilityHandler()
{
    return vantel::pressableAccessibility (*this, juce::AccessibilityRole::toggleButton, [this] { choose (1 - index); },
                                           [this] { return parameter.getCurrentValueAsText(); });
}

juce::String TwoWaySwitch::getTooltip()
{
    return {};
}

void TwoWaySwitch::paint (juce::Graphics& g)
{
    const auto accent = vantel::accentFor (*this);
    const auto highlight = vantel::Palette::strong.interpolatedWith (accent, fade.amount);
    const auto track = getTrack();
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setFont (getLabelFont());

    const auto leftEdge = track.x - labelGap;
    g.setColour (index == 0 ? highlight : vantel::Palette::muted);
    // In a component narrower than the group leftEdge can fall below 0; the area then shrinks to
    // zero width instead of a negative one.
    g.drawText (leftText, juce::Rectangle<float> (juce::jmin (0.0f, leftEdge), 0.0f, juce::jmax (0.0f, leftEdge), height),
                juce::Justification::centredRight, true);

    const auto rightEdge = track.x + trackWidth + labelGap;
    g.setColour (index == 1 ? highlight : vantel::Palette::muted);
    g.drawText (rightText, juce::Rectangle<float> (rightEdge, 0.0f, juce::jmax (0.0f, width - rightEdge), height),
                juce::Justification::centredLeft, true);

    g.setColour (vantel::Palette::surface);
    g.fillRoundedRectangle (track.x, track.y, trackWidth, trackHeight, trackHeight * 0.5f);

    g.setColour (highlight);
    // The thumb's left edge runs from 2 to 20 within the track; 20 + 12 leaves the same inset of 2
    // at the right end of 34.
    g.fillEllipse (track.x + thumbInset + thumbTravel * thumb, track.y + thumbInset, thumbSize, thumbSize);
}
