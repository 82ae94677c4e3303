#include "PluginTurtle.h"

#include "PresetTurtle.h"
#include "Turtle.h"

#include "lv2/Lv2Uris.h"
#include "lv2/PortLayout.h"

#include <cmath>

namespace velmora::turtle
{
namespace
{
using Kind = ParameterEntry::Kind;
using Unit = ParameterEntry::Unit;
namespace Ports = lv2::Ports;

// Serves both as the file's name in bundleFiles() and as the rdfs:seeAlso target in the manifest,
// so the link and the file cannot drift apart.
const juce::String pluginTtl = "velmora.ttl";

// An empty result means no unit, and parameterPort() then leaves out the units:unit property
// altogether.
juce::String unitOf (Unit unit)
{
    switch (unit)
    {
        case Unit::milliseconds: return "units:ms";
        case Unit::seconds: return "units:s";
        case Unit::hertz: return "units:hz";
        case Unit::percent: return "units:pc";
        case Unit::decibels: return "units:db";
        case Unit::none: break;
    }
    return {};
}

// A knob whose mid-travel is the geometric mean of a range above zero moves
// evenly in ratio: a host's logarithmic scale matches it. Pre-delay's skew
// starts at 0 ms, which no logarithmic scale can show, so it stays linear.
bool isLogarithmic (const ParameterEntry& entry)
{
    const auto& r = entry.range;
    // The tolerance is relative, to absorb float rounding at any scale. For a range of 20 to 20000
    // the geometric mean is about 632.46, so a centre within about 0.06 of it counts as
    // logarithmic, while a linear centre of 10010 does not.
    return entry.kind == Kind::continuous && r.min > 0.0f && std::abs (entry.centre - std::sqrt (r.min * r.max)) <= 1.0e-4f * entry.centre;
}

// Leaves the last property without a closing " ;", so whatever a caller appends has to begin with
// one. A port with nothing to add is then already complete.
juce::String controlHead (uint32_t index, const char* symbol, const char* name, float defaultValue, float minimum, float maximum)
{
    return "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
           "\t\tlv2:index " + juce::String (index) + " ;\n"
           "\t\tlv2:symbol " + literal (symbol) + " ;\n"
           "\t\tlv2:name " + literal (name) + " ;\n"
           "\t\tlv2:default " + decimal (defaultValue) + " ;\n"
           "\t\tlv2:minimum " + decimal (minimum) + " ;\n"
           "\t\tlv2:maximum " + decimal (maximum);
}

juce::String scalePoints (const ParameterEntry& entry)
{
    juce::StringArray points;
    const auto texts = entry.choices();
    // The value is the choice's position counted from 0, so the third text gets 2. Reordering the
    // choices changes what a stored port value means.
    for (int i = 0; i < texts.size(); ++i)
        points.add ("[\n\t\t\trdfs:label " + literal (texts[i]) + " ;\n\t\t\trdf:value " + decimal ((float) i) + "\n\t\t]");
    return " ;\n\t\tlv2:scalePoint " + points.joinIntoString (" , ");
}

juce::String parameterPort (const ParameterEntry& entry)
{
    const auto index = Ports::parameter (Parameters::handleOf (entry));
    auto port = controlHead (index, entry.id, entry.name, entry.defaultValue, entry.range.min, entry.range.max);
    if (entry.kind == Kind::choice)
        port << " ;\n\t\tlv2:portProperty lv2:integer , lv2:enumeration" << scalePoints (entry);
    else if (entry.kind == Kind::toggle)
        port << " ;\n\t\tlv2:portProperty lv2:toggled , lv2:integer";
    // A step up acts once, a press held on does nothing more.
    else if (entry.kind == Kind::trigger)
        port << " ;\n\t\tlv2:portProperty lv2:toggled , pprops:trigger";
    else if (isLogarithmic (entry))
        port << " ;\n\t\tlv2:portProperty pprops:logarithmic";
    if (const auto unit = unitOf (entry.unit); unit.isNotEmpty())
        port << " ;\n\t\tunits:unit " << unit;
    return port;
}

juce::String extraPort (const Ports::ExtraControl& control)
{
    auto port = controlHead (control.index, control.symbol, control.name, control.defaultValue, 0.0f, 1.0f);
    // An integer, not a toggle: hosts that give every toggle false at first
    // (GStreamer) take the default of an integer, so the plug-in processes.
    if (control.index == Ports::enabled)
        port << " ;\n\t\tlv2:designation lv2:enabled ;\n\t\tlv2:portProperty lv2:integer";
    else
        port << " ;\n\t\tlv2:designation lv2:freeWheeling ;\n\t\tlv2:portProperty lv2:toggled , pprops:notOnGUI";
    return port;
}

// Each audio port is the left or right of its stereo group, so that hosts
// which take one stream a group (GStreamer) see one stereo input and output.
juce::String audioPort (uint32_t index)
{
    const auto n = index - Ports::audioIn;
    const bool input = index < Ports::audioOut;
    const bool left = (index - (input ? Ports::audioIn : Ports::audioOut)) == 0;
    return juce::String ("\t\ta lv2:AudioPort , ") + (input ? "lv2:InputPort" : "lv2:OutputPort") + " ;\n"
           "\t\tlv2:index " + juce::String (index) + " ;\n"
           "\t\tlv2:symbol " + literal (Ports::audioSymbols[n]) + " ;\n"
           "\t\tlv2:name " + literal (Ports::audioNames[n]) + " ;\n"
           "\t\tpg:group " + iri (input ? lv2::inputGroupUri : lv2::outputGroupUri) + " ;\n"
           "\t\tlv2:designation " + (left ? "pg:left" : "pg:right");
}

// The host's time:Position for the synced pre-delay. Optional, so that hosts
// without atom ports (ecasound, lv2apply) still run the plug-in.
juce::String timePort()
{
    return "\t\ta lv2:InputPort , atom:AtomPort ;\n"
           "\t\tatom:bufferType atom:Sequence ;\n"
           "\t\tatom:supports time:Position ;\n"
           "\t\tlv2:index " + juce::String (Ports::time) + " ;\n"
           "\t\tlv2:symbol " + literal (Ports::timeSymbol) + " ;\n"
           "\t\tlv2:name " + literal (Ports::timeName) + " ;\n"
           "\t\tlv2:portProperty lv2:connectionOptional";
}

juce::String audioGroups()
{
    return iri (lv2::inputGroupUri) + "\n"
           "\ta pg:StereoGroup , pg:InputGroup ;\n"
           "\tlv2:symbol \"in\" ;\n"
           "\trdfs:label \"Input\" .\n\n"
           + iri (lv2::outputGroupUri) + "\n"
           "\ta pg:StereoGroup , pg:OutputGroup ;\n"
           "\tlv2:symbol \"out\" ;\n"
           "\trdfs:label \"Output\" ;\n"
           "\tpg:source " + iri (lv2::inputGroupUri) + " .\n\n";
}

juce::String ports()
{
    juce::StringArray all;
    for (const auto& entry : Parameters::table())
        all.add (parameterPort (entry));
    for (const auto& control : Ports::extraControls)
        all.add (extraPort (control));
    for (auto index = Ports::audioIn; index < Ports::audioOut + Ports::channels; ++index)
        all.add (audioPort (index));
    all.add (timePort());
    return "\tlv2:port [\n" + all.joinIntoString ("\n\t] , [\n") + "\n\t] .\n";
}

// MOD's two names of a plug-in (its brand, its short label on a device),
// defined here as MOD's own data does, for validators that lack it.
juce::String modTerms()
{
    juce::String terms;
    for (const auto* term : { "brand", "label" })
        terms << "mod:" << term << "\n\ta rdf:Property , owl:DatatypeProperty ;\n\trdfs:label " << literal (term)
              << " ;\n\trdfs:range xsd:string .\n\n";
    return terms;
}

// The editor (its kind and library are in the manifest, where hosts look
// them up) embeds itself in the host's window and must be called while idle:
// its only moment to hand the host its port writes. The host may tell it of
// its size and take the editor's, and give it the plug-in instance, whose
// processor then drives the spectrum and the preset bar.
juce::String ui()
{
    return iri (lv2::uiUri) + "\n"
           "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n"
           "\tlv2:optionalFeature ui:resize , ui:touch , <http://lv2plug.in/ns/ext/instance-access> ;\n"
           "\tlv2:extensionData ui:idleInterface , ui:resize .\n\n";
}

juce::String plugin (const BundleFacts& facts)
{
    return prefixes() + iri (lv2::pluginUri) + "\n"
           "\ta lv2:Plugin , lv2:ReverbPlugin , doap:Project ;\n"
           "\tdoap:name \"Velmora\" ;\n"
           "\tdoap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
           "\tdoap:homepage " + iri (facts.homepage) + " ;\n"
           "\tdoap:maintainer [\n\t\tfoaf:name \"Vantel\"\n\t] ;\n"
           "\tmod:brand \"Vantel\" ;\n"
           "\tmod:label \"Velmora\" ;\n"
           "\tlv2:minorVersion " + juce::String (facts.minorVersion) + " ;\n"
           "\tlv2:microVersion " + juce::String (facts.microVersion) + " ;\n"
           "\tlv2:optionalFeature lv2:hardRTCapable , urid:map ;\n"
           "\tlv2:extensionData state:interface ;\n"
           "\tui:ui " + iri (lv2::uiUri) + " ;\n"
           "\tpg:mainInput " + iri (lv2::inputGroupUri) + " ;\n"
           "\tpg:mainOutput " + iri (lv2::outputGroupUri) + " ;\n"
           + ports() + "\n"
           + audioGroups()
           + ui()
           + iri (lv2::stateKey) + "\n"
           "\ta rdf:Property ;\n"
           "\trdfs:label \"state\" ;\n"
           "\trdfs:comment \"The plug-in's whole state, as the XML text of its saved state.\" .\n\n"
           + modTerms();
}

// Holds just what a host needs to discover the plug-in, its editor and the presets, and points to
// the fuller file for the rest. Plug-in and editor name the same binary.
juce::String manifest (const BundleFacts& facts)
{
    return prefixes() + iri (lv2::pluginUri) + "\n"
           "\ta lv2:Plugin ;\n"
           "\tlv2:binary " + iri (facts.binary) + " ;\n"
           "\trdfs:seeAlso " + iri (pluginTtl) + " .\n\n"
           + iri (lv2::uiUri) + "\n"
           "\ta ui:X11UI ;\n"
           "\tlv2:binary " + iri (facts.binary) + " ;\n"
           "\trdfs:seeAlso " + iri (pluginTtl) + " .\n\n"
           + presetManifestEntries();
}
} // namespace

bool lv2Version (const juce::String& projectVersion, BundleFacts& facts)
{
    const auto numbers = juce::StringArray::fromTokens (projectVersion, ".", "");
    // Joining the parts checks them for digits in one go: "1.2.3-beta" gives "123-beta" and is
    // refused. The facts are left untouched on failure.
    if (numbers.size() != 3 || ! numbers.joinIntoString ("").containsOnly ("0123456789"))
        return false;
    // Version 0.9.4 gives minor 9 and micro 4, and 2.3.1 gives 203 and 1. The project's minor has
    // to stay below 100 for the order to hold, since 1.100 and 2.0 would both give 200.
    facts.minorVersion = 100 * numbers[0].getIntValue() + numbers[1].getIntValue();
    facts.microVersion = numbers[2].getIntValue();
    return true;
}

std::vector<std::pair<juce::String, juce::String>> bundleFiles (const BundleFacts& facts)
{
    auto files = presetFiles();
    // Both insertions go to the front, so the manifest, added last, comes first, followed by the
    // plug-in's file and then the presets.
    files.emplace (files.begin(), pluginTtl, plugin (facts));
    files.emplace (files.begin(), "manifest.ttl", manifest (facts));
    return files;
}
} // namespace velmora::turtle
