#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

// The test signal of the benchmarks: the project's own and the side-by-side
// run against a peer reverb measure the same input.
namespace velmora::tools
{
// Pink noise (Paul Kellet's refined filter) at an RMS level of about -26 dBFS.
inline std::vector<float> pinkNoise (int length, int seed)
{
    juce::Random random (seed);
    std::vector<float> out ((size_t) length);
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double sum = 0.0;
    for (auto& s : out)
    {
        const double white = 2.0 * random.nextDouble() - 1.0;
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        s = (float) pink;
        sum += pink * pink;
    }
    const auto gain = (float) (juce::Decibels::decibelsToGain (-26.0) / std::sqrt (sum / (double) length));
    for (auto& s : out)
        s *= gain;
    return out;
}
} // namespace velmora::tools
