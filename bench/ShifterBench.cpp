// Cost of the shimmer path's building blocks on their own: the real transform
// pair one vocoder frame runs, one whole vocoder frame, and one grain shifter,
// all at 48 kHz on broadband input.

#include <benchmark/benchmark.h>

#include "tests/support/StageProbe.h"
#include "engine/GrainShifter.h"
#include "engine/VocoderShifter.h"

#include <juce_core/juce_core.h>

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

void BM_VocoderFrame (benchmark::State& state)
{
    velmora::VocoderShifter shifter;
    shifter.prepare (sampleRate);
    velmora::StageProbe::ratio (shifter) = 0.5f;
    const auto input = noise (velmora::StageProbe::fftSize (shifter));
    std::copy (input.begin(), input.end(), velmora::StageProbe::inputQueue (shifter).begin() + velmora::StageProbe::windowStart (shifter));
    for (auto _ : state)
    {
        // Keep the queue full of noise: the frame shifts it by one hop.
        std::copy (input.begin(), input.begin() + velmora::StageProbe::hopSize (shifter), velmora::StageProbe::inputQueue (shifter).end() - velmora::StageProbe::hopSize (shifter));
        shifter.processFrame();
        benchmark::DoNotOptimize (velmora::StageProbe::outputBlock (shifter).data());
    }
}

void BM_GrainShifterBlock (benchmark::State& state)
{
    velmora::GrainShifter shifter;
    shifter.prepare (sampleRate);
    velmora::StageProbe::ratio (shifter) = 0.5f;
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
