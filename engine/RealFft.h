#pragma once

#include "engine/ComplexFft.h"

#include <cmath>

#include "engine/MathConstants.h"
#include <vector>

namespace velmora
{
// Real transform of N samples through a complex FFT of N/2 points: even and
// odd samples travel as one complex signal and are separated afterwards. The
// spectrum is split into real and imaginary arrays of N/2 + 1 bins. Results
// agree with JUCE's real-only transforms within float rounding (checked by
// the engine tests).
struct RealFft
{
    ComplexFft half;
    int size = 0;
    std::vector<float> twiddleRe, twiddleIm; // e^(-2 pi i k / N), k < N/2
    std::vector<float> packed;               // N floats: the half-size signal, real then imaginary
    std::vector<float> transformed;          // N floats: its transform, real then imaginary

    void prepare (int order)
    {
        size = 1 << order;
        const int m = size / 2;
        half.prepare (order - 1);
        twiddleRe.resize ((size_t) m);
        twiddleIm.resize ((size_t) m);
        for (int k = 0; k < m; ++k)
        {
            const double angle = -twoPi<double> * k / size;
            twiddleRe[(size_t) k] = (float) std::cos (angle);
            twiddleIm[(size_t) k] = (float) std::sin (angle);
        }
        packed.assign ((size_t) size, 0.0f);
        transformed.assign ((size_t) size, 0.0f);
    }

    // N real samples in; bins 0 ... N/2 out. The input is read completely
    // before any bin is written, so it may share memory with the outputs.
    void forward (const float* input, float* re, float* im) noexcept;

    // Bins 0 ... N/2 of a real signal's spectrum in; N samples out, scaled by
    // 1/N as JUCE's inverse transforms are. The output must not overlap the bins.
    void inverse (const float* re, const float* im, float* out) noexcept;
};
} // namespace velmora
