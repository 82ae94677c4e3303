// The LV2 state: what a host saves and restores, the JUCE-built plug-in's
// saved states, and states that must change nothing.

#include "tests/lv2/LilvHost.h"
#include "tests/support/HostedRender.h"
#include "tests/support/HostileStates.h"
#include "tests/support/PluginHost.h"
#include "tests/support/VstPresetChunks.h"

#include "hosting/VstPresetLoader.h"
#include "state/StateEnvelope.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "state/PresetProperties.h"

#include <lv2/atom/atom.h>

namespace
{
using namespace velmora::test;
namespace lv2 = velmora::lv2;

class Lv2StateTest : public ::testing::Test
{
protected:
    Lv2World world;
};

juce::MemoryBlock textBlock (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() + 1 };
}

const velmora::FactoryPreset& somePreset()
{
    return *velmora::findFactoryPreset ("Infinite Cloud");
}
} // namespace

// A host's snapshot (port values and state), written as a session's text and
// read back, restored into a fresh instance gives the same state.
TEST_F (Lv2StateTest, SnapshotRestoresIntoAnotherInstance)
{
    Lv2Instance source (world);
    ASSERT_TRUE (source.isValid());
    source.control ("mix") = 80.0f;
    source.control ("decay") = 12.0f;
    source.control ("pitch") = 0.0f;
    source.control ("shifter") = 1.0f;
    source.runSilence();
    // Through the Turtle text a host writes into its session.
    auto* saved = source.snapshot();
    ASSERT_NE (saved, nullptr);
    char* text = lilv_state_to_string (world.world, &world.urids.map, &world.urids.unmap, saved, "urn:velmora:test-session", nullptr);
    ASSERT_NE (text, nullptr);
    auto* snapshot = lilv_state_new_from_string (world.world, &world.urids.map, text);
    lilv_free (text);
    lilv_state_free (saved);
    ASSERT_NE (snapshot, nullptr);

    Lv2Instance target (world);
    target.runSilence();
    lilv_state_restore (snapshot, target.instance, Lv2Instance::setPortValue, &target, 0, target.urids.features);
    target.runSilence();
    EXPECT_EQ (target.control ("mix"), 80.0f);
    EXPECT_EQ (target.savedText(), source.savedText());
    EXPECT_EQ (target.savedValue ("decay"), 12.0f);
    lilv_state_free (snapshot);
}

// A session of the earlier, JUCE-built plug-in has its state and no port
// values, and so does such a session saved again by this plug-in: restored
// before the first block, it holds against ports standing at their defaults,
// under either key, until the host moves a port.
TEST_F (Lv2StateTest, StateRestoredBeforeTheFirstBlockHoldsAgainstDefaultPorts)
{
    const auto& preset = somePreset();
    const auto blob = velmora::factoryPresetState (preset);
    struct Case
    {
        const char* what;
        juce::String key;
        juce::MemoryBlock value;
    };
    const Case cases[] {
        { "JUCE's key", lv2::legacyStateKey, textBlock (blob.toBase64Encoding()) },
        { "own key", lv2::stateKey, textBlock (velmora::StateEnvelope::textOf (blob)) },
    };
    const float presetDecay = preset.valueOr (Parameters::Handle::decay, 0.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Lv2Instance plugin (world, false);
        ASSERT_TRUE (plugin.isValid());
        EXPECT_EQ (plugin.restoreProperty (c.key, LV2_ATOM__String, c.value), LV2_STATE_SUCCESS);
        plugin.activate();
        plugin.runSilence();
        EXPECT_EQ (plugin.savedValue ("decay"), presetDecay);
        EXPECT_EQ (plugin.savedValue ("mix"), preset.valueOr (Parameters::Handle::mix, 0.0f));

        plugin.control ("decay") = 2.0f;
        plugin.runSilence();
        EXPECT_EQ (plugin.savedValue ("decay"), 2.0f);
        EXPECT_EQ (plugin.savedValue ("mix"), preset.valueOr (Parameters::Handle::mix, 0.0f));
    }
}

// Restored while running, a state holds until the host moves a port; a moved
// port wins, and the preset it came from counts as changed.
TEST_F (Lv2StateTest, PortsMovedAfterARestoreWin)
{
    Lv2Instance plugin (world);
    ASSERT_TRUE (plugin.isValid());
    plugin.runSilence();
    const auto text = velmora::StateEnvelope::textOf (velmora::factoryPresetState (somePreset()));
    ASSERT_EQ (plugin.restoreProperty (lv2::stateKey, LV2_ATOM__String, textBlock (text)), LV2_STATE_SUCCESS);
    plugin.runSilence();
    EXPECT_EQ (plugin.savedValue ("decay"), somePreset().valueOr (Parameters::Handle::decay, 0.0f));
    const auto restored = juce::parseXML (plugin.savedText());
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute (velmora::PresetProperties::name), somePreset().name);
    EXPECT_EQ (restored->getIntAttribute (velmora::PresetProperties::changed), 0);

    plugin.control ("decay") = 7.0f;
    plugin.runSilence();
    EXPECT_EQ (plugin.savedValue ("decay"), 7.0f);
    // The preset bar's state sees the move as a change of the preset.
    const auto moved = juce::parseXML (plugin.savedText());
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->getIntAttribute (velmora::PresetProperties::changed), 1);
}

// Damaged, hostile or foreign states, under either key, leave the state as it was.
TEST_F (Lv2StateTest, DamagedOrForeignStatesChangeNothing)
{
    struct Case
    {
        juce::String what, key, type;
        juce::MemoryBlock value;
    };
    std::vector<Case> cases {
        { "not XML", lv2::stateKey, LV2_ATOM__String, textBlock ("hello") },
        { "empty", lv2::stateKey, LV2_ATOM__String, textBlock ("") },
        { "another plug-in's root", lv2::stateKey, LV2_ATOM__String,
          textBlock ("<OTHER stateVersion=\"4\"><PARAM id=\"decay\" value=\"2\"/></OTHER>") },
        { "an integer", lv2::stateKey, LV2_ATOM__Int, juce::MemoryBlock ("\x02\0\0\0", 4) },
        { "a string without its zero", lv2::stateKey, LV2_ATOM__String, juce::MemoryBlock ("<PARAMETERS", 11) },
        { "base64 that is not", lv2::legacyStateKey, LV2_ATOM__String, textBlock ("!!!not base64!!!") },
        // JUCE's base64 begins with the decoded size, which its decoder allocates as it stands.
        { "base64 claiming -1 bytes", lv2::legacyStateKey, LV2_ATOM__String, textBlock ("-1.AAAA") },
        { "base64 claiming 2 GB", lv2::legacyStateKey, LV2_ATOM__String, textBlock ("2000000000.AAAA") },
        { "base64 claiming more bytes than it has", lv2::legacyStateKey, LV2_ATOM__String, textBlock ("4.AAAA") },
        { "base64 with a size past any integer", lv2::legacyStateKey, LV2_ATOM__String, textBlock ("99999999999999999999.AAAA") },
        { "base64 without its size", lv2::legacyStateKey, LV2_ATOM__String, textBlock (".AAAA") },
        { "JUCE's key as a chunk", lv2::legacyStateKey, LV2_ATOM__Chunk, velmora::factoryPresetState (somePreset()) },
    };
    for (const auto& hostile : hostileStates())
    {
        cases.push_back ({ juce::String (hostile.what) + " (own key)", lv2::stateKey, LV2_ATOM__String, textBlock (velmora::StateEnvelope::textOf (hostile.blob)) });
        cases.push_back ({ juce::String (hostile.what) + " (JUCE's key)", lv2::legacyStateKey, LV2_ATOM__String,
                           textBlock (hostile.blob.toBase64Encoding()) });
    }

    Lv2Instance plugin (world);
    ASSERT_TRUE (plugin.isValid());
    plugin.control ("decay") = 3.0f;
    plugin.runSilence();
    const auto before = plugin.savedText();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        plugin.restoreProperty (c.key, c.type, c.value);
        plugin.runSilence();
        EXPECT_EQ (plugin.savedText(), before);
    }
}

// A DAW cannot move a project's plug-in state between formats, but the VST3
// and the LV2 carry the same processor state: taken from one format's saved
// state and handed to the other's, it restores the settings.
TEST_F (Lv2StateTest, ProcessorStateMovesBetweenFormats)
{
    struct Setting { const char* id; float plain; };
    const Setting settings[] { { "decay", 11.5f }, { "mix", 42.0f }, { "pitch", 0.0f }, { "shifter", 1.0f }, { "lowCut", 300.0f },
                               { "freezeMode", 1.0f }, { "width", 140.0f } };
    PluginHost vst3;

    auto fromVst3 = vst3.load (Lv2Instance::sampleRate);
    ASSERT_NE (fromVst3, nullptr);
    for (const auto& s : settings)
        setPlainValue (*fromVst3, s.id, s.plain);
    const auto vst3State = vstPresetChunk (vstPresetOf (*fromVst3), "Comp");
    Lv2Instance intoLv2 (world);
    ASSERT_EQ (intoLv2.restoreProperty (lv2::stateKey, LV2_ATOM__String, textBlock (velmora::StateEnvelope::textOf (vst3State))), LV2_STATE_SUCCESS);
    intoLv2.runSilence();

    Lv2Instance fromLv2 (world);
    for (const auto& s : settings)
        fromLv2.control (s.id) = s.plain;
    fromLv2.runSilence();
    const auto text = fromLv2.savedText();
    auto intoVst3 = vst3.load (Lv2Instance::sampleRate);
    ASSERT_NE (intoVst3, nullptr);
    ASSERT_TRUE (velmora::loadVstPreset (*intoVst3, velmora::vstPresetFile (velmora::StateEnvelope::wrap (text.toRawUTF8()), "moved")));

    for (const auto& s : settings)
    {
        EXPECT_NEAR (intoLv2.savedValue (s.id), s.plain, 1.0e-3f) << s.id << " VST3 -> LV2";
        EXPECT_NEAR (plainValue (*intoVst3, s.id), s.plain, 1.0e-3f) << s.id << " LV2 -> VST3";
    }
}
