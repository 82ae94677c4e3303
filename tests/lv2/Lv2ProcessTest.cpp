// The plug-in run as a host runs it: any block length, the ports driving the
// engine channel by channel, bad port values, CLEAR and the host's bypass.

#include "tests/lv2/Lv2Signals.h"
#include "lv2/BypassFade.h"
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
        [&] { plugin->control ("preDelaySync") = 1.0f; plugin->control ("preDelayNote") = 17.0f; plugin->sendTime (40.0); },
        [&] { plugin->sendTime (notANumber); plugin->control ("newLayer") = 1.0f; },
        [&] { plugin->sendTime (std::nullopt); plugin->control ("newLayer") = 0.0f; },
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

// CLEAR held on (console jalv's `clear = 1`, hosts that never let a trigger go)
// clears once: a new sound after the press rings exactly as after a press let go.
TEST_F (Lv2ProcessTest, ClearHeldOnClearsOnce)
{
    const auto head = testInput (1.0);
    const auto next = testInput (0.5);
    Stereo released, held;
    for (bool keepPressed : { false, true })
    {
        auto plugin = instance ({ { "mix", 100.0f }, { "decay", 20.0f } });
        ASSERT_NE (plugin, nullptr);
        plugin->process (head, { 512 });
        plugin->control (Ports::clear) = 1.0f;
        plugin->runSilence (1);
        plugin->control (Ports::clear) = keepPressed ? 1.0f : 0.0f;
        (keepPressed ? held : released) = plugin->process (next, { 512 });
    }
    for (size_t ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        EXPECT_GT (peak (held[ch], 200 * ms), 1.0e-3f);
        EXPECT_EQ (largestDifference (held[ch], released[ch]), 0.0f);
    }
}

// Activated while the host's bypass is on, the plug-in passes the input from
// its first sample: no fade from a processed sound it never played.
TEST_F (Lv2ProcessTest, ActivatedWhileBypassedPassesTheInputAtOnce)
{
    const auto input = testInput (0.3);
    for (bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "in place" : "separate buffers");
        Lv2Instance plugin (world, false, inPlace);
        ASSERT_TRUE (plugin.isValid());
        plugin.control ("mix") = 100.0f;
        plugin.control (Ports::enabled) = 0.0f;
        plugin.activate();
        const auto output = plugin.process (input, { 480 });
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ (largestDifference (output[ch], input[ch]), 0.0f) << "channel " << ch;
    }
}

// While the bypass fades, each output is its own channel's input and its own
// channel's processed signal in the fade's proportion. The left input is
// silent, so the two processed channels differ.
TEST_F (Lv2ProcessTest, BypassFadeMixesEachChannelWithItsOwnProcessedSignal)
{
    const auto input = testInput (0.5, 0);
    auto reference = instance ({ { "mix", 100.0f } });
    ASSERT_NE (reference, nullptr);
    const auto processed = reference->process (input, { 480 });
    const size_t off = 200 * ms;
    ASSERT_GT (largestDifference (processed[0], processed[1], off), 0.01f);

    auto plugin = instance ({ { "mix", 100.0f } });
    Stereo head, tail;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        head[ch].assign (input[ch].begin(), input[ch].begin() + (long) off);
        tail[ch].assign (input[ch].begin() + (long) off, input[ch].end());
    }
    plugin->process (head, { 480 });
    plugin->control (Ports::enabled) = 0.0f;
    const auto output = plugin->process (tail, { 480 });

    velmora::lv2::BypassFade fade;
    fade.prepare (Lv2Instance::sampleRate, true);
    fade.setEnabled (false);
    const auto fadeLength = (size_t) (velmora::lv2::BypassFade::fadeSeconds * Lv2Instance::sampleRate);
    for (size_t i = 0; i < fadeLength; ++i)
    {
        const float share = fade.next();
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float dry = input[ch][off + i];
            ASSERT_NEAR (output[ch][i], dry + share * (processed[ch][off + i] - dry), 1.0e-6f) << "channel " << ch << ", sample " << i;
        }
    }
}

// Hosts that give no feature at all (ecasound, lv2apply) run the plug-in with
// every port; only the state, which needs URIDs, answers that a feature is
// missing, and a restore changes nothing.
TEST_F (Lv2ProcessTest, RunsWithoutAnyHostFeature)
{
    auto reference = instance ({ { "mix", 60.0f }, { "decay", 5.0f } });
    ASSERT_NE (reference, nullptr);
    const auto input = testInput (0.5);
    const auto expected = reference->process (input, { 512 });

    const LV2_Feature* const emptyList[] { nullptr };
    const auto* descriptor = reference->instance->lv2_descriptor;
    const auto bundle = Lv2World::bundle().getFullPathName() + "/";
    for (const auto* features : { static_cast<const LV2_Feature* const*> (nullptr), emptyList })
    {
        SCOPED_TRACE (features == nullptr ? "no list" : "an empty list");
        auto* handle = descriptor->instantiate (descriptor, Lv2Instance::sampleRate, bundle.toRawUTF8(), features);
        ASSERT_NE (handle, nullptr);
        std::array<float, Ports::audioIn> controls {};
        for (uint32_t i = 0; i < Ports::audioIn; ++i)
        {
            LilvNode* defaultValue = nullptr;
            lilv_port_get_range (world.plugin, world.port (i), &defaultValue, nullptr, nullptr);
            controls[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
            lilv_node_free (defaultValue);
            descriptor->connect_port (handle, i, &controls[i]);
        }
        controls[Ports::parameter (Parameters::Handle::mix)] = 60.0f;
        controls[Ports::parameter (Parameters::Handle::decay)] = 5.0f;

        const auto* state = static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
        ASSERT_NE (state, nullptr);
        bool stored = false;
        const auto store = [] (LV2_State_Handle h, uint32_t, const void*, size_t, uint32_t, uint32_t) {
            *static_cast<bool*> (h) = true;
            return LV2_STATE_SUCCESS;
        };
        EXPECT_EQ (state->save (handle, store, &stored, LV2_STATE_IS_POD, features), LV2_STATE_ERR_NO_FEATURE);
        EXPECT_FALSE (stored);
        const auto retrieve = [] (LV2_State_Handle, uint32_t, size_t*, uint32_t*, uint32_t*) -> const void* { return "<PARAMETERS/>"; };
        EXPECT_EQ (state->restore (handle, retrieve, nullptr, 0, features), LV2_STATE_ERR_NO_FEATURE);

        Stereo output { std::vector<float> (input[0].size()), std::vector<float> (input[0].size()) };
        std::array<std::array<float, 512>, 4> audio {};
        for (uint32_t i = 0; i < 4; ++i)
            descriptor->connect_port (handle, Ports::audioIn + i, audio[i].data());
        descriptor->activate (handle);
        for (size_t start = 0; start < input[0].size(); start += 512)
        {
            const auto n = std::min ((size_t) 512, input[0].size() - start);
            for (size_t ch = 0; ch < 2; ++ch)
                std::copy_n (input[ch].begin() + (long) start, n, audio[ch].begin());
            descriptor->run (handle, (uint32_t) n);
            for (size_t ch = 0; ch < 2; ++ch)
                std::copy_n (audio[2 + ch].begin(), n, output[ch].begin() + (long) start);
        }
        descriptor->deactivate (handle);
        descriptor->cleanup (handle);
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ (largestDifference (output[ch], expected[ch]), 0.0f) << "channel " << ch;
    }
}
