#include <gtest/gtest.h>

#include "kit/InstanceAccent.h"
#include "kit/SpectrumAnalyser.h"
#include "presets/FactoryPresets.h"
#include "parameters/ParameterTable.h"
#include "state/StateFormat.h"
#include "processor/VelmoraProcessor.h"
#include "tests/support/HostileStates.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/X11Host.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

// A prepared processor driven from every thread a host uses at once: audio on
// one, automation on another, a saving thread reading the state, and the
// message thread restoring states (hostile ones too), loading factory and
// user presets through the editor's preset manager, gesturing, pressing CLEAR and FREEZE, opening and resizing the editor and
// reading the spectrum taps. Built with VELMORA_TSAN (scripts/test-threads.sh)
// ThreadSanitizer checks every access; in any build the run checks that every
// sample stays finite and every state read back is one that was written.
// VELMORA_STRESS_SECONDS sets the run's length (default 3 s).

using Parameters::Handle;

namespace
{
namespace StateFormat = velmora::StateFormat;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr double sampleRate = 48000.0;
constexpr int maximumBlock = 512;

double stressSeconds()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("VELMORA_STRESS_SECONDS", "3");
    return juce::jlimit (0.5, 3600.0, text.getDoubleValue());
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::RangedAudioParameter& parameterAt (VelmoraProcessor& processor, size_t index)
{
    return *processor.apvts.getParameter (Parameters::table()[index].id);
}

// What the parameter makes of a plain value: snapped to its steps, through its normalisation.
float canonical (const juce::RangedAudioParameter& parameter, float plain)
{
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (plain));
}

// A saved state as values: the hue and every parameter in table order.
struct StateValues
{
    double hue = 0.0;
    std::array<float, Parameters::count> values {};

    bool matches (const StateValues& other) const
    {
        if (std::abs (hue - other.hue) > 1.0e-6)
            return false;
        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto& range = Parameters::table()[i].range;
            if (std::abs (values[i] - other.values[i]) > 1.0e-4f * (range.max - range.min))
                return false;
        }
        return true;
    }
};

// Null when the blob is not a whole state: every parameter, finite and in range, and a hue.
std::optional<StateValues> readValues (const juce::MemoryBlock& blob)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr || ! xml->hasAttribute (vantel::InstanceAccent::propertyId))
        return std::nullopt;

    StateValues state;
    state.hue = xml->getDoubleAttribute (vantel::InstanceAccent::propertyId);
    for (size_t i = 0; i < state.values.size(); ++i)
    {
        const auto& row = Parameters::table()[i];
        const auto* child = xml->getChildByAttribute (StateFormat::idProperty, row.id);
        if (child == nullptr || ! child->hasAttribute (StateFormat::valueProperty))
            return std::nullopt;
        const auto value = (float) child->getDoubleAttribute (StateFormat::valueProperty);
        if (! std::isfinite (value) || value < row.range.min || value > row.range.max)
            return std::nullopt;
        state.values[i] = value;
    }
    return state;
}

juce::MemoryBlock blobOf (const StateValues& state)
{
    juce::XmlElement xml (StateFormat::rootType);
    xml.setAttribute (vantel::InstanceAccent::propertyId, state.hue);
    xml.setAttribute (StateFormat::versionProperty, StateFormat::currentVersion);
    for (size_t i = 0; i < state.values.size(); ++i)
    {
        auto* child = xml.createNewChildElement (StateFormat::parameterType);
        child->setAttribute (StateFormat::idProperty, Parameters::table()[i].id);
        child->setAttribute (StateFormat::valueProperty, (double) state.values[i]);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (xml, blob);
    return blob;
}

// The state a host hears about: counts what the processor tells its listeners.
struct HostListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override {}

    std::atomic<long> changes { 0 }, gestures { 0 };
};

// Phases of the run. In an even epoch parameters move (automation, gestures,
// presets by notification); in an odd one only states are restored, so every
// state the saving thread reads back must be one of the epoch's written states.
class Epochs
{
public:
    int current() const { return epoch.load(); }
    static bool restoring (int e) { return (e & 1) != 0; }

    void advance() { epoch.fetch_add (1); }

    // The writers of parameters report that they are quiet in the current epoch.
    void acknowledge (std::atomic<int>& quietIn) const { quietIn.store (epoch.load()); }

    // The epoch whose written states are registered and may be checked against.
    std::atomic<int> checkable { -1 };

private:
    std::atomic<int> epoch { 0 };
};

class WrittenStates
{
public:
    void startEpoch (int e, const StateValues& baseline)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        epoch = e;
        states.assign (1, baseline);
    }

    void add (const StateValues& state)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        states.push_back (state);
    }

    // True when the read-back is one written state of the epoch.
    bool holds (int e, const StateValues& readBack) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (e != epoch)
            return true; // the epoch ended during the check: nothing to compare with
        for (const auto& state : states)
            if (state.matches (readBack))
                return true;
        return false;
    }

private:
    mutable std::mutex mutex;
    int epoch = -1;
    std::vector<StateValues> states;
};

struct Tally
{
    std::atomic<long> blocks { 0 }, samples { 0 }, nonFinite { 0 };
    std::atomic<long> hostChanges { 0 }, automationChanges { 0 };
    std::atomic<long> savedReads { 0 }, checkedReads { 0 }, invalidReads { 0 }, mixedReads { 0 };
};

// The host's audio callback: blocks of varying size, noise phrases and
// silences, and now and then a parameter change from the host's automation
// lane applied inside the callback, as JUCE's VST3 wrapper applies it there.
void runAudio (VelmoraProcessor& processor, const Epochs& epochs, std::atomic<int>& quietIn, const std::atomic<bool>& stop, Tally& tally)
{
    juce::AudioBuffer<float> buffer (2, maximumBlock);
    juce::MidiBuffer midi;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.3f, 0.3f);
    const int blockSizes[] { maximumBlock, maximumBlock, 256, 64, 1, 17, 333, 480, 2 };
    long long position = 0;

    while (! stop.load())
    {
        const int numSamples = blockSizes[random() % std::size (blockSizes)];
        buffer.setSize (2, numSamples, false, false, true);

        // A second of playing, then half a second of silence.
        const bool playing = (position / (long long) sampleRate * 2) % 3 != 2;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, playing ? noise (random) : 0.0f);

        const int e = epochs.current();
        if (! Epochs::restoring (e) && random() % 8 == 0)
        {
            auto& parameter = parameterAt (processor, random() % Parameters::count);
            const auto value = std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
            parameter.setValueNotifyingHost (value);
            ++tally.hostChanges;
        }
        if (Epochs::restoring (e))
            epochs.acknowledge (quietIn);

        processor.processBlock (buffer, midi);

        long bad = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                bad += std::isfinite (buffer.getSample (ch, i)) ? 0 : 1;
        tally.nonFinite += bad;
        tally.samples += numSamples;
        ++tally.blocks;
        position += numSamples;

        // Leave the other threads room on a small machine.
        if (tally.blocks.load() % 4 == 0)
            std::this_thread::sleep_for (Milliseconds (1));
    }
}

// A host's automation thread: bursts of moves on one parameter inside a
// gesture, then a pause.
void runAutomation (VelmoraProcessor& processor, const Epochs& epochs, std::atomic<int>& quietIn, const std::atomic<bool>& stop, Tally& tally)
{
    std::mt19937 random (23);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    while (! stop.load())
    {
        if (Epochs::restoring (epochs.current()))
        {
            epochs.acknowledge (quietIn);
            std::this_thread::sleep_for (Milliseconds (1));
            continue;
        }

        auto& parameter = parameterAt (processor, random() % Parameters::count);
        const int moves = 1 + (int) (random() % 16);
        float value = unit (random);
        parameter.beginChangeGesture();
        for (int move = 0; move < moves; ++move)
        {
            value = juce::jlimit (0.0f, 1.0f, value + 0.2f * (unit (random) - 0.5f));
            parameter.setValueNotifyingHost (value);
            ++tally.automationChanges;
            if (random() % 2 == 0)
                std::this_thread::yield();
        }
        parameter.endChangeGesture();
        std::this_thread::sleep_for (Milliseconds (random() % 4));
    }
}

// A host saving its project (or an autosave) from a thread of its own.
void runSaving (VelmoraProcessor& processor, const Epochs& epochs, const WrittenStates& written, const std::atomic<bool>& stop, Tally& tally)
{
    while (! stop.load())
    {
        const int before = epochs.current();
        const bool checkable = epochs.checkable.load() == before;

        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        ++tally.savedReads;

        const auto values = readValues (blob);
        if (! values)
        {
            ++tally.invalidReads;
            continue;
        }
        if (checkable && Epochs::restoring (before) && epochs.current() == before)
        {
            ++tally.checkedReads;
            if (! written.holds (before, *values))
                ++tally.mixedReads;
        }
        std::this_thread::sleep_for (Milliseconds (1));
    }
}

class StressFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (velmora::test::hasDisplay())
            velmora::test::prepareX11LikeAHost();
        processor.addListener (&host);
        processor.setPlayConfigDetails (2, 2, sampleRate, maximumBlock);
        processor.prepareToPlay (sampleRate, maximumBlock);

        // Two presets of the user's, saved as the editor saves them.
        for (const auto* name : userPresetNames)
        {
            gesture (Handle::decay, 0.5f + 19.5f * unit (random));
            ASSERT_TRUE (processor.presets.saveAs (name, true).wasOk()) << name;
        }
    }

    void TearDown() override { processor.removeListener (&host); }

    StateValues currentState()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        const auto values = readValues (blob);
        EXPECT_TRUE (values.has_value());
        return values.value_or (StateValues {});
    }

    StateValues randomState()
    {
        StateValues state;
        state.hue = 0.001 * (double) (++hues % 1000);
        for (size_t i = 0; i < state.values.size(); ++i)
        {
            auto& parameter = parameterAt (processor, i);
            state.values[i] = canonical (parameter, parameter.convertFrom0to1 (unit (random)));
            // A restored state never holds a trigger on, so a written one holds them off, as saved ones do.
            if (Parameters::isTrigger (Parameters::handleAt (i)))
                state.values[i] = 0.0f;
        }
        return state;
    }

    void gesture (juce::RangedAudioParameter& parameter, float plain)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
        parameter.endChangeGesture();
    }

    void gesture (Handle handle, float plain) { gesture (Parameters::in (processor.apvts, handle), plain); }

    // A factory preset picked from a host's or the editor's list: each value
    // through the host's notification.
    void loadFactoryPresetByNotification (const velmora::FactoryPreset& preset)
    {
        for (size_t i = 0; i < Parameters::table().size(); ++i)
        {
            gesture (parameterAt (processor, i), preset.valueOr (Parameters::handleAt (i), Parameters::table()[i].defaultValue));
        }
    }

    // Freeze in one mode, capture again, CLEAR, and thaw, with audio running between.
    void freezeAndClear (int mode)
    {
        gesture (Handle::freezeMode, (float) mode);
        gesture (Handle::freeze, 1.0f);
        pump (3);
        processor.requestRefreeze();
        pump (3);
        processor.requestClear();
        pump (3);
        if (random() % 2 == 0)
            gesture (Handle::freeze, 0.0f);
    }

    // The editor as a host opens it: on screen when there is a display,
    // resized by the host, its spectrum running, then closed.
    void editorCycle()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        if (velmora::test::hasDisplay())
        {
            editor->addToDesktop (0);
            editor->setVisible (true);
        }
        for (auto [w, h] : { std::pair { 1095, 821 }, std::pair { 300, 200 }, std::pair { 730, 547 } })
        {
            editor->setSize (w, h);
            pump (20);
            readTaps();
        }
        editor.reset();
        ++editorCycles;
    }

    // What the spectrum display does on each frame.
    void readTaps()
    {
        const auto& taps = processor.spectrumTaps();
        inputAnalyser.update (taps.input);
        tailAnalyser.update (taps.tail);
        frozenAnalyser.update (taps.frozen);
    }

    // Parameters move from every side.
    void automationEpoch (double seconds)
    {
        const auto end = Clock::now() + std::chrono::duration<double> (seconds);
        const auto& presets = velmora::factoryPresets();
        do
        {
            loadFactoryPresetByNotification (presets[(size_t) (presetLoads++ % (long) presets.size())]);
            pump (5);
            // The editor's preset bar: a user preset, the next one in the list,
            // with the mix lock now on, now off.
            processor.presets.setMixLocked (random() % 2 == 0);
            EXPECT_TRUE (processor.presets.loadPreset (userPresetNames[(size_t) (presetLoads % 2)]).wasOk());
            EXPECT_TRUE (processor.presets.step (random() % 2 == 0 ? 1 : -1).wasOk());
            presetLoads += 2;
            pump (5);
            auto& parameter = parameterAt (processor, random() % Parameters::count);
            gesture (parameter, parameter.convertFrom0to1 (unit (random)));
            freezeAndClear (freezeCycles++ % 2);
            editorCycle();
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            EXPECT_TRUE (readValues (blob).has_value());
        } while (Clock::now() < end);
    }

    // Only restores: every read-back must be one of the states written.
    void restoreEpoch (double seconds)
    {
        const int e = epochs.current();
        while (audioQuietIn.load() != e || automationQuietIn.load() != e)
            pump (1);
        // The parameter tree catches up with the last moves before the baseline is read.
        pump (50);
        written.startEpoch (e, currentState());
        epochs.checkable.store (e);

        const auto end = Clock::now() + std::chrono::duration<double> (seconds);
        int step = 0;
        do
        {
            const auto state = randomState();
            written.add (state);
            const auto blob = blobOf (state);
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
            EXPECT_TRUE (currentState().matches (state));

            for (int i = 0; i < 2; ++i)
            {
                const auto& hostile = hostileStates[(size_t) (hostileLoads++ % (long) hostileStates.size())];
                processor.setStateInformation (hostile.blob.getData(), (int) hostile.blob.getSize());
                EXPECT_TRUE (currentState().matches (state)) << hostile.what;
            }

            // A factory preset file a host loads: its state, which keeps the hue,
            // freeze, and the mix while it is locked.
            const auto& preset = velmora::factoryPresets()[(size_t) (step % (int) velmora::factoryPresets().size())];
            auto presetValues = state;
            for (size_t i = 0; i < presetValues.values.size(); ++i)
            {
                const auto handle = Parameters::handleAt (i);
                if (handle == Handle::freeze || (handle == Handle::mix && processor.presets.isMixLocked()))
                    continue;
                presetValues.values[i] = canonical (parameterAt (processor, i), preset.valueOr (handle, Parameters::table()[i].defaultValue));
            }
            written.add (presetValues);
            const auto presetBlob = velmora::factoryPresetState (preset);
            processor.setStateInformation (presetBlob.getData(), (int) presetBlob.getSize());
            EXPECT_TRUE (currentState().matches (presetValues)) << preset.name;

            processor.requestRefreeze();
            processor.requestClear();
            readTaps();
            pump (5);
            ++step;
        } while (Clock::now() < end);
        epochs.checkable.store (-1);
    }

    static constexpr std::array<const char*, 2> userPresetNames { "Stress Wash", "Stress Room" };
    velmora::test::TemporaryFolder userPresets;
    VelmoraProcessor processor { userPresets.folder };
    HostListener host;
    Epochs epochs;
    WrittenStates written;
    Tally tally;
    std::atomic<int> audioQuietIn { -1 }, automationQuietIn { -1 };

    const std::vector<velmora::test::HostileState> hostileStates = velmora::test::hostileStates();
    std::mt19937 random { 5 };
    std::uniform_real_distribution<float> unit { 0.0f, 1.0f };
    vantel::SpectrumAnalyser inputAnalyser, tailAnalyser, frozenAnalyser;
    int hues = 0;
    long presetLoads = 0, hostileLoads = 0, freezeCycles = 0, editorCycles = 0;
};
} // namespace

TEST_F (StressFixture, EveryThreadAtOnceKeepsSamplesFiniteAndStatesWhole)
{
    const double seconds = stressSeconds();
    std::atomic<bool> stop { false };

    std::thread audio ([&] { runAudio (processor, epochs, audioQuietIn, stop, tally); });
    std::thread automation ([&] { runAutomation (processor, epochs, automationQuietIn, stop, tally); });
    std::thread saving ([&] { runSaving (processor, epochs, written, stop, tally); });

    // Phases of a fifth of a second at most, so that a short run has several of each.
    const double phase = juce::jmin (0.2, seconds / 10.0);
    const auto end = Clock::now() + std::chrono::duration<double> (seconds);
    while (Clock::now() < end)
    {
        automationEpoch (phase);
        epochs.advance();
        restoreEpoch (phase);
        epochs.advance();
    }

    stop = true;
    audio.join();
    automation.join();
    saving.join();
    pump (50);

    RecordProperty ("blocks", (int) tally.blocks.load());
    RecordProperty ("checkedReads", (int) tally.checkedReads.load());
    std::printf ("%.1f s: %ld blocks (%.1f s of audio), %ld automation and %ld in-callback parameter changes, "
                 "%ld preset loads, %ld hostile states, %ld freeze cycles, %ld editor cycles, "
                 "%ld states saved (%ld checked against the written ones)\n",
                 seconds, tally.blocks.load(), (double) tally.samples.load() / sampleRate, tally.automationChanges.load(),
                 tally.hostChanges.load(), presetLoads, hostileLoads, freezeCycles, editorCycles, tally.savedReads.load(),
                 tally.checkedReads.load());

    EXPECT_EQ (tally.nonFinite.load(), 0);
    EXPECT_EQ (tally.mixedReads.load(), 0) << "states read back that were never written";
    EXPECT_EQ (tally.invalidReads.load(), 0) << "states read back that were not whole";
    EXPECT_GE (hostileLoads, (long) hostileStates.size());
    EXPECT_GT (tally.blocks.load(), 100);
    EXPECT_GT (tally.checkedReads.load(), 0);
    EXPECT_GT (tally.automationChanges.load(), 0);
    EXPECT_GT (host.gestures.load(), 0);
}
