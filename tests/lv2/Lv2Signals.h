/*
 * Holds audio as one plain float vector per channel and measures it sample by sample. Tests take a
 * signal from testInput() or silence(), run it through a plug-in and pass the result to the
 * measuring functions. Sample ranges include from and exclude to, and nothing is shared between
 * calls.
 */
#pragma once

#include "tests/lv2/LilvHost.h"
#include "tests/support/HostedRender.h"

#include <array>
#include <cmath>
#include <vector>

namespace velmora::test
{
using Stereo = std::array<std::vector<float>, 2>;

// Copies the first two channels, so the buffer must have at least two.
inline Stereo stereoOf (const juce::AudioBuffer<float>& buffer)
{
    Stereo s;
    for (int ch = 0; ch < 2; ++ch)
        s[(size_t) ch].assign (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    return s;
}

// The test input of the hosted renders, with `silentChannel` (0 or 1, or -1 for none) silenced.
inline Stereo testInput (double seconds, int silentChannel = -1)
{
    auto s = stereoOf (burstAndChord (Lv2Instance::sampleRate, seconds));
    if (silentChannel >= 0)
        std::fill (s[(size_t) silentChannel].begin(), s[(size_t) silentChannel].end(), 0.0f);
    return s;
}

inline Stereo silence (size_t samples)
{
    return { std::vector<float> (samples), std::vector<float> (samples) };
}

// Compares only the length both vectors share: 480 samples against 512 checks 480. An empty range
// gives 0.
inline float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from = 0, size_t to = SIZE_MAX)
{
    float largest = 0.0f;
    for (size_t i = from; i < std::min ({ to, a.size(), b.size() }); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float largest = 0.0f;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i]));
    return largest;
}

inline bool allFinite (const Stereo& s)
{
    for (const auto& channel : s)
        for (float x : channel)
            if (! std::isfinite (x))
                return false;
    return true;
}
} // namespace velmora::test
