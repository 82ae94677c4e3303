#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/FastMath.h"
#include "engine/Hermite.h"

namespace velmora
{
// Two-tap delay-line pitch shifter: taps half a grain apart whose delay grows
// by (1 - ratio) samples per sample, each weighted by a sin^2 window that is 0
// where the tap jumps back. Shifts down only (ratios 0.25 and 0.5).
struct GrainShifter
{
    static constexpr double pi = 3.141592653589793;

    std::vector<float> buffer;
    int size = 0;
    int mask = 0;
    std::uint32_t writeIndex = 0; // runs freely; size divides 2^32
    float grainLength = 0.0f;
    float ratio = 0.0f;
    double phase = 0.0;

    void prepare (double sampleRate)
    {
        grainLength = (float) std::round (0.05 * sampleRate);
        int v = (int) grainLength + 7;
        v |= v >> 1;
        v |= v >> 2;
        v |= v >> 4;
        v |= v >> 8;
        v |= v >> 16;
        size = v + 1;
        mask = size - 1;
        buffer.assign ((size_t) size, 0.0f);
        writeIndex = 0;
        phase = 0.0;
    }

    float processSample (float x) noexcept
    {
        buffer[writeIndex & (std::uint32_t) mask] = x;

        const auto tap = [this] (double offset, double& weight) noexcept
        {
            const double q = phase + offset;
            const double p = q - std::floor (q);
            const double w = fastmath::sinCycles (0.5 * p); // sin (pi p)
            weight = w * w;
            const double pos = (double) writeIndex - (double) ((float) p * grainLength + 2.0f);
            const double k = std::floor (pos);
            const float t = (float) (pos - k);
            const auto base = (std::uint32_t) (std::int64_t) k;
            const auto m = (std::uint32_t) mask;
            return hermite (buffer[(base - 1) & m], buffer[base & m], buffer[(base + 1) & m], buffer[(base + 2) & m], t);
        };

        double wA = 0.0, wB = 0.0;
        const float a = tap (0.0, wA);
        const float b = tap (0.5, wB);
        const float y = (a * (float) wA + 0.0f) + b * (float) wB;

        const double next = phase + (1.0 - (double) ratio) / (double) grainLength;
        phase = next - std::floor (next);
        ++writeIndex;
        return y;
    }

    void flush() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        writeIndex = 0;
        phase = 0.0;
    }
};
} // namespace velmora
