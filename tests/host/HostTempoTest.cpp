// The built VST3 hosted as a DAW hosts it: the synced pre-delay follows the
// host's tempo, and CLEAR and the new layer work as automation.

#include <gtest/gtest.h>

#include "hosting/TempoPlayHead.h"
#include "tests/support/HostedRender.h"
#include "tests/support/PluginHost.h"

#include <cmath>
#include <optional>

namespace
{
using velmora::test::PluginHost;
using velmora::test::setPlainValue;

constexpr double sampleRate = 48000.0;
constexpr int ms = 48;

juce::AudioBuffer<float> impulse (int samples)
{
    juce::AudioBuffer<float> in (2, samples);
    in.clear();
    in.setSample (0, 0, 1.0f);
    in.setSample (1, 0, 1.0f);
    return in;
}

int onset (const juce::AudioBuffer<float>& out, int channel)
{
    for (int i = 0; i < out.getNumSamples(); ++i)
        if (std::abs (out.getSample (channel, i)) > 1.0e-7f)
            return i;
    return -1;
}

float peak (const juce::AudioBuffer<float>& out, int channel, int from, int to)
{
    return out.getMagnitude (channel, from, std::min (to, out.getNumSamples()) - from);
}

class HostTempoTest : public ::testing::Test
{
protected:
    // The wet impulse response, time-invariant (no modulation, no shimmer), at a host tempo.
    juce::AudioBuffer<float> syncedImpulse (std::optional<double> bpm, bool sync)
    {
        auto plugin = host.load (sampleRate);
        EXPECT_NE (plugin, nullptr);
        velmora::TempoPlayHead head;
        head.bpm = bpm;
        plugin->setPlayHead (&head);
        for (const auto& [id, value] : { std::pair<const char*, float> { "mix", 100.0f }, { "modulation", 0.0f }, { "shimmer", 0.0f },
                                         { "preDelay", 0.0f }, { "preDelaySync", sync ? 1.0f : 0.0f }, { "preDelayNote", 10.0f } })
            setPlainValue (*plugin, id, value);
        return velmora::test::renderThrough (*plugin, impulse (400 * ms), sampleRate);
    }

    PluginHost host;
};
} // namespace

// SYNC on, 1/8: the onset moves by 250 ms at 120 bpm and 333 ms at 90, in each channel.
TEST_F (HostTempoTest, SyncedPreDelayFollowsTheHostsTempo)
{
    const auto unsynced = syncedImpulse (120.0, false);
    struct Case
    {
        double bpm;
        int expectedSamples;
    };
    for (const auto c : { Case { 120.0, 250 * ms }, Case { 90.0, 16000 } })
    {
        SCOPED_TRACE (c.bpm);
        const auto synced = syncedImpulse (c.bpm, true);
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_GE (onset (unsynced, ch), 0);
            EXPECT_EQ (onset (synced, ch) - onset (unsynced, ch), c.expectedSamples) << "channel " << ch;
        }
    }
}

// Automation of CLEAR silences a 20 s tail within 50 ms in each channel;
// automation of the new layer in Dual changes what sounds, as a capture does.
TEST_F (HostTempoTest, TriggersWorkAsAutomation)
{
    const auto render = [this] (const char* trigger, bool dual)
    {
        auto plugin = host.load (sampleRate);
        EXPECT_NE (plugin, nullptr);
        setPlainValue (*plugin, "mix", 100.0f);
        setPlainValue (*plugin, "decay", 20.0f);
        setPlainValue (*plugin, "freezeMode", dual ? 1.0f : 0.0f);
        const auto input = velmora::test::burstAndChord (sampleRate, 3.0);
        return velmora::test::renderThrough (*plugin, input, sampleRate, 0.5, [&] (int start) {
            if (dual && start == 512 * 40)
                setPlainValue (*plugin, "freeze", 1.0f);
            if (trigger != nullptr && start == 512 * 100)
                setPlainValue (*plugin, trigger, 1.0f);
        });
    };
    const int pressed = 512 * 100;
    const auto untouched = render (nullptr, false);
    const auto cleared = render ("clear", false);
    const auto frozen = render (nullptr, true);
    const auto layered = render ("newLayer", true);
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        EXPECT_GT (peak (untouched, ch, pressed + 50 * ms, pressed + 500 * ms), 1.0e-2f);
        EXPECT_EQ (peak (cleared, ch, pressed + 50 * ms, cleared.getNumSamples()), 0.0f);
        EXPECT_EQ (peak (layered, ch, 0, pressed), peak (frozen, ch, 0, pressed));
        float difference = 0.0f;
        for (int i = pressed; i < layered.getNumSamples(); ++i)
            difference = std::max (difference, std::abs (layered.getSample (ch, i) - frozen.getSample (ch, i)));
        EXPECT_GT (difference, 1.0e-3f);
    }
}
