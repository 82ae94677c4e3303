/*
 * A focusable component with one private activate() behind its several kinds of press, and public
 * fields the owner can set directly.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/HoverFade.h"

#include <functional>

namespace vantel
{
// Short plain text ("Licenses", "Back") that acts like a link and runs onClick.
class TextLink : public juce::Component
{
public:
    explicit TextLink (juce::String textToShow);
    ~TextLink() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paint (juce::Graphics&) override;

    // May stay empty: the link still draws and fades.
    std::function<void()> onClick;
    // Assigning this triggers no repaint and leaves the title given at construction.
    juce::String text;
    HoverFade fade { 0.2 };

private:
    void activate();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextLink)
};
} // namespace vantel
