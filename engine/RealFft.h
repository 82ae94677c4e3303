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
    void forward (const float* input, float* re, float* im) noexcept
    {
        const int m = size / 2;
        float* zr = packed.data();
        float* zi = zr + m;
        deinterleave (m, input, zr, zi);

        float* fr = transformed.data();
        float* fi = fr + m;
        half.perform (zr, zi, fr, fi);

        separate (m, fr, fi, twiddleRe.data(), twiddleIm.data(), re, im);
        const float dc = fr[0], dcOdd = fi[0];
        re[0] = dc + dcOdd;
        im[0] = 0.0f;
        re[m] = dc - dcOdd;
        im[m] = 0.0f;
    }

    // Bins 0 ... N/2 of a real signal's spectrum in; N samples out, scaled by
    // 1/N as JUCE's inverse transforms are. The output must not overlap the bins.
    void inverse (const float* re, const float* im, float* out) noexcept
    {
        const int m = size / 2;
        float* zr = packed.data();
        float* zi = zr + m;
        combine (m, 1.0f / (float) size, re, im, twiddleRe.data(), twiddleIm.data(), zr, zi);

        // The inverse transform is the forward one with real and imaginary parts swapped.
        float* fr = transformed.data();
        float* fi = fr + m;
        half.perform (zi, zr, fi, fr);

        interleave (m, fr, fi, out);
    }

private:
    // Even samples to a, odd ones to b, and back.
    VELMORA_VECTOR_CLONES static void deinterleave (int m, const float* __restrict in, float* __restrict a, float* __restrict b) noexcept
    {
        for (int n = 0; n < m; ++n)
        {
            a[n] = in[2 * n];
            b[n] = in[2 * n + 1];
        }
    }

    VELMORA_VECTOR_CLONES static void interleave (int m, const float* __restrict a, const float* __restrict b, float* __restrict out) noexcept
    {
        for (int n = 0; n < m; ++n)
        {
            out[2 * n] = a[n];
            out[2 * n + 1] = b[n];
        }
    }

    // Bins 1 ... m-1 from the half-size transform f:
    // X[k] = E[k] + W^k O[k], with E and O the spectra of the even and odd samples.
    VELMORA_VECTOR_CLONES static void separate (int m, const float* __restrict fr, const float* __restrict fi, const float* __restrict wr,
                                                const float* __restrict wi, float* __restrict re, float* __restrict im) noexcept
    {
        for (int k = 1; k < m; ++k)
        {
            const float evenRe = 0.5f * (fr[k] + fr[m - k]), evenIm = 0.5f * (fi[k] - fi[m - k]);
            const float oddRe = 0.5f * (fi[k] + fi[m - k]), oddIm = -0.5f * (fr[k] - fr[m - k]);
            re[k] = evenRe + wr[k] * oddRe - wi[k] * oddIm;
            im[k] = evenIm + wr[k] * oddIm + wi[k] * oddRe;
        }
    }

    // The half-size signal z whose transform holds bins 0 ... m:
    // E = (X[k] + conj X[m-k]) / 2, O = (X[k] - conj X[m-k]) conj(W^k) / 2, Z = E + i O.
    // The 1/m of the inverse is folded into the halves as scale = 1/N (exact: powers of two).
    VELMORA_VECTOR_CLONES static void combine (int m, float scale, const float* __restrict re, const float* __restrict im,
                         const float* __restrict wr, const float* __restrict wi, float* __restrict zr,
                         float* __restrict zi) noexcept
    {
        for (int k = 0; k < m; ++k)
        {
            const float evenRe = scale * (re[k] + re[m - k]), evenIm = scale * (im[k] - im[m - k]);
            const float diffRe = scale * (re[k] - re[m - k]), diffIm = scale * (im[k] + im[m - k]);
            const float oddRe = diffRe * wr[k] + diffIm * wi[k];
            const float oddIm = diffIm * wr[k] - diffRe * wi[k];
            zr[k] = evenRe - oddIm;
            zi[k] = evenIm + oddRe;
        }
    }
};
} // namespace velmora
