#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantel
{
// Zoom read-out in the editor's bottom-right corner: shown on every resize,
// held for a second, then faded out.
class SizeBadge : public juce::Component,
                  private juce::Timer
{
public:
    static constexpr int holdTickCount = 30;
    static constexpr float fadeStep = 1.0f / 9.0f;

    SizeBadge();
    ~SizeBadge() override;

    // Rebuilds the text for the editor's bounds and scale; shows the badge only when asked,
    // so the editor's own construction does not flash it.
    void update (juce::Rectangle<int> area, float scale, bool show);

    const juce::String& getText() const noexcept { return text; }
    float getAlpha() const noexcept { return alpha; }

    void paint (juce::Graphics&) override;

    // One 30 Hz step of the hold-and-fade; public so a test can step it without a message loop.
    void timerCallback() override;

private:
    juce::String text;
    float alpha = 0.0f;
    int holdTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SizeBadge)
};
} // namespace vantel
