/*
 * Gives the shared pressable handler two callbacks, one opening the popup and one reading the
 * current choice.
 */
#include "kit/ChoiceBox.h"

#include "kit/KeyboardAccess.h"

namespace vantel
{
std::unique_ptr<juce::AccessibilityHandler> ChoiceBox::createAccessibilityHandler()
{
    return pressableAccessibility (*this, juce::AccessibilityRole::comboBox, [this] { showPopup(); }, [this] { return getText(); });
}
} // namespace vantel
