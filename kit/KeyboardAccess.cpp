/*
 * Gives custom-drawn controls keyboard steps and accessibility handlers. KeySteps::moved turns a
 * key into a new position from 0 to 1 and leaves applying it to the caller. The two handler
 * factories wrap a component's actions or a parameter's value, and parameter changes made through
 * them go through setAsGesture.
 */
#include "kit/KeyboardAccess.h"

#include <algorithm>

namespace vantel
{
namespace KeySteps
{
std::optional<double> moved (const juce::KeyPress& key, double position, double home)
{
    // Shift is not tested, so Shift with an arrow still moves the control, while Command and Alt
    // combinations are left to other handlers.
    if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return std::nullopt;

    const auto code = key.getKeyCode();
    const auto step = [&]() -> std::optional<double>
    {
        if (code == juce::KeyPress::rightKey || code == juce::KeyPress::upKey)
            return position + fine;
        if (code == juce::KeyPress::leftKey || code == juce::KeyPress::downKey)
            return position - fine;
        if (code == juce::KeyPress::pageUpKey)
            return position + coarse;
        if (code == juce::KeyPress::pageDownKey)
            return position - coarse;
        if (code == juce::KeyPress::homeKey)
            return 0.0;
        if (code == juce::KeyPress::endKey)
            return 1.0;
        if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
            return home;
        return std::nullopt;
    }();
    if (! step)
        return std::nullopt;
    // At 0.95, Page Up gives 1.05, which is clamped to 1. A key pressed at the end of the travel
    // still returns a position, so it differs from a key that means nothing here.
    return std::clamp (*step, 0.0, 1.0);
}
} // namespace KeySteps

bool isPress (const juce::KeyPress& key)
{
    return ! key.getModifiers().isAnyModifierKeyDown()
        && (key.isKeyCode (juce::KeyPress::spaceKey) || key.isKeyCode (juce::KeyPress::returnKey));
}

namespace
{
// Exposes a text that is fetched afresh at each query. It is read-only, hence the empty setter.
class TextValue : public juce::AccessibilityTextValueInterface
{
public:
    explicit TextValue (std::function<juce::String()> t) : text (std::move (t)) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return text(); }
    void setValueAsString (const juce::String&) override {}

private:
    std::function<juce::String()> text;
};

// Translates between the plain units an accessibility client sees and the 0 to 1 value the
// parameter holds. It keeps a reference, so the parameter must outlive the handler that owns this
// object.
class ParameterValue : public juce::AccessibilityValueInterface
{
public:
    explicit ParameterValue (juce::RangedAudioParameter& p) : parameter (p) {}

    bool isReadOnly() const override { return false; }
    double getCurrentValue() const override { return parameter.convertFrom0to1 (parameter.getValue()); }
    juce::String getCurrentValueAsString() const override { return parameter.getCurrentValueAsText(); }
    void setValue (double plain) override { setAsGesture (parameter, parameter.convertTo0to1 ((float) plain)); }
    void setValueAsString (const juce::String& text) override { setAsGesture (parameter, parameter.getValueForText (text)); }

    AccessibleValueRange getRange() const override
    {
        // An interval of zero marks a continuous range, which would give a step of nothing. A
        // continuous range from 20 to 220 therefore reports a step of 200 * 0.01 = 2.
        const auto& range = parameter.getNormalisableRange();
        // A step of the keys' fine step, at mid-travel.
        return { { range.start, range.end }, (double) range.interval > 0.0 ? (double) range.interval : (range.end - range.start) * KeySteps::fine };
    }

private:
    juce::RangedAudioParameter& parameter;
};
} // namespace

std::unique_ptr<juce::AccessibilityHandler> pressableAccessibility (juce::Component& component, juce::AccessibilityRole role,
                                                                    std::function<void()> press, std::function<juce::String()> valueText)
{
    // press is copied here, not moved, because a toggle button registers the same function a
    // second time below.
    auto actions = juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press, press);
    if (role == juce::AccessibilityRole::toggleButton)
        actions.addAction (juce::AccessibilityActionType::toggle, press);

    juce::AccessibilityHandler::Interfaces interfaces;
    // Without a value function no text interface is made, so TextValue never has to call an empty
    // std::function, which would throw.
    if (valueText)
        interfaces = juce::AccessibilityHandler::Interfaces { std::make_unique<TextValue> (std::move (valueText)) };
    return std::make_unique<juce::AccessibilityHandler> (component, role, std::move (actions), std::move (interfaces));
}

std::unique_ptr<juce::AccessibilityHandler> parameterSliderAccessibility (juce::Component& component, juce::RangedAudioParameter& parameter)
{
    return std::make_unique<juce::AccessibilityHandler> (component, juce::AccessibilityRole::slider, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<ParameterValue> (parameter) });
}

void setAsGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    // The begin and end calls must bracket the change and stay paired, so that a host recording
    // automation sees one finished edit.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}
} // namespace vantel
