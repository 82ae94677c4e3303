#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "kit/HoverFade.h"

#include <functional>
#include <memory>
#include <vector>

namespace vantel
{
// The maker's logo, cut into letters: the four outer quarters of the emblem and
// the glyphs of the wordmark. The letter under the pointer glows in a random
// accent and fades back when the pointer moves on.
class Logo : public juce::Component
{
public:
    struct Letter
    {
        juce::Path path;                  // artwork coordinates
        juce::Rectangle<float> hitBounds; // path bounds grown by 2 % of the artwork height
        HoverFade fade { 0.3 };
    };

    // Draws the embedded artwork.
    explicit Logo (juce::Colour ink);

    // Draws the given SVG or image data instead.
    Logo (juce::Colour ink, const void* artworkData, size_t artworkSize);

    ~Logo() override;

    void setPlacement (juce::RectanglePlacement newPlacement);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    // Space or Return does what a double-click does, once the owner makes the logo focusable.
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void paint (juce::Graphics&) override;

    std::function<void()> onDoubleClick;
    std::vector<std::unique_ptr<Letter>> letters;
    juce::Path body;
    juce::Rectangle<float> artBounds;
    juce::Colour colour;
    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };

private:
    void addLetter (juce::Path path);
    void addEmblemLetters (const juce::Path& emblem);
    void addWordmarkLetters (const juce::Path& wordmark);
    juce::AffineTransform getFitTransform() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};
} // namespace vantel
