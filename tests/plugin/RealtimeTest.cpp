/*
 * Counts the heap allocations, locks and system calls made while processBlock runs, and expects
 * none. The first test provokes all three on purpose, which gives the zeros of the later tests
 * their meaning. In those, parameter changes and the refill of the buffer come before a
 * ScopedRealtimeWatch is built, so that only processBlock falls within its scope; the counts are
 * summed and checked once at the end. The last test moves the block loop to a thread of its own
 * while the main thread loads presets, with atomics as the link between them.
 */
#include <gtest/gtest.h>

#include "hosting/TempoPlayHead.h"
#include "processor/VelmoraProcessor.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TemporaryFolder.h"

#include <atomic>
#include <limits>
#include <optional>
#include <mutex>
#include <thread>

using velmora::test::ScopedRealtimeWatch;
using Parameters::Handle;

TEST (RealtimeWatch, SeesAllocationsLocksAndSystemCalls)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    std::mutex mutex;
    ScopedRealtimeWatch watch;
    // At least two heap allocations, the vector object and its 100 floats. The checks below ask
    // for one or more of each kind, since a library call may do more than it shows.
    auto grown = std::make_unique<std::vector<float>> (100);
    EXPECT_EQ (grown->size(), 100u);
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    std::fprintf (stderr, "%s", "");
    juce::Thread::sleep (1);
    // The counts are taken before the checks, whose own work could otherwise add to them.
    const auto seen = watch.violations();
    EXPECT_GE (seen.allocations, 1);
    EXPECT_GE (seen.locks, 1);
    EXPECT_GE (seen.systemCalls, 1);
}

// Every path of the block loop, driven through parameter changes between blocks,
// must run without allocating, locking or calling into the system.
TEST (Realtime, ProcessBlockNeverAllocatesLocksOrMakesSystemCalls)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    for (double rate : { 44100.0, 96000.0 })
    {
        // A new processor for each rate, so that no tail, freeze or parameter value carries over
        // from the 44.1 kHz pass.
        VelmoraProcessor processor;
        processor.prepareToPlay (rate, 512);
        processor.setAnalyserActive (true);

        // setValueNotifyingHost takes a normalised value from 0 to 1, so the plain value is first
        // converted by the parameter's own range.
        auto set = [&processor] (Handle handle, float plain)
        {
            auto& p = Parameters::in (processor.apvts, handle);
            p.setValueNotifyingHost (p.convertTo0to1 (plain));
        };

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        juce::Random random (7);

        // Parameter changes between blocks, as a host's automation would make them.
        const std::function<void()> steps[] {
            [&] { set (Handle::size, 20.0f); set (Handle::decay, 12.0f); set (Handle::preDelay, 300.0f); },
            [&] { set (Handle::lowCut, 800.0f); set (Handle::highCut, 2000.0f); set (Handle::damping, 3000.0f); },
            [&] { set (Handle::shifter, 1.0f); set (Handle::pitch, 0.0f); set (Handle::bloom, 2.0f); },
            [&] { set (Handle::freezeMode, 1.0f); set (Handle::freeze, 1.0f); },
            [&] { processor.requestRefreeze(); },
            [&] { processor.requestRefreeze(); },
            [&] { processor.requestRefreeze(); set (Handle::duck, 80.0f); set (Handle::width, 150.0f); },
            [&] { processor.requestClear(); },
            [&] { set (Handle::freeze, 0.0f); set (Handle::output, -12.0f); },
            [&] { set (Handle::freezeMode, 0.0f); set (Handle::freeze, 1.0f); set (Handle::shifter, 0.0f); },
            [&] { set (Handle::freeze, 0.0f); set (Handle::mix, 100.0f); },
        };

        long violations = 0;
        // The order matters, as the steps build on one another: the freeze set in the fourth is
        // still on when the refreezes and the clear are requested.
        for (const auto& step : steps)
        {
            step();
            // 40 blocks of 512 are 20480 samples, about 0.46 s at 44.1 kHz and 0.21 s at 96 kHz,
            // for each change to take effect in.
            for (int block = 0; block < 40; ++block)
            {
                // processBlock works in place, so the input is written anew for each block: 0.3 *
                // (0 ... 1 - 0.5) is noise within -0.15 ... 0.15.
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
                ScopedRealtimeWatch watch;
                processor.processBlock (buffer, midi);
                violations += watch.violations().total();
            }
        }
        EXPECT_EQ (violations, 0) << "at " << rate << " Hz";
    }
}

// The synced pre-delay reading the play head, tempo changes and bad tempi,
// and the triggers' steps stay clean on the audio thread.
TEST (Realtime, TempoSyncAndTriggersNeverAllocateLockOrMakeSystemCalls)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    VelmoraProcessor processor;
    velmora::TempoPlayHead head;
    head.bpm = 120.0;
    // The processor is given the head's address, so a step that writes head.bpm needs no further
    // call for later blocks to find the new tempo.
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 512);
    auto set = [&processor] (Handle handle, float plain)
    {
        auto& p = Parameters::in (processor.apvts, handle);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    };

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (3);
    // A trigger acts on its step from off to on, so newLayer goes 1, 0, 1 over the last steps to
    // give two of them.
    const std::function<void()> steps[] {
        [&] { set (Handle::preDelaySync, 1.0f); set (Handle::preDelayNote, 10.0f); },
        [&] { head.bpm = 90.0; },
        [&] { head.bpm = 40.0; set (Handle::preDelayNote, 17.0f); },
        [&] { head.bpm = std::nullopt; set (Handle::clear, 1.0f); },
        [&] { head.bpm = std::numeric_limits<double>::quiet_NaN(); set (Handle::clear, 0.0f); },
        [&] { head.bpm = 10000.0; set (Handle::freezeMode, 1.0f); set (Handle::freeze, 1.0f); },
        [&] { head.bpm = -5.0; set (Handle::newLayer, 1.0f); },
        [&] { head.bpm = 0.0; set (Handle::newLayer, 0.0f); },
        [&] { set (Handle::newLayer, 1.0f); set (Handle::preDelaySync, 0.0f); },
    };
    long violations = 0;
    for (const auto& step : steps)
    {
        step();
        for (int block = 0; block < 20; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            ScopedRealtimeWatch watch;
            processor.processBlock (buffer, midi);
            violations += watch.violations().total();
        }
    }
    EXPECT_EQ (violations, 0);
}

// The message thread steps through presets, saves and reads the state while
// the audio thread processes: the audio thread still never allocates, locks or
// calls into the system, and never waits for a load.
TEST (Realtime, ProcessingStaysCleanWhilePresetsLoadOnAnotherThread)
{
    VELMORA_REQUIRE_REALTIME_WATCH();
    // Declared before the processor, so the folder is destroyed after it.
    velmora::test::TemporaryFolder temp;
    VelmoraProcessor processor { temp.folder };
    processor.prepareToPlay (48000.0, 256);
    // A failed ASSERT leaves the test at once. It stands before the thread starts, since
    // destroying a joinable std::thread ends the program.
    ASSERT_TRUE (processor.presets.saveAs ("User One", false).wasOk());

    std::atomic<bool> stop { false };
    std::atomic<long> violations { 0 }, blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (5);
        while (! stop.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.3f * (random.nextFloat() - 0.5f));
            // The expected zero needs a count of this thread alone, as the main thread allocates
            // at the same time.
            ScopedRealtimeWatch watch;
            processor.processBlock (buffer, midi);
            violations += watch.violations().total();
            ++blocks;
        }
    });

    int loads = 0;
    // Rounds 0 and 2 step forwards, 1 and 3 backwards; the list's size is read again on each pass.
    for (int round = 0; round < 4; ++round)
        for (size_t i = 0; i < processor.presets.refresh().size(); ++i)
        {
            // EXPECT carries on after a failure, so the join below is still reached.
            EXPECT_TRUE (processor.presets.step (round % 2 == 0 ? 1 : -1).wasOk());
            processor.presets.setMixLocked (i % 3 == 0);
            juce::MemoryBlock state;
            processor.getStateInformation (state);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++loads;
        }
    processor.presets.resetToDefaults();
    // Enough blocks to overlap the loads.
    while (blocks.load() < 200)
        juce::Thread::sleep (1);
    // The join makes both counters final before they are checked.
    stop = true;
    audio.join();

    // Four rounds over n presets make 4n loads, so more than 40 takes at least 11 presets.
    EXPECT_GT (loads, 40);
    EXPECT_EQ (violations.load(), 0) << "over " << blocks.load() << " blocks";
}
