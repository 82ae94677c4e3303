#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace velmora::soak
{
long residentKiB();
double threadCpuSeconds();

float maxJump (const juce::AudioBuffer<float>& buffer, int start, int numSamples, std::array<float, 2>& previous);
float peak (const juce::AudioBuffer<float>& buffer, int numSamples);

// Block costs of one block size: a histogram in 1 % steps (kept from the start,
// so the run's own bookkeeping does not grow its memory) and the slowest block.
class CostHistogram
{
public:
    void add (double seconds, std::uint32_t events);
    double median() const { return quantile (0.5); }
    double quantile (double q) const;
    long above (double seconds) const;

    long blocks = 0;
    double total = 0.0, slowest = 0.0;
    std::uint32_t slowestEvents = 0;

private:
    static constexpr double lowest = 1.0e-7, step = 1.01;
    std::array<long, 1700> counts {};
};
} // namespace velmora::soak
