#include <gtest/gtest.h>

#include "tests/support/HostedRender.h"
#include "tests/support/PluginHost.h"

#include "parameters/ParameterTable.h"
#include "presets/FactoryPresets.h"

#include <cmath>

namespace
{
using velmora::test::LV2PluginHost;
using velmora::test::PluginHost;

constexpr double sampleRate = 48000.0;

juce::String runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "cannot start " + command[0];
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return output;
}

// lilv's own tools, with LV2_PATH on the folder the plug-in and its presets were built into.
juce::String lilvTool (const char* tool, const juce::StringArray& arguments)
{
    juce::StringArray command { "env", "LV2_PATH=" + LV2PluginHost::bundle().getParentDirectory().getFullPathName(), tool };
    command.addArray (arguments);
    return runTool (command);
}

class LV2HostTest : public ::testing::Test
{
protected:
    LV2PluginHost lv2;
    PluginHost vst3;
};
} // namespace

TEST_F (LV2HostTest, BundleDescribesTheSameProductAsTheVst3)
{
    ASSERT_TRUE (lv2.bundle().getChildFile ("manifest.ttl").existsAsFile()) << lv2.bundle().getFullPathName();
    const auto lv2Description = lv2.describe();
    const auto vst3Description = vst3.describe();
    ASSERT_NE (lv2Description, nullptr);
    ASSERT_NE (vst3Description, nullptr);
    EXPECT_EQ (lv2Description->pluginFormatName, "LV2");
    EXPECT_EQ (lv2Description->fileOrIdentifier, JucePlugin_LV2URI);
    EXPECT_EQ (lv2Description->name, vst3Description->name);
    EXPECT_EQ (lv2Description->manufacturerName, vst3Description->manufacturerName);
    EXPECT_EQ (lv2Description->isInstrument, vst3Description->isInstrument);
    EXPECT_EQ (lv2Description->numInputChannels, vst3Description->numInputChannels);
    EXPECT_EQ (lv2Description->numOutputChannels, vst3Description->numOutputChannels);
}

// JUCE's LV2 hosting shows plain numbers for continuous parameters (the
// wrapper's ports carry no texts), and the choices' labels from the ports.
TEST_F (LV2HostTest, ParametersMatchTheVst3sNamesRangesAndChoices)
{
    auto viaLv2 = lv2.load (sampleRate);
    auto viaVst3 = vst3.load (sampleRate);
    ASSERT_NE (viaLv2, nullptr);
    ASSERT_NE (viaVst3, nullptr);
    // Each format adds a bypass to ours; CLEAR is a parameter in both.
    EXPECT_EQ (viaLv2->getParameters().size(), viaVst3->getParameters().size());

    const VelmoraProcessor reference;
    for (auto* parameter : reference.getParameters())
    {
        auto* own = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (own, nullptr);
        SCOPED_TRACE (own->paramID);
        auto* a = velmora::test::hostedParameter (*viaLv2, own->paramID);
        auto* b = velmora::test::hostedParameter (*viaVst3, own->paramID);
        ASSERT_NE (a, nullptr);
        EXPECT_EQ (a->getName (100), b->getName (100));
        EXPECT_EQ (a->isDiscrete(), own->isDiscrete());
        const auto& range = own->getNormalisableRange();
        EXPECT_NEAR (velmora::test::plainValue (*viaLv2, own->paramID), velmora::test::plainValue (*viaVst3, own->paramID),
                     1.0e-4f * (range.end - range.start));
        if (own->isDiscrete())
        {
            EXPECT_EQ (a->getNumSteps(), b->getNumSteps());
            for (int step = 0; step < b->getNumSteps(); ++step)
            {
                const float normalised = (float) step / (float) (b->getNumSteps() - 1);
                EXPECT_EQ (a->getText (normalised, 100), b->getText (normalised, 100)) << step;
            }
        }
        else
        {
            EXPECT_FLOAT_EQ (a->getText (0.0f, 100).getFloatValue(), range.start);
            EXPECT_FLOAT_EQ (a->getText (1.0f, 100).getFloatValue(), range.end);
        }
    }
}

// The same input and settings, set through each format's parameters, give the same audio.
TEST_F (LV2HostTest, RendersTheSameAudioAsTheVst3)
{
    struct Setting { const char* id; float plain; };
    const std::vector<std::vector<Setting>> settings {
        {},
        { { "decay", 12.0f }, { "mix", 60.0f }, { "shimmer", 80.0f }, { "preDelay", 120.0f }, { "bloom", 1.5f } },
        { { "shifter", 1.0f }, { "pitch", 0.0f }, { "lowCut", 60.0f }, { "highCut", 9000.0f }, { "damping", 3000.0f },
          { "width", 150.0f }, { "duck", 40.0f }, { "output", -6.0f } },
    };
    const auto input = velmora::test::burstAndChord (sampleRate, 2.5);
    for (size_t c = 0; c < settings.size(); ++c)
    {
        SCOPED_TRACE (c);
        auto viaLv2 = lv2.load (sampleRate);
        auto viaVst3 = vst3.load (sampleRate);
        ASSERT_NE (viaLv2, nullptr);
        ASSERT_NE (viaVst3, nullptr);
        // JUCE's LV2 hosting makes the plug-in anew in prepareToPlay, from a state
        // whose port values are those its ports last held: parameters are set
        // once it is prepared, and reach the ports with a block.
        viaLv2->prepareToPlay (sampleRate, 512);
        for (const auto& s : settings[c])
        {
            velmora::test::setPlainValue (*viaLv2, s.id, s.plain);
            velmora::test::setPlainValue (*viaVst3, s.id, s.plain);
        }
        juce::AudioBuffer<float> silence (2, 512);
        silence.clear();
        juce::MidiBuffer noMidi;
        viaLv2->processBlock (silence, noMidi);
        const auto a = velmora::test::renderThrough (*viaLv2, input, sampleRate);
        const auto b = velmora::test::renderThrough (*viaVst3, input, sampleRate);

        double difference = 0.0, energy = 0.0;
        bool finite = true;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                finite = finite && std::isfinite (a.getSample (ch, i));
                difference = std::max (difference, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
                energy += (double) b.getSample (ch, i) * b.getSample (ch, i);
            }
        EXPECT_TRUE (finite);
        EXPECT_GT (energy, 1.0);
        EXPECT_EQ (difference, 0.0) << "largest sample difference";

    }
}

TEST_F (LV2HostTest, StateSavedFromOneInstanceRestoresIntoAnother)
{
    auto first = lv2.load (sampleRate);
    auto second = lv2.load (sampleRate);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    struct Setting { const char* id; float plain; };
    const Setting changes[] { { "decay", 9.5f }, { "mix", 25.0f }, { "pitch", 0.0f }, { "shifter", 1.0f }, { "width", 135.0f } };
    for (const auto& c : changes)
        velmora::test::setPlainValue (*first, c.id, c.plain);
    // The wrapper takes parameter changes with the next block.
    velmora::test::renderThrough (*first, juce::AudioBuffer<float> (2, 512), sampleRate, 0.0);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());

    // JUCE's hosting restores the plug-in's state but leaves its own port
    // values where they were: the restored settings must hold against them,
    // so both instances sound alike, each channel to the sample.
    const auto input = velmora::test::burstAndChord (sampleRate, 1.5);
    const auto a = velmora::test::renderThrough (*first, input, sampleRate);
    const auto b = velmora::test::renderThrough (*second, input, sampleRate);
    for (int ch = 0; ch < 2; ++ch)
    {
        float difference = 0.0f, energy = 0.0f;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            difference = std::max (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
            energy += b.getSample (ch, i) * b.getSample (ch, i);
        }
        EXPECT_GT (energy, 1.0f) << ch;
        EXPECT_EQ (difference, 0.0f) << ch;
    }
}

// lilv reads the bundle as any LV2 host does: a control port per parameter,
// CLEAR, the bypass, free-wheeling and stereo audio, and the factory presets.
TEST_F (LV2HostTest, LilvListsThePortsAndPresets)
{
    const auto info = lilvTool ("lv2info", { JucePlugin_LV2URI });
    ASSERT_TRUE (info.contains ("Name:              Velmora")) << info;
    juce::StringArray symbols { "in_l", "in_r", "out_l", "out_r", "clear", "freeWheeling", "enabled" };
    for (const auto& entry : Parameters::table())
        symbols.add (entry.id);
    for (const auto& symbol : symbols)
        EXPECT_TRUE (info.contains ("Symbol:      " + symbol + "\n")) << symbol;
    for (const auto& preset : velmora::factoryPresets())
        EXPECT_TRUE (info.contains (preset.name)) << preset.name;
}

// The LV2 lists exactly the named factory presets: the plug-in's single
// nameless program is not exported as an empty-named preset.
TEST_F (LV2HostTest, PresetsAreExactlyTheNamedFactoryPresets)
{
    const auto info = lilvTool ("lv2info", { JucePlugin_LV2URI });
    const auto presetsSection = info.fromFirstOccurrenceOf ("Presets:", false, false);
    juce::StringArray labels;
    // One label a line, up to the blank line that ends the list.
    for (const auto& line : juce::StringArray::fromLines (presetsSection.trimStart()))
    {
        if (line.trim().isEmpty())
            break;
        labels.add (line.trim());
    }

    juce::StringArray expected;
    for (const auto& preset : velmora::factoryPresets())
        expected.add (preset.name);
    labels.sort (true);
    expected.sort (true);
    EXPECT_EQ (labels, expected) << info;

    auto plugin = lv2.load (sampleRate);
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getNumPrograms(), (int) velmora::factoryPresets().size());
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        EXPECT_TRUE (plugin->getProgramName (i).isNotEmpty()) << i;
}
