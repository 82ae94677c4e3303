/*
 * Turns each factory preset into Turtle twice: a short manifest entry that points to the preset's
 * own file, and that file with its port values and saved state. Both start from the same subject
 * text and file name, so the manifest's link and the file it names stay in step.
 */
#include "PresetTurtle.h"

#include "Turtle.h"

#include "lv2/Lv2Uris.h"
#include "state/StateEnvelope.h"
#include "presets/FactoryPresets.h"

namespace velmora::turtle
{
namespace
{
// Built from the same slug as the preset's URI, so two presets with equal slugs would collide in
// both.
juce::String fileOf (const FactoryPreset& preset)
{
    return lv2::presetSlug (preset.name) + ".ttl";
}

// Ends in a semicolon, leaving the statement open: the caller must add a predicate and the closing
// full stop.
juce::String subjectOf (const FactoryPreset& preset)
{
    return iri (lv2::presetUri (lv2::presetSlug (preset.name))) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + iri (lv2::pluginUri) + " ;\n";
}

juce::String portValues (const FactoryPreset& preset)
{
    const auto values = factoryPresetValues (preset);
    juce::StringArray ports;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // The position in values doubles as the parameter's index, so both must keep the same
        // order.
        const auto handle = Parameters::handleAt (i);
        if (presetCarries (handle))
            ports.add ("[\n\t\tlv2:symbol " + literal (Parameters::entry (handle).id) + " ;\n\t\tpset:value " + decimal (values[i]) + "\n\t]");
    }
    return "\tlv2:port " + ports.joinIntoString (" , ") + " ;\n";
}
} // namespace

juce::String presetManifestEntries()
{
    // Holds no prefixes, as the manifest that takes these entries has already written them.
    juce::String entries;
    for (const auto& preset : factoryPresets())
        entries << subjectOf (preset) << "\trdfs:seeAlso " << iri (fileOf (preset)) << " .\n\n";
    return entries;
}

std::vector<std::pair<juce::String, juce::String>> presetFiles()
{
    std::vector<std::pair<juce::String, juce::String>> files;
    for (const auto& preset : factoryPresets())
    {
        const auto state = StateEnvelope::textOf (factoryPresetState (preset));
        files.emplace_back (fileOf (preset), prefixes() + subjectOf (preset)
                                                 + "\trdfs:label " + literal (preset.name) + " ;\n"
                                                 + "\trdfs:comment " + literal (preset.purpose) + " ;\n"
                                                 + portValues (preset)
                                                 + "\tstate:state [\n\t\t" + iri (lv2::stateKey) + " " + literal (state) + "\n\t] .\n");
    }
    return files;
}
} // namespace velmora::turtle
