#include "kit/Knob.h"

#include "kit/KeyboardAccess.h"
#include "kit/Palette.h"

#include <algorithm>

namespace vantel
{
Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxTextColourId, Palette::strong);
    fade.onChange = [this] { repaint(); };
    setWantsKeyboardFocus (true);
    setHasFocusOutline (true);
    // Tab passes over the value box: the knob itself takes the keys.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
}

Knob::~Knob() = default;

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    fade.setHovered (true);
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);

    // A drag that strays outside keeps the highlight until the button is released.
    const auto sources = juce::Desktop::getInstance().getMouseSources();
    const auto beingDragged = std::any_of (sources.begin(), sources.end(), [this] (const juce::MouseInputSource& source)
                                           { return source.getComponentUnderMouse() == this && source.isDragging(); });
    fade.setHovered (beingDragged);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);

    // Over the knob itself, not its value box: a drag that ends outside fades out now.
    fade.setHovered (reallyContains (e.position, false));
}
bool Knob::keyPressed (const juce::KeyPress& key)
{
    const auto home = isDoubleClickReturnEnabled() ? getDoubleClickReturnValue() : getValue();
    const auto position = KeySteps::moved (key, valueToProportionOfLength (getValue()), valueToProportionOfLength (home));
    if (! position || ! isEnabled())
        return false;

    const ScopedDragNotification gesture (*this);
    setValue (proportionOfLengthToValue (*position), juce::sendNotificationSync);
    return true;
}
} // namespace vantel
