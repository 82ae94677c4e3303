/*
 * Declares a self-drawn button whose mouse, keyboard and accessibility handlers all end in one
 * callback.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/HoverFade.h"

#include <functional>

namespace vantel
{
// The small round "?" that opens the about page.
class InfoButton : public juce::Component
{
public:
    InfoButton();
    ~InfoButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paint (juce::Graphics&) override;

    // May stay empty: clicks then do nothing and key presses are reported as unhandled.
    std::function<void()> onClick;
    // Its amount runs from 0 to 1 and sets how far paint tints the icon.
    HoverFade fade { 0.2 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoButton)
};
} // namespace vantel
