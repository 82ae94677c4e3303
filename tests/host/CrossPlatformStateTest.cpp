// A session moves between Linux and Windows: the state one build's VST3 saves
// restores in the other's and sounds the same, bit for bit. Each build writes
// its state and its render of a fixed setting into its test-output folder; the
// other build reads that file (scripts/test-windows-state.sh runs both ways).

#include <gtest/gtest.h>

#include "tests/support/HostedRender.h"
#include "tests/support/PluginHost.h"

#include <cstring>

namespace
{
using velmora::test::PluginHost;

constexpr double sampleRate = 48000.0;
constexpr int fileMagic = 0x56534d58; // "VSMX"

juce::String thisPlatform()
{
    return (juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0 ? "windows" : "linux";
}

// What one build left for the other: its platform, the saved state, the render.
struct Exchange
{
    juce::String platform;
    juce::MemoryBlock state;
    juce::AudioBuffer<float> render;
};

void write (const Exchange& e, const juce::File& file)
{
    juce::MemoryOutputStream out;
    out.writeInt (fileMagic);
    out.writeString (e.platform);
    out.writeInt ((int) e.state.getSize());
    out.write (e.state.getData(), e.state.getSize());
    out.writeInt (e.render.getNumChannels());
    out.writeInt (e.render.getNumSamples());
    for (int ch = 0; ch < e.render.getNumChannels(); ++ch)
        for (int i = 0; i < e.render.getNumSamples(); ++i)
            out.writeFloat (e.render.getSample (ch, i));
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize())) << file.getFullPathName();
}

bool read (const juce::File& file, Exchange& e)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    juce::MemoryInputStream in (bytes, false);
    if (in.readInt() != fileMagic)
        return false;
    e.platform = in.readString();
    const int stateSize = in.readInt();
    if (stateSize <= 0 || stateSize > in.getNumBytesRemaining())
        return false;
    e.state.setSize ((size_t) stateSize);
    in.read (e.state.getData(), stateSize);
    const int channels = in.readInt(), samples = in.readInt();
    if (channels != 2 || samples <= 0 || (juce::int64) channels * samples * 4 != in.getNumBytesRemaining())
        return false;
    e.render.setSize (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            e.render.setSample (ch, i, in.readFloat());
    return true;
}

// A setting away from the defaults in every part of the sound, as a user's session has it.
void applyFixedSetting (juce::AudioPluginInstance& plugin)
{
    const std::pair<const char*, float> setting[] { { "preDelay", 35.0f }, { "size", 82.0f }, { "decay", 7.5f },
                                                    { "damping", 6500.0f }, { "modulation", 55.0f }, { "shimmer", 45.0f },
                                                    { "lowCut", 90.0f }, { "highCut", 9000.0f }, { "mix", 60.0f },
                                                    { "output", -1.5f }, { "shifter", 1.0f }, { "bloom", 0.4f },
                                                    { "width", 130.0f } };
    for (const auto& [id, value] : setting)
        velmora::test::setPlainValue (plugin, id, value);
}

juce::AudioBuffer<float> renderFixedInput (juce::AudioPluginInstance& plugin)
{
    return velmora::test::renderThrough (plugin, velmora::test::burstAndChord (sampleRate, 3.0), sampleRate);
}

// The first sample where two renders part, in one channel; -1 when they are equal bit for bit.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
            return i;
    return -1;
}

juce::File ownFile()
{
    return juce::File (VELMORA_STATE_EXCHANGE_DIR).getChildFile (thisPlatform() + ".state");
}

juce::File otherFile()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("VELMORA_OTHER_STATE_FILE", {});
    return juce::File (overridden.isNotEmpty() ? overridden : juce::String (VELMORA_OTHER_STATE_FILE));
}
} // namespace

// This build's side: the fixed setting saved, restored into a second instance
// here, and the same render from both; then left for the other build.
TEST (CrossPlatformState, SavesAFixedSettingThatRestoresHereAndWritesIt)
{
    PluginHost host;
    auto first = host.load (sampleRate);
    auto second = host.load (sampleRate);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    applyFixedSetting (*first);
    Exchange mine { thisPlatform(), {}, {} };
    first->getStateInformation (mine.state);
    mine.render = renderFixedInput (*first);

    second->setStateInformation (mine.state.getData(), (int) mine.state.getSize());
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (again, mine.state);
    const auto restored = renderFixedInput (*second);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (mine.render.getMagnitude (ch, 0, mine.render.getNumSamples()), 0.05f) << "channel " << ch;
        EXPECT_EQ (firstDifference (restored, mine.render, ch), -1) << "channel " << ch;
    }
    write (mine, ownFile());
}

// The other build's side: its state restores here as it was saved (saved again
// byte for byte), and sounds as it did there, and as the same setting does here.
TEST (CrossPlatformState, RestoresTheOtherPlatformsStateAndSoundsTheSame)
{
    const auto file = otherFile();
    if (! file.existsAsFile())
        GTEST_SKIP() << "no state from the other platform's build at " << file.getFullPathName()
                     << ": scripts/test-windows-state.sh builds both and runs them";
    Exchange theirs;
    ASSERT_TRUE (read (file, theirs)) << file.getFullPathName();
    EXPECT_NE (theirs.platform, thisPlatform()) << file.getFullPathName();

    PluginHost host;
    auto restored = host.load (sampleRate);
    auto fresh = host.load (sampleRate);
    ASSERT_NE (restored, nullptr);
    ASSERT_NE (fresh, nullptr);
    restored->setStateInformation (theirs.state.getData(), (int) theirs.state.getSize());
    juce::MemoryBlock savedHere;
    restored->getStateInformation (savedHere);
    EXPECT_EQ (savedHere, theirs.state) << "saved from " << theirs.platform << ", saved again on " << thisPlatform();

    applyFixedSetting (*fresh);
    const auto fromTheirState = renderFixedInput (*restored);
    const auto fromTheSetting = renderFixedInput (*fresh);
    ASSERT_EQ (fromTheirState.getNumSamples(), theirs.render.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + juce::String (ch) + ", rendered on " + theirs.platform + " and " + thisPlatform());
        EXPECT_EQ (firstDifference (fromTheirState, theirs.render, ch), -1);
        EXPECT_EQ (firstDifference (fromTheSetting, theirs.render, ch), -1);
    }
}
