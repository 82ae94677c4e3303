// The factory presets through the LV2 ports sound exactly as through the VST3.

#include "tests/lv2/Lv2Signals.h"
#include "tests/support/PluginHost.h"

#include "hosting/VstPresetLoader.h"
#include "lv2/Lv2Uris.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

namespace
{
using namespace velmora::test;

class Lv2PresetTest : public ::testing::Test
{
protected:
    // The preset as the bundle holds it, for lilv.
    LilvState* presetState (const velmora::FactoryPreset& preset, Lv2Instance& plugin)
    {
        auto* node = world.node (velmora::lv2::presetUri (velmora::lv2::presetSlug (preset.name)));
        lilv_world_load_resource (world.world, node);
        auto* state = lilv_state_new_from_world (world.world, &plugin.urids.map, node);
        lilv_node_free (node);
        return state;
    }

    Lv2World world;
    PluginHost vst3;
};
} // namespace

// Each preset applied by its port values alone, rendered as the VST3 renders
// it after loading the preset's file: blocks of 512 after half a second of silence.
TEST_F (Lv2PresetTest, EveryPresetByItsPortValuesSoundsAsTheVst3)
{
    const auto input = burstAndChord (Lv2Instance::sampleRate, 2.0);
    const auto warmUp = (size_t) std::ceil (0.5 * Lv2Instance::sampleRate / 512) * 512;
    for (const auto& preset : velmora::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        auto viaVst3 = vst3.load (Lv2Instance::sampleRate);
        ASSERT_NE (viaVst3, nullptr);
        ASSERT_TRUE (velmora::loadVstPreset (*viaVst3, velmora::vstPresetFile (velmora::factoryPresetState (preset), preset.name)));
        const auto expected = stereoOf (renderThrough (*viaVst3, input, Lv2Instance::sampleRate));

        Lv2Instance plugin (world, false);
        ASSERT_TRUE (plugin.isValid());
        auto* state = presetState (preset, plugin);
        ASSERT_NE (state, nullptr);
        lilv_state_emit_port_values (state, Lv2Instance::setPortValue, &plugin);
        lilv_state_free (state);
        plugin.activate();
        plugin.process (silence (warmUp), { 512 });
        const auto output = plugin.process (stereoOf (input), { 512 });
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ (largestDifference (output[ch], expected[ch]), 0.0f) << "channel " << ch;
    }
}

// A preset's state and its port values say the same.
TEST_F (Lv2PresetTest, EveryPresetsStateAgreesWithItsPortValues)
{
    for (const auto& preset : velmora::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        Lv2Instance byState (world), byPorts (world);
        ASSERT_TRUE (byState.isValid());
        auto* state = presetState (preset, byState);
        ASSERT_NE (state, nullptr);
        lilv_state_restore (state, byState.instance, nullptr, nullptr, 0, byState.urids.features);
        lilv_state_emit_port_values (state, Lv2Instance::setPortValue, &byPorts);
        lilv_state_free (state);
        byState.runSilence();
        byPorts.runSilence();
        for (const auto& entry : Parameters::table())
            EXPECT_EQ (byState.savedValue (entry.id), byPorts.savedValue (entry.id)) << entry.id;
    }
}
