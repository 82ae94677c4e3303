#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace vantel
{
// The keys of a continuous control, along its travel from 0 to 1: the arrows
// by a fine step, Page Up and Page Down by a coarse one, Home and End to its
// ends, Delete and Backspace to its default (`home`).
namespace KeySteps
{
inline constexpr double fine = 0.01;
inline constexpr double coarse = 0.1;

// Where the key moves a control at `position`; nothing for any other key.
std::optional<double> moved (const juce::KeyPress&, double position, double home);
} // namespace KeySteps

// Space or Return, without modifiers: what presses a button or flips a switch.
bool isPress (const juce::KeyPress&);

// For a component drawn as a button or switch: its role, the press action
// (and toggle, for a toggle button) and, when given, its value as text.
std::unique_ptr<juce::AccessibilityHandler> pressableAccessibility (juce::Component&, juce::AccessibilityRole,
                                                                    std::function<void()> press,
                                                                    std::function<juce::String()> valueText = {});

// For a component that sets a parameter along its travel: a slider reading
// the parameter's own text and range, set as one gesture the host sees.
std::unique_ptr<juce::AccessibilityHandler> parameterSliderAccessibility (juce::Component&, juce::RangedAudioParameter&);

// Sets a parameter, normalised, as one complete gesture.
void setAsGesture (juce::RangedAudioParameter&, float normalised);
} // namespace vantel
