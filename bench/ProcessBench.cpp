// Realtime factor (seconds of audio per second of CPU) of the block loop at
// 48 kHz, stereo, 512-sample blocks, and the memory one prepared instance holds.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include "processor/VelmoraProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void set (VelmoraProcessor& processor, const char* id, float plain)
{
    auto* p = processor.apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

void runBlocks (benchmark::State& state, VelmoraProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    std::vector<float> noise (blockSize * 2);
    for (auto& s : noise)
        s = 0.2f * (random.nextFloat() - 0.5f);

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, noise.data(), blockSize);
        buffer.copyFrom (1, 0, noise.data() + blockSize, blockSize);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate);
}

void prepareAndWarmUp (VelmoraProcessor& processor)
{
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
    {
        buffer.clear();
        buffer.setSample (0, 0, 0.5f);
        processor.processBlock (buffer, midi);
    }
}

void BM_DefaultSettings (benchmark::State& state)
{
    VelmoraProcessor processor;
    prepareAndWarmUp (processor);
    runBlocks (state, processor);
}

void BM_VocoderMode (benchmark::State& state)
{
    VelmoraProcessor processor;
    set (processor, "shifter", 1.0f);
    prepareAndWarmUp (processor);
    runBlocks (state, processor);
}

// Two frozen layers held in Dual mode while the live reverb keeps running.
void BM_DualFrozenTwoLayers (benchmark::State& state)
{
    VelmoraProcessor processor;
    set (processor, "freezeMode", 1.0f);
    prepareAndWarmUp (processor);
    set (processor, "freeze", 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < 100; ++i)
        processor.processBlock (buffer, midi);
    processor.refreezeRequested = true;
    for (int i = 0; i < 20; ++i)
        processor.processBlock (buffer, midi);
    if (! (processor.layers[0].active && processor.layers[1].active))
        state.SkipWithError ("expected two active layers");
    runBlocks (state, processor);
}

// The reverb core alone (pre-delay, tone filters, diffusers, live network), without the shifters.
void BM_ReverbCore (benchmark::State& state)
{
    VelmoraProcessor p;
    p.prepareToPlay (sampleRate, blockSize);
    p.liveNetwork.configure (70.0f, 5.0f, 9000.0f, 40.0f);
    p.preDelay.setTarget (20.0f, (float) sampleRate);
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float in = 0.1f * (random.nextFloat() - 0.5f);
            p.preDelay.step();
            float d[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                float x = p.preDelay.process (ch, in);
                x = p.lowCutFilter.processSample (ch, x);
                x = p.highCutFilter.processSample (ch, x);
                for (size_t stage = 0; stage < 4; ++stage)
                    x = p.diffusers[(size_t) ch][stage].process (x, velmora::diffuserStages[stage].gain);
                d[ch] = x;
            }
            p.preDelay.advance();
            float oL, oR;
            p.liveNetwork.process (d[0], d[1], oL, oR, 0.0f);
            benchmark::DoNotOptimize (oL);
            benchmark::DoNotOptimize (oR);
        }
    }
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                            benchmark::Counter::kIsRate);
}

// Heap held by one constructed and prepared processor.
void BM_PreparedInstanceMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto before = mallinfo2();
        auto processor = std::make_unique<VelmoraProcessor>();
        processor->prepareToPlay (sampleRate, blockSize);
        const auto after = mallinfo2();
        const double bytes = (double) ((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd))
                             + (double) sizeof (VelmoraProcessor);
        state.counters["bytes"] = bytes;
        state.counters["MiB"] = bytes / (1024.0 * 1024.0);
    }
}
} // namespace

BENCHMARK (BM_DefaultSettings)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VocoderMode)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DualFrozenTwoLayers)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbCore)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PreparedInstanceMemory)->Iterations (3)->Unit (benchmark::kMillisecond);
