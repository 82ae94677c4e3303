// Cost of the shimmer path's building blocks on their own: the real transform
// pair one vocoder frame runs, one whole vocoder frame, and one grain shifter,
// all at 48 kHz on broadband input.

#include <benchmark/benchmark.h>

#include "tests/support/StageProbe.h"
#include "engine/GrainShifter.h"
#include "engine/VocoderShifter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

std::vector<float> noise (int length)
{
    juce::Random random (3);
    std::vector<float> v ((size_t) length);
    for (auto& s : v)
        s = 0.2f * (random.nextFloat() - 0.5f);
    return v;
}

void BM_RealFftPair (benchmark::State& state)
{
    velmora::RealFft fft;
    fft.prepare (11);
    const auto input = noise (2048);
    std::vector<float> re (1025), im (1025), out (2048);
    for (auto _ : state)
    {
        fft.forward (input.data(), re.data(), im.data());
        fft.inverse (re.data(), im.data(), out.data());
        benchmark::DoNotOptimize (out.data());
    }
}

// One hop of samples: exactly one frame, plus the hop's queueing.
void BM_VocoderFrame (benchmark::State& state)
{
    velmora::VocoderShifter shifter;
    shifter.prepare (sampleRate);
    shifter.configure (0.5f);
    const int hop = velmora::StageProbe::hopSize (shifter);
    const auto input = noise (velmora::StageProbe::fftSize (shifter));
    std::vector<float> output (input.size());
    shifter.process (input.data(), output.data(), (int) input.size()); // the queue full of noise
    for (auto _ : state)
    {
        shifter.process (input.data(), output.data(), hop);
        benchmark::DoNotOptimize (output.data());
    }
}

void BM_GrainShifterBlock (benchmark::State& state)
{
    velmora::GrainShifter shifter;
    shifter.prepare (sampleRate);
    shifter.configure (0.5f);
    const auto input = noise (512);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (float x : input)
            sum += shifter.processSample (x);
        benchmark::DoNotOptimize (sum);
    }
}
} // namespace

BENCHMARK (BM_RealFftPair)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VocoderFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GrainShifterBlock)->Unit (benchmark::kMicrosecond);
