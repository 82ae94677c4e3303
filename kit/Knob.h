#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/HoverFade.h"

namespace vantel
{
// The main panel's rotary control. Drawing is vantel::LookAndFeel's
// drawRotarySlider, which tints the arc towards the instance accent by
// fade.amount. The highlight stays on for the whole of a drag, even when the
// pointer leaves the knob, and fades out on release.
class Knob : public juce::Slider
{
public:
    Knob();
    ~Knob() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    // The keys of vantel::KeySteps, each change one gesture the host sees.
    bool keyPressed (const juce::KeyPress&) override;

    HoverFade fade { 0.2 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace vantel
