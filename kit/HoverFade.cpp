#include "kit/HoverFade.h"

#include "kit/InstanceAccent.h"

#include <cmath>

namespace vantel
{
HoverFade::HoverFade (double durationSeconds) : duration (durationSeconds) {}

HoverFade::~HoverFade() = default;

void HoverFade::setHovered (bool shouldBeHovered)
{
    if (shouldBeHovered == hovered)
        return;

    hovered = shouldBeHovered;

    if (hovered)
        colour = InstanceAccent::randomColour();

    startTimerHz (60);
}

void HoverFade::reset()
{
    stopTimer();
    hovered = false;
    amount = 0.0f;
}

void HoverFade::timerCallback()
{
    const auto target = hovered ? 1.0f : 0.0f;
    const auto step = (float) (1.0 / (duration * 60.0)); // one tick of a full glide

    if (target <= amount)
        amount = juce::jmax (amount - step, target);
    else
        amount = juce::jmin (amount + step, target);

    // Float steps such as 1/12 sum to just short of the target; snap the
    // residue so a full glide takes exactly duration * 60 ticks.
    if (std::abs (amount - target) < 1.0e-4f)
        amount = target;

    if (onChange)
        onChange();

    if (amount == target)
        stopTimer();
}
} // namespace vantel
