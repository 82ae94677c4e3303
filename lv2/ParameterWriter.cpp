#include "lv2/ParameterWriter.h"

#include "state/StateFormat.h"

namespace velmora::lv2
{
ParameterWriter::ParameterWriter (juce::AudioProcessorValueTreeState& state) : tree (state)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto handle = Parameters::handleAt (i);
        parameters[i] = &Parameters::in (tree, handle);
        rawValues[i] = tree.getRawParameterValue (Parameters::entry (handle).id);
    }
}

void ParameterWriter::set (Parameters::Handle handle, float plain) noexcept
{
    const auto i = Parameters::indexOf (handle);
    auto& parameter = *parameters[i];
    const float normalised = parameter.convertTo0to1 (plain);
    if (parameter.getValue() == normalised)
        return;
    parameter.setValue (normalised);
    // What the tree's listener would store: the parameter's value, snapped to its steps.
    rawValues[i]->store (parameter.convertFrom0to1 (parameter.getValue()));
    unannounced[i].store (true, std::memory_order_release);
}

void ParameterWriter::announce()
{
    announcing = true;
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (! unannounced[i].exchange (false, std::memory_order_acquire))
            continue;
        // The raw value already moved, so the tree's listener would not store it: write it here.
        auto child = tree.state.getChildWithProperty (StateFormat::idProperty, parameters[i]->paramID);
        child.setProperty (StateFormat::valueProperty, rawValues[i]->load(), nullptr);
        parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
    }
    announcing = false;
}
} // namespace velmora::lv2
