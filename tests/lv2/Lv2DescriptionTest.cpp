// The bundle as a host reads it: one control port per parameter with the
// table's symbol, name, range, default and kind, the plug-in's own ports,
// stereo audio, and nothing a simple host cannot give.

#include "tests/lv2/LilvHost.h"
#include "tests/support/HostedRender.h"

#include "presets/FactoryPresets.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <cmath>

namespace
{
using velmora::test::Lv2World;
namespace Ports = velmora::lv2::Ports;
using Kind = ParameterEntry::Kind;

// Checks the built bundle's RDF through lilv without ever instantiating the plug-in. GoogleTest
// builds a fresh fixture for each test, so what one test loads into its world is not there for the
// next. The helpers use world.plugin unchecked, so each test first asserts that the bundle gave
// one.
class Lv2DescriptionTest : public ::testing::Test
{
protected:
    // Looks for the URI among the port's declared properties. The answer is kept in a local
    // because the node made for the query has to be freed before returning.
    bool hasProperty (uint32_t index, const char* property)
    {
        auto* node = world.node (property);
        const bool has = lilv_port_has_property (world.plugin, world.port (index), node);
        lilv_node_free (node);
        return has;
    }

    // Compares against the classes the bundle states for the port, so a port has to name both its
    // direction and its type to pass for both.
    bool isA (uint32_t index, const char* portClass)
    {
        auto* node = world.node (portClass);
        const bool is = lilv_port_is_a (world.plugin, world.port (index), node);
        lilv_node_free (node);
        return is;
    }

    // Only a single value counts: with none or several the fallback text is returned.
    juce::String designation (uint32_t index)
    {
        auto* designationNode = world.node (LV2_CORE__designation);
        auto* values = lilv_port_get_value (world.plugin, world.port (index), designationNode);
        // The URI's characters belong to the node collection, so they are copied into the string
        // before the collection is freed.
        juce::String uri = values != nullptr && lilv_nodes_size (values) == 1 ? lilv_node_as_uri (lilv_nodes_get_first (values)) : "";
        lilv_nodes_free (values);
        lilv_node_free (designationNode);
        return uri;
    }

    // The symbol LV2's units vocabulary gives a port's unit ("ms", "Hz"), or empty.
    juce::String unitSymbol (uint32_t index)
    {
        // Takes two steps through the data: from the port to its unit, then from that unit to its
        // symbol. The second step finds an answer only because SetUp has loaded the vocabulary
        // that describes the units.
        auto* unitNode = world.node (LV2_UNITS__unit);
        auto* symbolNode = world.node (LV2_UNITS__symbol);
        auto* units = lilv_port_get_value (world.plugin, world.port (index), unitNode);
        juce::String symbol;
        if (units != nullptr && lilv_nodes_size (units) == 1)
        {
            // The node from lilv_world_get belongs to the caller and is freed below, while the
            // unit passed in is borrowed from the collection, which therefore has to outlive this
            // call.
            if (auto* found = lilv_world_get (world.world, lilv_nodes_get_first (units), symbolNode, nullptr))
            {
                symbol = lilv_node_as_string (found);
                lilv_node_free (found);
            }
        }
        lilv_nodes_free (units);
        lilv_node_free (symbolNode);
        lilv_node_free (unitNode);
        return symbol;
    }

    // Runs after the world member is built. That world holds the plug-in's bundle alone, which
    // refers to units by URI, so the vocabulary has to be added before unitSymbol is used.
    void SetUp() override
    {
        // LV2's units vocabulary, for the units' symbols.
        auto* units = lilv_new_file_uri (world.world, nullptr, VELMORA_LV2_UNITS_BUNDLE);
        lilv_world_load_bundle (world.world, units);
        auto* vocabulary = world.node (LV2_UNITS_URI);
        // Loading the bundle reads its manifest; this call then reads the files the manifest names
        // for the vocabulary. In the other order lilv would not yet know where those files are.
        lilv_world_load_resource (world.world, vocabulary);
        lilv_node_free (vocabulary);
        lilv_node_free (units);
    }

    Lv2World world;
};
} // namespace

// Goes from the parameter table to the bundle, so a parameter added to the table without its port
// description fails here under its id.
TEST_F (Lv2DescriptionTest, EveryParameterIsAControlPortAsTheTableDescribesIt)
{
    ASSERT_NE (world.plugin, nullptr) << Lv2World::bundle().getFullPathName();
    // The lookups below go by index, so the bundle and the port layout have to agree on the number
    // of ports first. This also catches a port the bundle has beyond the layout.
    ASSERT_EQ (lilv_plugin_get_num_ports (world.plugin), Ports::count);
    for (const auto& entry : Parameters::table())
    {
        SCOPED_TRACE (entry.id);
        // The index comes from the layout and not from the symbol, so two ports swapped in the
        // bundle show up as wrong symbols.
        const auto index = Ports::parameter (Parameters::handleOf (entry));
        const auto* port = world.port (index);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world.plugin, port)), entry.id);
        // lilv hands out the name as a new node to free, whereas the symbol above still belongs to
        // the port and must not be freed.
        auto* name = lilv_port_get_name (world.plugin, port);
        EXPECT_STREQ (lilv_node_as_string (name), entry.name);
        lilv_node_free (name);
        EXPECT_TRUE (isA (index, LV2_CORE__InputPort) && isA (index, LV2_CORE__ControlPort));

        LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
        lilv_port_get_range (world.plugin, port, &defaultValue, &minimum, &maximum);
        ASSERT_TRUE (defaultValue != nullptr && minimum != nullptr && maximum != nullptr);
        // Exact comparison: the decimal numbers in the bundle have to read back as the very floats
        // of the table.
        EXPECT_EQ (lilv_node_as_float (defaultValue), entry.defaultValue);
        EXPECT_EQ (lilv_node_as_float (minimum), entry.range.min);
        EXPECT_EQ (lilv_node_as_float (maximum), entry.range.max);
        for (auto* node : { defaultValue, minimum, maximum })
            lilv_node_free (node);

        // Each line compares two truths, so a property is required on its kinds and forbidden on
        // the others. A choice is an enumeration and an integer, a toggle is toggled and an
        // integer, a trigger is toggled and a trigger but no integer, and a continuous parameter
        // has none of the four.
        EXPECT_EQ (hasProperty (index, LV2_CORE__enumeration), entry.kind == Kind::choice);
        EXPECT_EQ (hasProperty (index, LV2_CORE__toggled), entry.kind == Kind::toggle || entry.kind == Kind::trigger);
        EXPECT_EQ (hasProperty (index, LV2_PORT_PROPS__trigger), entry.kind == Kind::trigger);
        EXPECT_EQ (hasProperty (index, LV2_CORE__integer), entry.kind == Kind::choice || entry.kind == Kind::toggle);
    }
}

// Sessions keep their ports by index: the first seventeen parameters and
// clear where they always were, the controls added since after the audio.
TEST_F (Lv2DescriptionTest, PortsKeepTheirIndicesAndNewOnesComeAfterTheAudio)
{
    ASSERT_NE (world.plugin, nullptr);
    struct Case
    {
        const char* symbol;
        uint32_t index;
    };
    // Plain numbers instead of the Ports constants, so that a change to the layout cannot move the
    // expectation along with it. Indices 0 to 16 are the seventeen first parameters, and 20 to 23
    // the four audio ports.
    const Case cases[] {
        { "preDelay", 0 }, { "width", 16 }, { "clear", 17 }, { "enabled", 18 }, { "freeWheeling", 19 }, { "in_l", 20 },
        { "out_r", 23 }, { "preDelaySync", 24 }, { "preDelayNote", 25 }, { "newLayer", 26 }, { "time", 27 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        auto* symbol = lilv_new_string (world.world, c.symbol);
        // The port belongs to the plug-in and not to the symbol node, so that node can be freed
        // before the port is used.
        const auto* port = lilv_plugin_get_port_by_symbol (world.plugin, symbol);
        lilv_node_free (symbol);
        ASSERT_NE (port, nullptr);
        EXPECT_EQ (lilv_port_get_index (world.plugin, port), c.index);
    }
}

// The host's time reaches the plug-in through an optional atom port that takes time:Position.
TEST_F (Lv2DescriptionTest, TimePortTakesTheHostsPosition)
{
    ASSERT_NE (world.plugin, nullptr);
    EXPECT_TRUE (isA (Ports::time, LV2_ATOM__AtomPort));
    EXPECT_TRUE (isA (Ports::time, LV2_CORE__InputPort));
    EXPECT_TRUE (hasProperty (Ports::time, LV2_CORE__connectionOptional));
    auto* position = world.node (LV2_TIME__Position);
    // Being an atom port says only how data arrives; the port also has to declare that it
    // understands this kind of event.
    EXPECT_TRUE (lilv_port_supports_event (world.plugin, world.port (Ports::time), position));
    lilv_node_free (position);
}

// A choice's scale points are its texts, by index, as the VST3 shows them.
TEST_F (Lv2DescriptionTest, ChoicesCarryTheirTextsAsScalePoints)
{
    ASSERT_NE (world.plugin, nullptr);
    for (const auto& entry : Parameters::table())
    {
        if (entry.kind != Kind::choice)
            continue;
        SCOPED_TRACE (entry.id);
        auto* points = lilv_port_get_scale_points (world.plugin, world.port (Ports::parameter (Parameters::handleOf (entry))));
        auto* vst3Parameter = velmora::test::referenceParameter (entry.id);
        ASSERT_NE (points, nullptr);
        // The loop below checks only points that exist, so this count is what catches a missing
        // one.
        EXPECT_EQ ((int) lilv_scale_points_size (points), vst3Parameter->getNumSteps());
        LILV_FOREACH (scale_points, i, points)
        {
            const auto* point = lilv_scale_points_get (points, i);
            // Each label is checked against the point's own value, as the position in the loop
            // need not follow the index.
            const float value = lilv_node_as_float (lilv_scale_point_get_value (point));
            EXPECT_EQ (juce::String (lilv_node_as_string (lilv_scale_point_get_label (point))),
                       vst3Parameter->getText (vst3Parameter->convertTo0to1 (value), 100));
        }
        lilv_scale_points_free (points);
    }
}

// Hosts show the unit the VST3 shows: its label, or for frequencies the unit in its texts.
TEST_F (Lv2DescriptionTest, UnitsAreThoseTheVst3Shows)
{
    ASSERT_NE (world.plugin, nullptr);
    for (const auto& entry : Parameters::table())
    {
        SCOPED_TRACE (entry.id);
        // Three cases: a VST3 label has to equal the symbol; without a label, a symbol such as
        // "Hz" has to end the text of the range's minimum; with neither, the parameter must not be
        // continuous.
        const auto symbol = unitSymbol (Ports::parameter (Parameters::handleOf (entry)));
        auto* vst3Parameter = velmora::test::referenceParameter (entry.id);
        const auto label = vst3Parameter->getLabel();
        if (label.isNotEmpty())
            EXPECT_EQ (symbol, label);
        else if (symbol.isNotEmpty())
            EXPECT_TRUE (vst3Parameter->getText (vst3Parameter->convertTo0to1 (entry.range.min), 100).endsWith (symbol));
        else
            EXPECT_NE (entry.kind, Kind::continuous);
    }
}

// A logarithmic port's mid-travel on a host's scale is the VST3 knob's.
TEST_F (Lv2DescriptionTest, LogarithmicPortsCentreWhereTheVst3KnobsDo)
{
    ASSERT_NE (world.plugin, nullptr);
    // Counted because ports without the property are skipped: if the bundle lost it everywhere,
    // the loop would pass without checking anything.
    int logarithmic = 0;
    for (const auto& entry : Parameters::table())
    {
        if (! hasProperty (Ports::parameter (Parameters::handleOf (entry)), LV2_PORT_PROPS__logarithmic))
            continue;
        SCOPED_TRACE (entry.id);
        ++logarithmic;
        // A logarithmic scale cannot start at zero or below.
        EXPECT_GT (entry.range.min, 0.0f);
        const float vst3Centre = velmora::test::referenceParameter (entry.id)->convertFrom0to1 (0.5f);
        // The middle of a logarithmic scale is the geometric mean. A range of 20 to 20000 would
        // centre near 632, not 10010, and the tolerance of a thousandth would allow about 0.63
        // there.
        EXPECT_NEAR (vst3Centre, std::sqrt (entry.range.min * entry.range.max), 1.0e-3f * vst3Centre);
    }
    EXPECT_EQ (logarithmic, 4); // decay, damping and the two cuts
}

// Covers the ports that have no entry in the parameter table and so are not reached by the loops
// over it.
TEST_F (Lv2DescriptionTest, PlugInsOwnPortsAndAudio)
{
    ASSERT_NE (world.plugin, nullptr);
    struct Case
    {
        uint32_t index;
        const char* symbol;
        const char* property;
        const char* designation;
        float defaultValue;
    };
    const Case cases[] {
        { Ports::clear, "clear", LV2_PORT_PROPS__trigger, "", 0.0f },
        { Ports::enabled, "enabled", LV2_CORE__integer, LV2_CORE_PREFIX "enabled", 1.0f },
        { Ports::freeWheeling, "freeWheeling", LV2_CORE__toggled, LV2_CORE__freeWheeling, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.symbol);
        EXPECT_STREQ (lilv_node_as_string (lilv_port_get_symbol (world.plugin, world.port (c.index))), c.symbol);
        EXPECT_TRUE (hasProperty (c.index, c.property));
        // Hosts recognise the bypass and free-wheeling ports by designation, whatever their
        // symbols are.
        EXPECT_EQ (designation (c.index), c.designation);
        LilvNode* defaultValue = nullptr;
        lilv_port_get_range (world.plugin, world.port (c.index), &defaultValue, nullptr, nullptr);
        ASSERT_NE (defaultValue, nullptr);
        EXPECT_EQ (lilv_node_as_float (defaultValue), c.defaultValue);
        lilv_node_free (defaultValue);
    }
    // GStreamer gives every toggle false, whatever its default: the bypass is an integer, so it processes there.
    EXPECT_FALSE (hasProperty (Ports::enabled, LV2_CORE__toggled));
    // One pass over both directions, which relies on the outputs following the inputs directly: 20
    // and 21 are inputs, 22 and 23 outputs.
    for (uint32_t index = Ports::audioIn; index < Ports::audioOut + Ports::channels; ++index)
    {
        EXPECT_TRUE (isA (index, LV2_CORE__AudioPort));
        EXPECT_TRUE (isA (index, index < Ports::audioOut ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
    }
}

// The audio is one stereo input and one stereo output, the plug-in's main ones,
// so hosts that take a stream a group (GStreamer) see one stereo element.
TEST_F (Lv2DescriptionTest, AudioPortsFormTheMainStereoInputAndOutput)
{
    ASSERT_NE (world.plugin, nullptr);
    struct Case
    {
        uint32_t index;
        const juce::String& group;
        const char* side;
    };
    const Case cases[] {
        { Ports::audioIn, velmora::lv2::inputGroupUri, LV2_PORT_GROUPS__left },
        { Ports::audioIn + 1, velmora::lv2::inputGroupUri, LV2_PORT_GROUPS__right },
        { Ports::audioOut, velmora::lv2::outputGroupUri, LV2_PORT_GROUPS__left },
        { Ports::audioOut + 1, velmora::lv2::outputGroupUri, LV2_PORT_GROUPS__right },
    };
    auto* groupNode = world.node (LV2_PORT_GROUPS__group);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        auto* groups = lilv_port_get_value (world.plugin, world.port (c.index), groupNode);
        // A null collection counts as no group. Stopping here unless there is exactly one also
        // keeps the read of the first node valid.
        ASSERT_EQ (groups != nullptr ? lilv_nodes_size (groups) : 0u, 1u);
        EXPECT_EQ (juce::String (lilv_node_as_uri (lilv_nodes_get_first (groups))), c.group);
        lilv_nodes_free (groups);
        // Within a group the designation gives the channel's side, so swapped left and right would
        // fail here.
        EXPECT_EQ (designation (c.index), c.side);
    }
    lilv_node_free (groupNode);

    auto* typeNode = world.node (LILV_NS_RDF "type");
    auto* stereo = world.node (LV2_PORT_GROUPS__StereoGroup);
    auto* pluginNode = world.node (velmora::lv2::pluginUri);
    // The ports' own group membership is not enough: the plug-in itself has to name each group as
    // its main input or output, and the group has to be typed as stereo.
    for (const auto& [predicate, group] : { std::pair { LV2_PORT_GROUPS__mainInput, velmora::lv2::inputGroupUri },
                                            std::pair { LV2_PORT_GROUPS__mainOutput, velmora::lv2::outputGroupUri } })
    {
        SCOPED_TRACE (predicate);
        auto* predicateNode = world.node (predicate);
        auto* main = lilv_world_get (world.world, pluginNode, predicateNode, nullptr);
        ASSERT_NE (main, nullptr);
        EXPECT_EQ (juce::String (lilv_node_as_uri (main)), group);
        EXPECT_TRUE (lilv_world_ask (world.world, main, typeNode, stereo));
        lilv_node_free (main);
        lilv_node_free (predicateNode);
    }
    lilv_node_free (pluginNode);
    lilv_node_free (stereo);
    lilv_node_free (typeNode);
}

// A host need give nothing (ecasound and lv2apply give no feature at all):
// urid:map, which saving the state needs, is optional; no bounded block length, no options.
TEST_F (Lv2DescriptionTest, RequiresNoFeatureAndIsHardRealtimeCapable)
{
    ASSERT_NE (world.plugin, nullptr);
    auto* required = lilv_plugin_get_required_features (world.plugin);
    EXPECT_EQ (lilv_nodes_size (required), 0u);
    lilv_nodes_free (required);
    auto* map = world.node (LV2_URID__map);
    auto* optional = lilv_plugin_get_optional_features (world.plugin);
    EXPECT_TRUE (lilv_nodes_contains (optional, map));
    lilv_nodes_free (optional);
    lilv_node_free (map);
    auto* hardRt = world.node (LV2_CORE__hardRTCapable);
    // This is true for required and optional features alike; as the required list was found empty
    // above, the capability has to be declared as optional.
    EXPECT_TRUE (lilv_plugin_has_feature (world.plugin, hardRt));
    lilv_node_free (hardRt);
}

// Hosts list the same twelve presets under the same names.
TEST_F (Lv2DescriptionTest, FactoryPresetsAreListed)
{
    ASSERT_NE (world.plugin, nullptr);
    auto* presetClass = world.node (LV2_PRESETS__Preset);
    // Finds the presets that declare they apply to this plug-in.
    auto* presets = lilv_plugin_get_related (world.plugin, presetClass);
    EXPECT_EQ (lilv_nodes_size (presets), velmora::factoryPresets().size());
    auto* labelNode = world.node (LILV_NS_RDFS "label");
    juce::StringArray names;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // A preset's details may lie in a file of its own that lilv reads only on request, so it
        // is loaded before its label is looked up.
        lilv_world_load_resource (world.world, preset);
        if (auto* label = lilv_world_get (world.world, preset, labelNode, nullptr))
        {
            names.add (lilv_node_as_string (label));
            lilv_node_free (label);
        }
    }
    // A preset without a label added no name above and is missed here. Together with the equal
    // counts, finding every distinct name leaves no room for an extra preset.
    for (const auto& preset : velmora::factoryPresets())
        EXPECT_TRUE (names.contains (preset.name)) << preset.name;
    lilv_node_free (labelNode);
    lilv_nodes_free (presets);
    lilv_node_free (presetClass);
}
