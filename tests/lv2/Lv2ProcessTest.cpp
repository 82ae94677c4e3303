// The plug-in run as a host runs it: any block length, the ports driving the
// engine channel by channel, bad port values, CLEAR and the host's bypass.

#include "tests/lv2/Lv2Signals.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <limits>
#include <thread>

namespace
{
using namespace velmora::test;
using velmora::test::ScopedRealtimeWatch;
using velmora::test::Lv2World;
namespace Ports = velmora::lv2::Ports;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr size_t ms = 48; // samples per millisecond at the test rate

class Lv2ProcessTest : public ::testing::Test
{
protected:
    struct BypassTimes
    {
        size_t off, on, fade;
    };

    // Processed until the bypass, the input itself once it has faded out, processed again
    // after it; each channel's largest step at either switch no larger than half as much
    // again as the input's or the processed signal's own.
    static void expectCleanBypass (const Stereo& input, const Stereo& processed, const Stereo& output, BypassTimes t)
    {
        const auto largestStep = [] (const std::vector<float>& x, size_t from, size_t to) {
            float largest = 0.0f;
            for (size_t i = from + 1; i < std::min (to, x.size()); ++i)
                largest = std::max (largest, std::abs (x[i] - x[i - 1]));
            return largest;
        };
        for (size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            EXPECT_EQ (largestDifference (output[ch], processed[ch], 0, t.off), 0.0f);
            EXPECT_EQ (largestDifference (output[ch], input[ch], t.off + t.fade, t.on), 0.0f);
            EXPECT_GT (largestDifference (output[ch], input[ch], t.on + t.fade), 0.01f);
            const float ownSteps = std::max (largestStep (input[ch], 0, SIZE_MAX), largestStep (processed[ch], 0, SIZE_MAX));
            EXPECT_LE (largestStep (output[ch], t.off - 1, t.off + t.fade + 1), ownSteps * 1.5f);
            EXPECT_LE (largestStep (output[ch], t.on - 1, t.on + t.fade + 1), ownSteps * 1.5f);
        }
    }

    std::unique_ptr<Lv2Instance> instance (std::initializer_list<std::pair<const char*, float>> ports = {})
    {
        auto plugin = std::make_unique<Lv2Instance> (world, false);
        if (! plugin->isValid())
            return nullptr;
        for (const auto& [symbol, value] : ports)
            plugin->control (symbol) = value;
        plugin->activate();
        return plugin;
    }

    Lv2World world;
};
} // namespace

// Slicing a signal into other blocks, empty ones among them, changes no sample.
TEST_F (Lv2ProcessTest, AnyBlockLengthGivesTheSameOutput)
{
    const auto input = testInput (1.5);
    auto reference = instance();
    ASSERT_NE (reference, nullptr);
    const auto expected = reference->process (input, { 512 });
    ASSERT_TRUE (allFinite (expected));

    const std::vector<std::vector<int>> cases { { 1 }, { 33 }, { 4096 }, { 0, 1, 33, 0, 4096, 511, 1025, 7, 8192 } };
    for (const auto& lengths : cases)
    {
        SCOPED_TRACE (lengths.size() == 1 ? "blocks of " + std::to_string (lengths[0]) : "changing lengths");
        auto plugin = instance();
        const auto output = plugin->process (input, lengths);
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ (largestDifference (output[ch], expected[ch]), 0.0f) << "channel " << ch;
    }
}

// Each channel on its own: the other one silent in, silent out where no wet reaches it.
TEST_F (Lv2ProcessTest, PortsDriveTheEngineChannelByChannel)
{
    const float minus24dB = std::pow (10.0f, -24.0f / 20.0f);
    for (int silent : { 0, 1 })
    {
        const auto input = testInput (0.5, silent);
        const auto sounding = (size_t) (1 - silent);
        SCOPED_TRACE ("silent channel " + std::to_string (silent));

        auto dry = instance ({ { "mix", 0.0f } });
        ASSERT_NE (dry, nullptr);
        const auto dryOut = dry->process (input, { 512 });
        EXPECT_EQ (largestDifference (dryOut[sounding], input[sounding]), 0.0f) << "mix 0 passes the input";
        EXPECT_EQ (peak (dryOut[(size_t) silent]), 0.0f) << "mix 0 leaves the silent channel silent";

        auto quieter = instance ({ { "mix", 0.0f }, { "output", -24.0f } });
        const auto quieterOut = quieter->process (input, { 512 });
        for (size_t i = 0; i < input[sounding].size(); ++i)
            ASSERT_NEAR (quieterOut[sounding][i], input[sounding][i] * minus24dB, 1.0e-6f) << i;

        // Fully wet behind 200 ms of pre-delay: nothing for the first 150 ms, then the tail on both sides.
        auto wet = instance ({ { "mix", 100.0f }, { "preDelay", 200.0f } });
        const auto wetOut = wet->process (input, { 512 });
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_LT (peak (wetOut[ch], 0, 150 * ms), 1.0e-4f) << "channel " << ch;
            EXPECT_GT (peak (wetOut[ch], 250 * ms), 1.0e-3f) << "channel " << ch;
        }
    }
}

// Port values a misbehaving host may leave: out of range clamps, not finite keeps the last good one.
TEST_F (Lv2ProcessTest, BadPortValuesClampOrKeepTheLastGoodOne)
{
    struct Case
    {
        const char* symbol;
        float before, value, expected;
    };
    const Case cases[] {
        { "mix", 20.0f, notANumber, 20.0f },       { "mix", 20.0f, inf, 20.0f },    { "mix", 20.0f, -inf, 20.0f },
        { "mix", 20.0f, 1000.0f, 100.0f },  { "mix", 20.0f, -5.0f, 0.0f },   { "mix", 20.0f, 55.5f, 55.5f },
        { "decay", 3.0f, 0.0f, 0.5f },      { "decay", 3.0f, notANumber, 3.0f },    { "lowCut", 300.0f, 1.0e9f, 19900.0f },
        { "pitch", 0.0f, 7.0f, 1.0f },      { "pitch", 1.0f, -3.0f, 0.0f },  { "freeze", 0.0f, 0.7f, 1.0f },
        { "freezeMode", 1.0f, notANumber, 1.0f },  { "output", 0.0f, -inf, 0.0f },  { "width", 100.0f, 151.0f, 150.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.symbol) + " = " + std::to_string (c.value));
        auto plugin = instance ({ { c.symbol, c.before } });
        ASSERT_NE (plugin, nullptr);
        plugin->runSilence();
        plugin->control (c.symbol) = c.value;
        plugin->runSilence();
        EXPECT_FLOAT_EQ (plugin->savedValue (c.symbol), c.expected);
    }

    // And the sound: a not-a-number mix after mix 0 still passes the input.
    const auto input = testInput (0.3);
    auto plugin = instance ({ { "mix", 0.0f } });
    plugin->runSilence();
    plugin->control ("mix") = notANumber;
    const auto output = plugin->process (input, { 256 });
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ (largestDifference (output[ch], input[ch]), 0.0f) << "channel " << ch;
}

// CLEAR, pressed for one block as a host presses a trigger, empties a long tail within its fade.
TEST_F (Lv2ProcessTest, ClearEmptiesTheTail)
{
    const auto input = testInput (1.5);
    const size_t press = 1000 * ms;
    for (bool pressed : { false, true })
    {
        SCOPED_TRACE (pressed ? "pressed" : "not pressed");
        auto plugin = instance ({ { "mix", 100.0f }, { "decay", 20.0f } });
        ASSERT_NE (plugin, nullptr);
        Stereo head, tail;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            head[ch].assign (input[ch].begin(), input[ch].begin() + (long) press);
            tail[ch].assign (input[ch].begin() + (long) press, input[ch].end());
        }
        plugin->process (head, { 512 });
        plugin->control (Ports::clear) = pressed ? 1.0f : 0.0f;
        plugin->runSilence (1);
        plugin->control (Ports::clear) = 0.0f;
        const auto after = plugin->process (tail, { 512 });
        for (size_t ch = 0; ch < 2; ++ch)
        {
            if (pressed)
                EXPECT_LT (peak (after[ch], 50 * ms), 1.0e-6f) << "channel " << ch;
            else
                EXPECT_GT (peak (after[ch], 50 * ms), 1.0e-3f) << "channel " << ch;
        }
    }
}

// A host deactivating and activating again (a transport reset, a new session)
// starts from silence: no tail of what played before.
TEST_F (Lv2ProcessTest, ActivatingAgainStartsFromSilence)
{
    auto plugin = instance ({ { "mix", 100.0f }, { "decay", 20.0f } });
    ASSERT_NE (plugin, nullptr);
    plugin->process (testInput (0.7), { 512 });
    lilv_instance_deactivate (plugin->instance);
    lilv_instance_activate (plugin->instance);
    const auto after = plugin->process (silence (100 * ms), { 512 });
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_EQ (peak (after[ch]), 0.0f) << "channel " << ch;
}

// The host's bypass fades to the untouched input and back, with no step larger
// than the signals' own, whether or not the host processes in place.
TEST_F (Lv2ProcessTest, BypassFadesToTheInputAndBackWithoutAClick)
{
    const auto input = testInput (0.6);
    auto reference = instance ({ { "mix", 100.0f } });
    ASSERT_NE (reference, nullptr);
    const auto processed = reference->process (input, { 480 });
    const size_t off = 200 * ms, on = 400 * ms, fade = 20 * ms;

    for (bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "in place" : "separate buffers");
        Lv2Instance plugin (world, false, inPlace);
        plugin.control ("mix") = 100.0f;
        plugin.activate();
        Stereo output { std::vector<float> (input[0].size()), std::vector<float> (input[0].size()) };
        for (size_t start = 0; start < input[0].size(); start += 480)
        {
            plugin.control (Ports::enabled) = start >= off && start < on ? 0.0f : 1.0f;
            Stereo block;
            for (size_t ch = 0; ch < 2; ++ch)
                block[ch].assign (input[ch].begin() + (long) start, input[ch].begin() + (long) std::min (start + 480, input[ch].size()));
            const auto out = plugin.process (block, { 480 });
            for (size_t ch = 0; ch < 2; ++ch)
                std::copy (out[ch].begin(), out[ch].end(), output[ch].begin() + (long) start);
        }
        expectCleanBypass (input, processed, output, { off, on, fade });
    }
}

// Every path of run(): moved ports (choices, freeze, bad values), CLEAR, the
// bypass fading both ways and held, blocks of any length: no allocation, no
// lock, no system call on the audio thread.
TEST_F (Lv2ProcessTest, RunNeverAllocatesLocksOrMakesSystemCalls)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    auto plugin = instance();
    ASSERT_NE (plugin, nullptr);
    const auto noise = testInput (0.2);
    const std::vector<std::function<void()>> steps {
        [&] { plugin->control ("size") = 20.0f; plugin->control ("decay") = 12.0f; plugin->control ("preDelay") = 300.0f; },
        [&] { plugin->control ("pitch") = 0.0f; plugin->control ("shifter") = 1.0f; plugin->control ("bloom") = 2.0f; },
        [&] { plugin->control ("freezeMode") = 1.0f; plugin->control ("freeze") = 1.0f; },
        [&] { plugin->control (Ports::clear) = 1.0f; plugin->control ("mix") = notANumber; },
        [&] { plugin->control (Ports::clear) = 0.0f; plugin->control ("freeze") = 0.0f; plugin->control ("lowCut") = 1.0e9f; },
        [&] { plugin->control (Ports::enabled) = 0.0f; plugin->control ("width") = 150.0f; },
        [&] { plugin->control (Ports::freeWheeling) = 1.0f; },
        [&] { plugin->control (Ports::enabled) = 1.0f; plugin->control ("output") = -12.0f; },
    };
    const int lengths[] { 512, 0, 1, 33, 4096, 1500 };
    long violations = 0;
    for (const auto& step : steps)
    {
        step();
        for (int length : lengths)
        {
            ScopedRealtimeWatch watch;
            plugin->runBlock (noise, (uint32_t) length);
            violations += watch.violations().total();
        }
    }
    EXPECT_EQ (violations, 0);
}

// Hosts make and drop instances on several threads at once: each gets the
// shared JUCE runtime and its message thread without a deadlock or a crash.
TEST_F (Lv2ProcessTest, InstancesComeAndGoOnSeveralThreadsAtOnce)
{
    auto keeper = instance(); // keeps the library loaded, so the descriptor stays valid
    ASSERT_NE (keeper, nullptr);
    const auto* descriptor = keeper->instance->lv2_descriptor;
    const auto bundle = Lv2World::bundle().getFullPathName() + "/";
    std::atomic<int> finished { 0 };
    const auto lifetimes = [&] {
        std::array<float, Ports::audioIn> controls {};
        std::array<std::array<float, 256>, 4> audio {};
        for (int round = 0; round < 5; ++round)
        {
            auto* handle = descriptor->instantiate (descriptor, 48000.0, bundle.toRawUTF8(), world.urids.features);
            if (handle == nullptr)
                return;
            for (uint32_t i = 0; i < Ports::audioIn; ++i)
                descriptor->connect_port (handle, i, &controls[i]);
            for (uint32_t i = 0; i < 4; ++i)
                descriptor->connect_port (handle, Ports::audioIn + i, audio[i].data());
            controls[Ports::enabled] = 1.0f;
            descriptor->activate (handle);
            for (int block = 0; block < 10; ++block)
                descriptor->run (handle, 256);
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
            ++finished;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (lifetimes);
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (finished.load(), 20);
}
