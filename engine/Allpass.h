#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora
{
// Schroeder all-pass; the buffer size is the delay. The gain belongs to the
// stage of the chain, not to the object.
struct Allpass
{
    std::vector<float> buffer;
    int length = 1; // buffer.size(), kept at hand for the per-sample wrap
    int writeIndex = 0;

    void prepare (double sampleRate, float delayMs)
    {
        length = std::max (1, (int) std::round (sampleRate * (delayMs * 0.001)));
        buffer.assign ((size_t) length, 0.0f);
        writeIndex = 0;
    }

    // v = x + g d, y = d - g v
    float process (float x, float g) noexcept
    {
        const float d = buffer[(size_t) writeIndex];
        const float v = x + g * d;
        buffer[(size_t) writeIndex] = v;
        if (++writeIndex == length)
            writeIndex = 0;
        return d - g * v;
    }

    void reset() noexcept { std::fill (buffer.begin(), buffer.end(), 0.0f); }
};

// The diffuser stages: left and right delays in milliseconds and the stage gain.
struct DiffuserStage
{
    float leftMs, rightMs, gain;
};

inline constexpr DiffuserStage diffuserStages[4] {
    { 4.77f, 4.93f, 0.6f },
    { 3.59f, 3.71f, 0.6f },
    { 12.73f, 13.17f, 0.5f },
    { 9.31f, 8.97f, 0.5f },
};
} // namespace velmora
