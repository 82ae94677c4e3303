// Realtime factor (seconds of audio per second of CPU) of the engine at
// 48 kHz, stereo, 512-sample blocks, and the memory one prepared plug-in
// instance holds.

#include <benchmark/benchmark.h>

#include "bench/HeapInUse.h"

#include "engine/Engine.h"
#include "tests/support/StageProbe.h"
#include "parameters/ParameterTable.h"
#include "processor/VelmoraProcessor.h"
#include "tools/PinkNoise.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void reportRealtimeFactor (benchmark::State& state, int samplesPerIteration = blockSize)
{
    state.counters["realtime_factor"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration / sampleRate,
                                                            benchmark::Counter::kIsRate);
}

// The engine as the plug-in runs it: settings once per block, then the block.
struct Bench
{
    velmora::Engine engine;
    velmora::Settings settings = Parameters::defaults();
    int samplesPerBlock = blockSize;
    juce::AudioBuffer<float> buffer { 2, blockSize };

    void processBlock()
    {
        engine.setSettings (settings);
        auto* const* channels = buffer.getArrayOfWritePointers();
        engine.process (channels, channels, 2, samplesPerBlock);
    }

    // Prepared, then a click rung through for a while so the tail is dense.
    void prepareAndWarmUp()
    {
        engine.setSettings (settings);
        engine.prepare (sampleRate, samplesPerBlock);
        for (int i = 0; i < 200 * blockSize / samplesPerBlock; ++i)
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            processBlock();
        }
    }

    // Ten seconds of pink noise at -26 dBFS walked through block by block, the
    // input the side-by-side run against a peer feeds: a short loop of noise
    // would give the shifters a line spectrum and flatter their cost.
    void run (benchmark::State& state)
    {
        static const auto noise = velmora::tools::pinkNoise ((int) (10.0 * sampleRate) + blockSize, 11);
        const auto span = noise.size() - 2 * blockSize;
        size_t start = 0;

        for (auto _ : state)
        {
            buffer.copyFrom (0, 0, noise.data() + start, samplesPerBlock);
            buffer.copyFrom (1, 0, noise.data() + start + blockSize / 2, samplesPerBlock);
            start = (start + (size_t) samplesPerBlock) % span;
            processBlock();
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        reportRealtimeFactor (state, samplesPerBlock);
    }
};

void BM_DefaultSettings (benchmark::State& state)
{
    auto bench = std::make_unique<Bench>();
    bench->prepareAndWarmUp();
    bench->run (state);
}

// The same with the 64-sample blocks of a low-latency session: what the block
// settings cost shows here.
void BM_DefaultSettingsSmallBlocks (benchmark::State& state)
{
    auto bench = std::make_unique<Bench>();
    bench->samplesPerBlock = 64;
    bench->prepareAndWarmUp();
    bench->run (state);
}

void BM_VocoderMode (benchmark::State& state)
{
    auto bench = std::make_unique<Bench>();
    bench->settings.shifter = velmora::Shifter::vocoder;
    bench->prepareAndWarmUp();
    bench->run (state);
}

// Two frozen layers held in Dual mode while the live reverb keeps running.
void BM_DualFrozenTwoLayers (benchmark::State& state)
{
    auto bench = std::make_unique<Bench>();
    bench->settings.freezeMode = velmora::FreezeMode::dual;
    bench->prepareAndWarmUp();
    bench->settings.freeze = true;
    for (int i = 0; i < 100; ++i)
    {
        bench->buffer.clear();
        bench->processBlock();
    }
    bench->engine.requestRefreeze();
    for (int i = 0; i < 20; ++i)
        bench->processBlock();
    const auto& freeze = velmora::StageProbe::freeze (bench->engine);
    if (! (velmora::StageProbe::layer (freeze, 0).active && velmora::StageProbe::layer (freeze, 1).active))
        state.SkipWithError ("expected two active layers");
    bench->run (state);
}

// Silence after a burst: the engine falls asleep once the tail has died away
// below -120 dBFS, and the blocks measured here are asleep.
void BM_SilenceAsleep (benchmark::State& state)
{
    auto bench = std::make_unique<Bench>();
    bench->prepareAndWarmUp();
    for (int i = 0; i < 4000 && ! bench->engine.isAsleep(); ++i)
    {
        bench->buffer.clear();
        bench->processBlock();
    }
    if (! bench->engine.isAsleep())
        state.SkipWithError ("the engine did not fall asleep");
    for (auto _ : state)
    {
        bench->buffer.clear();
        bench->processBlock();
        benchmark::DoNotOptimize (bench->buffer.getReadPointer (0));
    }
    reportRealtimeFactor (state);
}

// The reverb core alone: the engine's own input stage (pre-delay, tone filters,
// soft clip, diffusers) and live network, without the shifters.
void BM_ReverbCore (benchmark::State& state)
{
    const auto defaults = Parameters::defaults();
    auto stage = std::make_unique<velmora::InputStage>();
    auto live = std::make_unique<velmora::Fdn>();
    const velmora::InputStage::Config input { defaults.preDelayMs, defaults.lowCutHz, defaults.highCutHz };
    stage->prepare (sampleRate, velmora::Settings::preDelayRange.max, input);
    stage->configure (input);
    live->prepare (sampleRate);
    live->configure ({ 0.01f * defaults.sizePercent, defaults.decaySeconds, defaults.dampingHz, 0.01f * defaults.modulationPercent });

    constexpr int run = velmora::Fdn::maxBlock;
    std::vector<float> in (run), silence (run, 0.0f), dL (run), dR (run), oL (run), oR (run);
    juce::Random random (1);
    for (auto _ : state)
    {
        for (int start = 0; start < blockSize; start += run)
        {
            for (auto& x : in)
                x = 0.1f * (random.nextFloat() - 0.5f);
            live->read (run, nullptr, oL.data(), oR.data());
            stage->process (run, in.data(), in.data(), silence.data(), silence.data(), dL.data(), dR.data());
            live->write (run, dL.data(), dR.data());
            benchmark::DoNotOptimize (oL.data());
            benchmark::DoNotOptimize (oR.data());
        }
    }
    reportRealtimeFactor (state);
}

// Heap held by one constructed and prepared plug-in instance.
void BM_PreparedInstanceMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto before = velmora::bench::heapInUse();
        auto processor = std::make_unique<VelmoraProcessor>();
        processor->prepareToPlay (sampleRate, blockSize);
        const auto after = velmora::bench::heapInUse();
        const double bytes = (double) (after - before) + (double) sizeof (VelmoraProcessor);
        state.counters["bytes"] = bytes;
        state.counters["MiB"] = bytes / (1024.0 * 1024.0);
    }
}
} // namespace

BENCHMARK (BM_DefaultSettings)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DefaultSettingsSmallBlocks)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VocoderMode)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_DualFrozenTwoLayers)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SilenceAsleep)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ReverbCore)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PreparedInstanceMemory)->Iterations (3)->Unit (benchmark::kMillisecond);
