#pragma once

#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "engine/Engine.h"
#include "parameters/ParameterTable.h"

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace velmora::test
{
// Drives a velmora::Engine as the plug-in does (48 kHz, stereo blocks of 512,
// settings in plain units from the parameter table's defaults) from a noise
// and tone source, and keeps the left output and the wet and frozen signals
// that the engine writes into its spectrum taps.
struct EngineDriver
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    Engine engine;
    Settings settings = Parameters::defaults();
    juce::AudioBuffer<float> buffer { 2, blockSize };

    float noiseLevel = 0.0f;
    float toneLevel = 0.0f;
    double toneHz = 440.0;

    std::vector<float> output, wet, frozen; // one value per sample since prepare
    long long samples = 0;

    void set (Parameters::Handle handle, float plainValue) { Parameters::entry (handle).write (settings, plainValue); }

    void prepare()
    {
        engine.setSettings (settings);
        engine.prepare (sampleRate, blockSize);
        engine.setSpectrumTapsActive (true);
        output.clear();
        wet.clear();
        frozen.clear();
        samples = 0;
    }

    // One block of `n` samples through the engine, as the plug-in runs it.
    void process (int n)
    {
        engine.setSettings (settings);
        auto* const* channels = buffer.getArrayOfWritePointers();
        engine.process (channels, channels, 2, n);
    }

    void block()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float tone = toneLevel * (float) std::sin (2.0 * 3.141592653589793 * toneHz * (double) (samples + i) / sampleRate);
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, tone + noiseLevel * noise (random));
        }
        const auto& taps = engine.spectrumTaps();
        const auto written = (juce::uint32) taps.tail.written.load();
        process (blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto slot = (size_t) ((written + (juce::uint32) i) & (juce::uint32) SpectrumTap::mask);
            output.push_back (buffer.getSample (0, i));
            wet.push_back (taps.tail.samples[slot]);
            frozen.push_back (taps.frozen.samples[slot]);
        }
        samples += blockSize;
    }

    void blocks (int count, const std::function<void()>& afterBlock = {})
    {
        for (int b = 0; b < count; ++b)
        {
            block();
            if (afterBlock)
                afterBlock();
        }
    }

    // Whole blocks covering at least `seconds`; `afterBlock` runs after each.
    void run (double seconds, const std::function<void()>& afterBlock = {})
    {
        blocks ((int) std::ceil (seconds * sampleRate / blockSize - 1.0e-9), afterBlock);
    }

    // Room for `seconds` more of recording, so that recording itself does not allocate.
    void reserve (double seconds)
    {
        const auto size = (size_t) samples + (size_t) (seconds * sampleRate) + (size_t) blockSize;
        for (auto* v : { &output, &wet, &frozen })
            v->reserve (size);
    }

    double now() const { return (double) samples / sampleRate; }

    const FreezeEngine& freeze() const { return StageProbe::freeze (engine); }

    // RMS level in dB of a recorded signal between two times (seconds since prepare).
    static double levelDb (const std::vector<float>& x, double from, double to)
    {
        const auto begin = (size_t) (from * sampleRate), end = std::min (x.size(), (size_t) (to * sampleRate));
        double sum = 0.0;
        for (size_t n = begin; n < end; ++n)
            sum += (double) x[n] * x[n];
        return 10.0 * std::log10 (std::max (sum / (double) (end - begin), 1.0e-30));
    }

    static float peak (const std::vector<float>& x, double from, double to)
    {
        const auto begin = (size_t) (from * sampleRate), end = std::min (x.size(), (size_t) (to * sampleRate));
        float m = 0.0f;
        for (size_t n = begin; n < end; ++n)
            m = std::max (m, std::abs (x[n]));
        return m;
    }

private:
    std::minstd_rand random { 1234 };
    std::uniform_real_distribution<float> noise { -1.0f, 1.0f };
};
} // namespace velmora::test
