/*
 * Builds the text of an LV2 preset bundle in memory and returns it as pairs of file name and
 * content. One pass over the factory presets adds a block to the manifest and creates the preset's
 * own file, both naming the same subject URI.
 */
#include "hosting/Lv2PresetBundle.h"

#include "lv2/Lv2Uris.h"
#include "presets/FactoryPresets.h"

namespace velmora
{
namespace
{
// Backslashes are doubled before quotes are escaped; the other order would double the backslashes
// just added. The text a"b becomes "a\"b", outer quotes included.
juce::String turtleString (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"") + "\"";
}
} // namespace

juce::String lv2PresetUri (const FactoryPreset& preset)
{
    return lv2::presetUri (presetSlug (preset));
}

std::vector<std::pair<juce::String, juce::String>> lv2PresetBundle()
{
    // Each Turtle file is parsed by itself, so the prefixes open every one.
    const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    std::vector<std::pair<juce::String, juce::String>> files;
    juce::String manifest = prefixes;
    for (const auto& preset : factoryPresets())
    {
        const auto file = presetSlug (preset) + ".ttl";
        const auto subject = "<" + lv2PresetUri (preset) + ">\n";
        manifest << subject << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" JucePlugin_LV2URI "> ;\n"
                 << "\trdfs:seeAlso <" << file << "> .\n\n";
        const auto state = factoryPresetState (preset).toBase64Encoding();
        files.emplace_back (file, prefixes + subject + "\trdfs:label " + turtleString (preset.name) + " ;\n"
                                      + "\trdfs:comment " + turtleString (preset.purpose) + " ;\n"
                                      + "\tstate:state [\n\t\t<" + lv2::legacyStateKey + "> " + turtleString (state) + "\n\t] .\n");
    }
    // The manifest is complete only after the loop, yet goes first: two presets give three
    // entries.
    files.emplace (files.begin(), "manifest.ttl", manifest);
    return files;
}
} // namespace velmora
