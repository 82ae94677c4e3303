#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/OnePole.h"

namespace velmora
{
// Stereo pre-delay: two circular buffers sharing one write position and one
// smoothed fractional read delay, up to the longest one prepared for.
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
    float rate = 48000.0f;

    static constexpr double glideSeconds = 0.05;
    // Room beyond the longest delay.
    static constexpr double marginSeconds = 0.01;

    void prepare (double sampleRate, float longestMs)
    {
        rate = (float) sampleRate;
        length = (int) std::ceil ((0.001 * (double) longestMs + marginSeconds) * sampleRate);
        for (auto& b : buffers)
            b.assign ((size_t) length, 0.0f);
        write = readIndex = nextIndex = 0;
        smoothing = onePoleCoefficient (glideSeconds, sampleRate);
        snap = true;
    }

    // Block start: the delay, at most the longest one prepared for; the first
    // block after prepare jumps to it.
    void setTarget (float preDelayMs) noexcept
    {
        target = 0.001f * preDelayMs * rate;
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

    void reset() noexcept
    {
        for (auto& b : buffers)
            std::fill (b.begin(), b.end(), 0.0f);
    }
};
} // namespace velmora
