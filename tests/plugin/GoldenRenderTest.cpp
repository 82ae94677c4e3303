/*
 * Each scenario gets a fresh Render for each sample rate, which owns a processor and feeds it
 * generated noise with a tone, or silence, block by block. The output is folded into a running
 * hash as it is produced, so block lengths and the order of random draws count as much as the
 * settings do. The test then looks up scenario and rate in the recorded table, or prints the new
 * hash instead. A scenario has to prepare the processor before it plays anything.
 */
#include <gtest/gtest.h>

#include "processor/VelmoraProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <vector>

// Pins the plug-in's output bit for bit: a table of settings and events
// rendered at three sample rates, each reduced to a 64-bit hash of the raw
// output samples. A change of any hash is a change of the sound; run with
// VELMORA_PRINT_GOLDEN=1 to print the current table. VELMORA_DUMP_GOLDEN=dir
// writes each render's raw samples (32-bit floats, block by block, channel by channel) to
// dir/<scenario>-<rate>.f32, so that a decided change of the sound can be
// measured against the old output (scripts/compare-renders.py).
using Parameters::Handle;

namespace
{
// Position, random generator and hash carry on from one play call to the next, so several calls
// make one continuous signal, with setting changes at the block boundaries between them.
struct Render
{
    VelmoraProcessor processor;
    juce::MidiBuffer midi;
    // The fixed seed makes the noise repeat from run to run. Only loud samples draw from it, one
    // number per channel and frame, so an extra draw shifts all later noise and with it the hash.
    juce::Random random { 77 };
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    double sampleRate;
    int channels;
    long long position = 0;
    std::vector<float> samples; // kept only when dumping
    bool keepSamples = false;

    Render (double rate, int numChannels) : sampleRate (rate), channels (numChannels) {}

    void set (Handle handle, float plain)
    {
        auto& p = Parameters::in (processor.apvts, handle);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    void prepare (int maximumBlock) { processor.prepareToPlay (sampleRate, maximumBlock); }

    // `seconds` of input, a noise burst with a tone under it while `loud`, in
    // blocks of `block` samples.
    void play (double seconds, bool loud, int block = 512)
    {
        juce::AudioBuffer<float> buffer (channels, block);
        // The fraction of a sample is cut off. Half a second at 44100 Hz is 22050 samples: 43
        // blocks of 512 and a last one of 34.
        auto remaining = (long long) (seconds * sampleRate);
        while (remaining > 0)
        {
            const int n = (int) std::min<long long> (block, remaining);
            buffer.setSize (channels, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                // Time comes from the total position, not from the block, so the tone's phase runs
                // on across blocks and play calls; silent stretches count too.
                const double t = (double) (position + i) / sampleRate;
                const float tone = loud ? 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t) : 0.0f;
                for (int ch = 0; ch < channels; ++ch)
                    buffer.setSample (ch, i, loud ? tone + 0.2f * (2.0f * random.nextFloat() - 1.0f) : 0.0f);
            }
            processor.processBlock (buffer, midi);
            // Processing was in place, so the buffer now holds the output. A stereo block is
            // hashed as the whole first channel, then the whole second, so cutting the same sound
            // into other block lengths changes the hash.
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    std::uint32_t bits;
                    const float s = buffer.getSample (ch, i);
                    std::memcpy (&bits, &s, sizeof bits);
                    if (keepSamples)
                        samples.push_back (s);
                    // Shifting takes the low byte first whatever the host's byte order: 1.0f is
                    // 0x3f800000 and enters as 00, 00, 80, 3f.
                    for (int b = 0; b < 4; ++b)
                    {
                        hash ^= (bits >> (8 * b)) & 0xffu;
                        hash *= 1099511628211ull;
                    }
                }
            position += n;
            remaining -= n;
        }
    }
};

// The name is also the key into the golden table and part of the dump's file name, so a renamed
// scenario no longer finds its recorded hashes.
struct Scenario
{
    const char* name;
    std::function<void (Render&)> run;
};

void burstAndTail (Render& r)
{
    r.prepare (512);
    r.play (0.4, true);
    r.play (1.6, false);
}

const std::vector<Scenario>& scenarios()
{
    static const std::vector<Scenario> list {
        { "defaults", burstAndTail },
        { "vocoder", [] (Render& r) { r.set (Handle::shifter, 1.0f); burstAndTail (r); } },
        { "twoOctavesGrains", [] (Render& r) { r.set (Handle::pitch, 0.0f); burstAndTail (r); } },
        { "twoOctavesVocoder", [] (Render& r) { r.set (Handle::pitch, 0.0f); r.set (Handle::shifter, 1.0f); burstAndTail (r); } },
        { "bloom", [] (Render& r) { r.set (Handle::bloom, 1.5f); r.set (Handle::shimmer, 100.0f); burstAndTail (r); } },
        { "duck", [] (Render& r) { r.set (Handle::duck, 100.0f); r.prepare (512); r.play (1.0, true); r.play (1.0, false); } },
        { "widthZero", [] (Render& r) { r.set (Handle::width, 0.0f); burstAndTail (r); } },
        { "width150", [] (Render& r) { r.set (Handle::width, 150.0f); r.set (Handle::mix, 100.0f); burstAndTail (r); } },
        { "mono", [] (Render& r) { r.channels = 1; burstAndTail (r); } },
        { "dualFreezeRecapture", [] (Render& r) {
              r.set (Handle::freezeMode, 1.0f);
              r.prepare (512);
              r.play (0.4, true);
              r.set (Handle::freeze, 1.0f);
              r.play (0.5, false);
              r.play (0.2, true);
              r.processor.requestRefreeze();
              r.play (1.2, false);
              r.set (Handle::freeze, 0.0f);
              r.play (0.6, false);
          } },
        { "singleFreezeShortHold", [] (Render& r) {
              r.prepare (512);
              r.play (0.4, true);
              r.set (Handle::freeze, 1.0f);
              r.play (0.3, true);
              r.set (Handle::freeze, 0.0f);
              r.play (1.3, false);
          } },
        { "clearMidTail", [] (Render& r) {
              r.prepare (512);
              r.play (0.4, true);
              r.play (0.3, false);
              r.processor.requestClear();
              r.play (0.2, true);
              r.play (0.6, false);
          } },
        { "parameterSweep", [] (Render& r) {
              r.prepare (512);
              for (int step = 0; step < 20; ++step)
              {
                  const float x = (float) step / 19.0f;
                  r.set (Handle::size, 100.0f * x);
                  r.set (Handle::decay, 0.5f + 19.5f * x);
                  r.set (Handle::damping, 1000.0f + 19000.0f * (1.0f - x));
                  r.set (Handle::modulation, 100.0f * x);
                  r.set (Handle::lowCut, 20.0f + 2000.0f * x);
                  // The two cuts cross at the very end: at x = 1 the low cut is at 2020 Hz and the
                  // high cut at 2000 Hz.
                  r.set (Handle::highCut, 20000.0f - 18000.0f * x);
                  r.set (Handle::preDelay, 500.0f * x);
                  r.set (Handle::mix, 100.0f * (1.0f - x));
                  r.set (Handle::output, -24.0f + 30.0f * x);
                  r.set (Handle::shimmer, 100.0f * x);
                  // Integer division comes first: steps 0 to 4 give 0, 5 to 9 give 1, 10 to 14
                  // give 0 again, so the shifter switches three times during the sweep.
                  r.set (Handle::shifter, (float) (step / 5 % 2));
                  r.play (0.1, step % 3 == 0);
              }
          } },
        { "oddAndLargeBlocks", [] (Render& r) {
              // The blocks of 1000 and 4096 samples exceed the maximum announced here, and those
              // of 37 do not divide it evenly.
              r.prepare (256);
              r.play (0.3, true, 1000);
              r.play (0.5, false, 37);
              r.play (0.5, false, 4096);
          } },
    };
    return list;
}

struct Golden
{
    const char* scenario;
    double sampleRate;
    std::uint64_t hash;
};

// Recorded from the block loop before the engine moved out of the plug-in class.
const Golden goldens[] {
#include "GoldenRenders.inc"
};

TEST (GoldenRenderTest, EveryScenarioRendersAsRecorded)
{
    const bool print = std::getenv ("VELMORA_PRINT_GOLDEN") != nullptr;
    const char* dumpDirectory = std::getenv ("VELMORA_DUMP_GOLDEN");
    for (const auto& scenario : scenarios())
        for (double rate : { 44100.0, 48000.0, 96000.0 })
        {
            Render render (rate, 2);
            render.keepSamples = dumpDirectory != nullptr;
            scenario.run (render);
            if (dumpDirectory != nullptr)
            {
                const auto file = juce::File (dumpDirectory).getChildFile (juce::String (scenario.name) + "-" + juce::String ((int) rate) + ".f32");
                file.replaceWithData (render.samples.data(), render.samples.size() * sizeof (float));
            }
            if (print)
            {
                std::cout << "    { \"" << scenario.name << "\", " << rate << ", 0x" << std::hex << render.hash << std::dec
                          << "ull },\n";
                // A printing run compares nothing, so it passes whatever the table holds.
                continue;
            }
            const auto expected = std::find_if (std::begin (goldens), std::end (goldens), [&] (const Golden& g)
                                                { return scenario.name == std::string (g.scenario) && g.sampleRate == rate; });
            // A missing entry ends the test, since `expected` could not be read then. A differing
            // hash only records a failure, so the run goes on to the remaining scenarios.
            ASSERT_NE (expected, std::end (goldens)) << scenario.name << " at " << rate;
            EXPECT_EQ (render.hash, expected->hash) << scenario.name << " at " << rate << " Hz";
        }
}
} // namespace
