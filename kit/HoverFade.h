#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace vantel
{
// A 0 ... 1 hover amount that glides towards its target at 60 Hz, plus a fresh
// random accent picked whenever a hover begins. Owners repaint in onChange.
class HoverFade : private juce::Timer
{
public:
    explicit HoverFade (double durationSeconds = 0.2);
    ~HoverFade() override;

    void setHovered (bool shouldBeHovered);

    // Drops the highlight at once, without a fade; onChange is not called.
    void reset();

    bool isAnimating() const { return isTimerRunning(); }

    std::function<void()> onChange;
    double duration;
    bool hovered = false;
    float amount = 0.0f;
    juce::Colour colour;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (HoverFade)
};
} // namespace vantel
