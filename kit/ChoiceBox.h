#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vantel
{
// A combo box that names itself by its title, its choice being its value:
// JUCE 7.0.5's own combo box gives assistive technology its text as its title.
class ChoiceBox : public juce::ComboBox
{
public:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
};
} // namespace vantel
