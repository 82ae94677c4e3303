#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

// Every instance has its own accent hue, saved with its state, so that two open
// editors can be told apart at a glance.
namespace AccentHue
{
// State-tree property holding the instance's hue in [0, 1).
inline const juce::Identifier propertyId { "accentHue" };

// A whole-degree hue, n / 360 with n in 0 ... 359.
inline float random()
{
    return (float) juce::Random::getSystemRandom().nextInt (360) / 360.0f;
}

// The tree's hue, clamped to 0 ... 1 (0 when absent or not a number).
inline float read (const juce::ValueTree& state)
{
    const auto hue = (float) (double) state.getProperty (propertyId, 0.0);
    return std::isfinite (hue) ? juce::jlimit (0.0f, 1.0f, hue) : 0.0f;
}
} // namespace AccentHue
