#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vantel
{
// The kit's look: stock widgets redrawn in the palette, with one accent colour
// per plug-in instance. The editor installs one of these on its top component.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    // Supplies the instance's accent hue; while empty, fallbackHue is used.
    std::function<float()> hueSource;
    float fallbackHue;

    float getAccentHue() const;
    juce::Colour getAccentColour() const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    // Where an alert window's icon goes: inside the window, left of the text;
    // empty for a window without an icon.
    static juce::Rectangle<float> alertIconArea (const juce::AlertWindow&);
    juce::Colour alertIconColour (juce::MessageBoxIconType) const;

    // The focus ring around the control with the keyboard focus, drawn only
    // while focusRingsShown: after the keyboard moved the focus, not after a click.
    std::unique_ptr<juce::FocusOutline> createFocusOutlineForComponent (juce::Component&) override;
    static void drawFocusRing (juce::Graphics&, juce::Rectangle<float> area, juce::Colour accent);
    bool focusRingsShown = false;

    // The tooltip text as both tooltip overrides lay it out.
    juce::TextLayout layoutTooltip (const juce::String& text) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel)
};

// The colour hover effects blend towards: the instance accent when the
// component draws with a vantel::LookAndFeel, otherwise Palette::iconHover.
juce::Colour accentFor (const juce::Component& component);
} // namespace vantel
