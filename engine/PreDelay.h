#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace velmora
{
// Stereo pre-delay: two circular buffers sharing one write position and one
// smoothed fractional read delay of up to 500 ms.
struct PreDelay
{
    std::array<std::vector<float>, 2> buffers;
    int length = 1;
    int write = 0;
    float smoothed = 0.0f;
    float smoothing = 0.0f;
    bool snap = true;
    float target = 0.0f;
    int readIndex = 0, nextIndex = 0; // set by step()
    float readFraction = 0.0f;

    void prepare (double sampleRate)
    {
        length = (int) std::ceil (0.51 * sampleRate);
        for (auto& b : buffers)
            b.assign ((size_t) length, 0.0f);
        write = readIndex = nextIndex = 0;
        smoothing = (float) std::exp (-1.0 / (0.05 * sampleRate));
        snap = true;
    }

    // Block start: the delay target in samples; the first block after prepare jumps to it.
    void setTarget (float preDelayMs, float sampleRate) noexcept
    {
        target = preDelayMs < 0.0f ? 0.0f : 0.001f * std::min (preDelayMs, 500.0f) * sampleRate;
        if (snap)
        {
            smoothed = target;
            snap = false;
        }
    }

    // Once per sample: the smoothed delay and the read position it gives,
    // shared by both channels.
    void step() noexcept
    {
        smoothed = target + (smoothed - target) * smoothing;
        double pos = (double) write - (double) smoothed;
        if (pos < 0.0)
            pos += length;
        int i = (int) pos;
        readFraction = (float) (pos - i);
        if (i >= length)
            i -= length;
        readIndex = i;
        nextIndex = i + 1 == length ? 0 : i + 1;
    }

    // Writes before reading, so a delay of 0 returns the input itself.
    float process (int channel, float x) noexcept
    {
        auto& b = buffers[(size_t) channel];
        b[(size_t) write] = x;
        return b[(size_t) readIndex] + readFraction * (b[(size_t) nextIndex] - b[(size_t) readIndex]);
    }

    void advance() noexcept
    {
        if (++write == length)
            write = 0;
    }

    void clear() noexcept
    {
        for (auto& b : buffers)
            std::fill (b.begin(), b.end(), 0.0f);
    }
};
} // namespace velmora
