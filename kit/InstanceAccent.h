#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// Every plug-in instance gets its own accent hue, so two open editors can be
// told apart at a glance. Hover effects draw fresh hues with the same rule.
namespace vantel::InstanceAccent
{
// A whole-degree hue, n / 360 with n in 0 ... 359.
inline float randomHue()
{
    return (float) juce::Random::getSystemRandom().nextInt (360) / 360.0f;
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
