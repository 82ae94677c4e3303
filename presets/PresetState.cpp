/*
 * Packs plain parameter values into the binary state a preset file holds, and supplies the table's
 * defaults as a starting set. Both functions walk the parameter table by index, so values[i] must
 * belong to row i of that table.
 */
#include "presets/PresetState.h"

#include "state/StateFormat.h"

namespace velmora
{
juce::MemoryBlock presetState (const PresetValues& values, const juce::String& name)
{
    juce::XmlElement state (StateFormat::rootType);
    state.setAttribute (StateFormat::versionProperty, StateFormat::currentVersion);
    // An empty name leaves the attribute out rather than writing it blank.
    if (name.isNotEmpty())
        state.setAttribute (PresetProperties::name, name);
    const auto& table = Parameters::table();
    for (size_t i = 0; i < table.size(); ++i)
    {
        // What presets do not carry is written at its default.
        const auto carried = presetCarries (Parameters::handleAt (i));
        auto* child = state.createNewChildElement (StateFormat::parameterType);
        child->setAttribute (StateFormat::idProperty, table[i].id);
        child->setAttribute (StateFormat::valueProperty, carried ? values[i] : table[i].defaultValue);
    }
    juce::MemoryBlock blob;
    // Wraps the XML in JUCE's binary header, which getXmlFromBinary expects when the state is read
    // back.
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
} // namespace velmora
