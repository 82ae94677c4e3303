#include "engine/RealFft.h"

#include "engine/VectorClones.h"

namespace velmora
{
namespace
{
// The passes around the half-size transform, built for AVX-512 and AVX2 as well; a
// function with load-time clones stays local to one file, so that the program
// has exactly one of it.

// Even samples to a, odd ones to b, and back.
VELMORA_VECTOR_CLONES void deinterleave (int m, const float* __restrict in, float* __restrict a, float* __restrict b) noexcept
{
    for (int n = 0; n < m; ++n)
    {
        a[n] = in[2 * n];
        b[n] = in[2 * n + 1];
    }
}

VELMORA_VECTOR_CLONES void interleave (int m, const float* __restrict a, const float* __restrict b, float* __restrict out) noexcept
{
    for (int n = 0; n < m; ++n)
    {
        out[2 * n] = a[n];
        out[2 * n + 1] = b[n];
    }
}

// Bins 1 ... m-1 from the half-size transform f:
// X[k] = E[k] + W^k O[k], with E and O the spectra of the even and odd samples.
VELMORA_VECTOR_CLONES void separate (int m, const float* __restrict fr, const float* __restrict fi, const float* __restrict wr,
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
VELMORA_VECTOR_CLONES void combine (int m, float scale, const float* __restrict re, const float* __restrict im,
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
} // namespace

void RealFft::forward (const float* input, float* re, float* im) noexcept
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

void RealFft::inverse (const float* re, const float* im, float* out) noexcept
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
} // namespace velmora
