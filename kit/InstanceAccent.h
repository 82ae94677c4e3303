#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Every plug-in instance gets its own accent hue, so two open editors can be
// told apart at a glance. Hover effects draw fresh hues with the same rule.
namespace vantel::InstanceAccent
{
// State-tree property holding the instance's hue in [0, 1), saved with its state.
inline const juce::Identifier propertyId { "accentHue" };

// A whole-degree hue, n / 360 with n in 0 ... 359.
inline float randomHue()
{
    return (float) juce::Random::getSystemRandom().nextInt (360) / 360.0f;
}

// The tree's hue, clamped to 0 ... 1 (0 when absent or not a number).
inline float read (const juce::ValueTree& state)
{
    const auto hue = (float) (double) state.getProperty (propertyId, 0.0);
    return std::isfinite (hue) ? juce::jlimit (0.0f, 1.0f, hue) : 0.0f;
}

inline juce::Colour colourForHue (float hue)
{
    return juce::Colour::fromHSL (hue, 0.85f, 0.65f, 1.0f);
}

inline juce::Colour randomColour()
{
    return colourForHue (randomHue());
}
} // namespace vantel::InstanceAccent
