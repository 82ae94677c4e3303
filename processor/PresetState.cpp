/*
 * Turns preset values into the same binary XML a project's state uses, and tells the two kinds of
 * state apart. Values match parameters by index alone, so they must follow the table's order. The
 * defaults come from that same table.
 */
#include "processor/PresetState.h"

#include "processor/VelmoraProcessor.h"

namespace velmora
{
juce::MemoryBlock presetState (const PresetValues& values, const juce::String& name)
{
    juce::XmlElement state (VelmoraProcessor::stateType);
    state.setAttribute ("stateVersion", VelmoraProcessor::currentStateVersion);
    // Without a name the property is left out, and isPresetFileState then answers false for the
    // state.
    if (name.isNotEmpty())
        state.setAttribute (PresetProperties::name, name);
    const auto& table = Parameters::table();
    for (size_t i = 0; i < table.size(); ++i)
    {
        auto* child = state.createNewChildElement ("PARAM");
        child->setAttribute ("id", table[i].id);
        child->setAttribute ("value", juce::String (table[i].id) == "freeze" ? 0.0f : values[i]);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    return blob;
}

PresetValues defaultPresetValues()
{
    PresetValues values {};
    const auto& table = Parameters::table();
    for (size_t i = 0; i < table.size(); ++i)
        values[i] = table[i].defaultValue;
    return values;
}

bool isPresetFileState (const juce::ValueTree& state)
{
    return state.hasProperty (PresetProperties::name) && ! state.hasProperty (PresetProperties::mixLock);
}
} // namespace velmora
