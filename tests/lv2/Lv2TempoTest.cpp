// The synced pre-delay in the LV2: the host's time:Position through the time
// port gives what the VST3's play head gives, bit for bit, bad tempi
// included; and the new layer's trigger port captures as FREEZE does.

#include "hosting/TempoPlayHead.h"
#include "tests/lv2/Lv2Signals.h"
#include "tests/support/PluginHost.h"
#include "presets/FactoryPresets.h"

#include <limits>
#include <optional>

namespace
{
using namespace velmora::test;
namespace Ports = velmora::lv2::Ports;
using Parameters::Handle;

constexpr size_t ms = 48;

struct TempoCase
{
    const char* name;
    std::optional<double> bpm;
};

const TempoCase tempoCases[] {
    { "120 bpm", 120.0 },
    { "90 bpm", 90.0 },
    { "no tempo in the position", std::nullopt },
    { "tempo 0", 0.0 },
    { "negative tempo", -60.0 },
    { "tempo NaN", std::numeric_limits<double>::quiet_NaN() },
    { "10,000 bpm", 10000.0 },
};

class Lv2TempoTest : public ::testing::TestWithParam<TempoCase>
{
protected:
    Lv2World world;
    PluginHost vst3;
};
} // namespace

// Synced to 1/8, the LV2 fed the host's position renders what the VST3 renders
// with a play head at that tempo, in blocks of 512 after half a second of silence.
TEST_P (Lv2TempoTest, TimePositionGivesTheVst3sRender)
{
    const auto& c = GetParam();
    const auto input = burstAndChord (Lv2Instance::sampleRate, 1.5);
    const auto warmUp = (size_t) std::ceil (0.5 * Lv2Instance::sampleRate / 512) * 512;
    const std::pair<Handle, float> settings[] {
        { Handle::preDelaySync, 1.0f }, { Handle::preDelayNote, (float) velmora::NoteValue::eighth }, { Handle::mix, 100.0f } };

    auto viaVst3 = vst3.load (Lv2Instance::sampleRate);
    ASSERT_NE (viaVst3, nullptr);
    velmora::TempoPlayHead head;
    head.bpm = c.bpm;
    viaVst3->setPlayHead (&head);
    for (const auto& [handle, value] : settings)
        setPlainValue (*viaVst3, Parameters::entry (handle).id, value);
    const auto expected = stereoOf (renderThrough (*viaVst3, input, Lv2Instance::sampleRate));

    Lv2Instance plugin (world, false);
    ASSERT_TRUE (plugin.isValid());
    for (const auto& [handle, value] : settings)
        plugin.control (Ports::parameter (handle)) = value;
    plugin.sendTime (c.bpm);
    plugin.activate();
    plugin.process (silence (warmUp), { 512 });
    const auto output = plugin.process (stereoOf (input), { 512 });
    ASSERT_TRUE (allFinite (output));
    for (size_t ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (peak (output[ch]), 1.0e-3f) << "channel " << ch;
        EXPECT_EQ (largestDifference (output[ch], expected[ch]), 0.0f) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Tempi, Lv2TempoTest, ::testing::ValuesIn (tempoCases),
                          [] (const auto& testCase) { return juce::String (testCase.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString(); });

namespace
{
// An impulse's wet onset in each channel, synced to 1/8 without modulation or
// shimmer, so that the onset is the pre-delay's alone.
std::array<int, 2> syncedOnset (Lv2World& world, const std::function<void (Lv2Instance&)>& tell)
{
    Lv2Instance plugin (world, false);
    plugin.control ("mix") = 100.0f;
    plugin.control ("modulation") = 0.0f;
    plugin.control ("shimmer") = 0.0f;
    plugin.control ("preDelay") = 0.0f;
    plugin.control ("preDelaySync") = 1.0f;
    plugin.control ("preDelayNote") = (float) velmora::NoteValue::eighth;
    tell (plugin);
    plugin.activate();
    auto in = silence (600 * ms);
    in[0][0] = in[1][0] = 1.0f;
    const auto out = plugin.process (in, { 256 });
    std::array<int, 2> onsets { -1, -1 };
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < out[ch].size() && onsets[ch] < 0; ++i)
            if (std::abs (out[ch][i]) > 1.0e-7f)
                onsets[ch] = (int) i;
    return onsets;
}
} // namespace

// A position at 90 bpm moves the onset by 1/8 at 90 (333 ms) against one at
// 120 (250 ms); a later position without a tempo keeps the tempo before it;
// no position at all, or no connected port, reads 120 bpm.
TEST (Lv2TempoOnsetTest, OnsetFollowsTheHostsTempo)
{
    Lv2World world;
    const auto at120 = syncedOnset (world, [] (Lv2Instance& p) { p.sendTime (120.0); });
    const auto at90 = syncedOnset (world, [] (Lv2Instance& p) { p.sendTime (90.0); });
    const auto none = syncedOnset (world, [] (Lv2Instance&) {});
    const auto unconnected = syncedOnset (world, [] (Lv2Instance& p) { lilv_instance_connect_port (p.instance, Ports::time, nullptr); });
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        ASSERT_GE (at120[ch], 0);
        EXPECT_EQ (at90[ch] - at120[ch], (int) (83.3333 * ms + 0.5));
        EXPECT_EQ (none[ch], at120[ch]);
        EXPECT_EQ (unconnected[ch], at120[ch]);
    }

    Lv2Instance plugin (world);
    plugin.sendTime (90.0);
    plugin.runSilence();
    plugin.sendTime (std::nullopt);
    plugin.runSilence();
    EXPECT_TRUE (allFinite (plugin.process (testInput (0.2), { 512 })));
}

// The new layer's trigger port captures a layer in Dual on each step up, as
// FREEZE pressed while frozen does; held on, it captures once.
TEST (Lv2TriggerTest, NewLayerPortCapturesOnEachStepUp)
{
    Lv2World world;
    const auto render = [&world] (int presses) {
        Lv2Instance plugin (world, false);
        plugin.control ("freezeMode") = 1.0f;
        plugin.control ("mix") = 60.0f;
        plugin.activate();
        const auto input = testInput (0.5);
        plugin.process (input, { 512 });
        plugin.control ("freeze") = 1.0f;
        plugin.process (input, { 512 });
        for (int press = 0; press < 2; ++press)
        {
            plugin.control ("newLayer") = press < presses ? 1.0f : 0.0f;
            plugin.process (input, { 512 });
            if (presses != 1)
                plugin.control ("newLayer") = 0.0f;
            plugin.process (input, { 512 });
        }
        return plugin.process (silence (500 * ms), { 512 });
    };
    const auto none = render (0), held = render (1), twice = render (2);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        EXPECT_GT (largestDifference (held[ch], none[ch]), 1.0e-4f);
        EXPECT_GT (largestDifference (twice[ch], held[ch]), 1.0e-4f);
    }
}

// Every factory preset's port values hold SYNC and the note, never a trigger.
TEST (Lv2TempoPresetTest, PresetsSetSyncAndTheNoteButNoTrigger)
{
    Lv2World world;
    for (const auto& preset : velmora::factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        auto* node = world.node (velmora::lv2::presetUri (velmora::lv2::presetSlug (preset.name)));
        lilv_world_load_resource (world.world, node);
        auto* state = lilv_state_new_from_world (world.world, &world.urids.map, node);
        lilv_node_free (node);
        ASSERT_NE (state, nullptr);
        juce::StringArray symbols;
        lilv_state_emit_port_values (
            state, [] (const char* symbol, void* found, const void*, uint32_t, uint32_t) { static_cast<juce::StringArray*> (found)->add (symbol); },
            &symbols);
        lilv_state_free (state);
        EXPECT_TRUE (symbols.contains ("preDelaySync"));
        EXPECT_TRUE (symbols.contains ("preDelayNote"));
        EXPECT_FALSE (symbols.contains ("clear"));
        EXPECT_FALSE (symbols.contains ("newLayer"));
        EXPECT_FALSE (symbols.contains ("freeze"));
    }
}
