#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace velmora
{
// Real transform of N samples through JUCE's complex FFT of N/2 points: even
// and odd samples travel as one complex signal and are separated afterwards.
// JUCE's own real-only transform runs a full N-point complex FFT, so this
// halves the cost of the vocoder's transforms; results agree within float
// rounding (checked against JUCE's real-only transform).
struct RealFft
{
    using Complex = std::complex<float>;

    std::unique_ptr<juce::dsp::FFT> half;
    int size = 0;
    std::vector<Complex> twiddles; // e^(-2 pi i k / N), k < N/2
    std::vector<Complex> scratch;  // N/2 values

    void prepare (int order)
    {
        size = 1 << order;
        const int m = size / 2;
        half = std::make_unique<juce::dsp::FFT> (order - 1);
        twiddles.resize ((size_t) m);
        for (int k = 0; k < m; ++k)
        {
            const double angle = -2.0 * juce::MathConstants<double>::pi * k / size;
            twiddles[(size_t) k] = { (float) std::cos (angle), (float) std::sin (angle) };
        }
        scratch.assign ((size_t) m, {});
    }

    // data: N real samples in, bins 0 ... N/2 out as interleaved (re, im).
    // Needs room for N + 2 floats.
    void forward (float* data) noexcept
    {
        const int m = size / 2;
        auto* z = reinterpret_cast<Complex*> (data);
        half->perform (z, scratch.data(), false);

        // X[k] = E[k] + W^k O[k], with E and O the spectra of the even and odd
        // samples; written out in real arithmetic, which the compiler keeps inline.
        for (int k = 0; k <= m; ++k)
        {
            const Complex zk = scratch[(size_t) (k % m)];
            const Complex zm = scratch[(size_t) ((m - k) % m)];
            const float evenRe = 0.5f * (zk.real() + zm.real()), evenIm = 0.5f * (zk.imag() - zm.imag());
            const float oddRe = 0.5f * (zk.imag() + zm.imag()), oddIm = -0.5f * (zk.real() - zm.real());
            const Complex w = k < m ? twiddles[(size_t) k] : Complex (-1.0f, 0.0f);
            z[k] = { evenRe + w.real() * oddRe - w.imag() * oddIm, evenIm + w.real() * oddIm + w.imag() * oddRe };
        }
    }

    // Bins 0 ... N/2 of a real signal's spectrum in; N samples out, scaled by
    // 1/N as JUCE's inverse transforms are.
    void inverse (const float* re, const float* im, float* out) noexcept
    {
        const int m = size / 2;
        for (int k = 0; k < m; ++k)
        {
            // E = (X[k] + conj X[m-k]) / 2, O = (X[k] - conj X[m-k]) conj(W^k) / 2, Z = E + i O
            const float evenRe = 0.5f * (re[k] + re[m - k]), evenIm = 0.5f * (im[k] - im[m - k]);
            const float diffRe = 0.5f * (re[k] - re[m - k]), diffIm = 0.5f * (im[k] + im[m - k]);
            const Complex w = twiddles[(size_t) k];
            const float oddRe = diffRe * w.real() + diffIm * w.imag();
            const float oddIm = diffIm * w.real() - diffRe * w.imag();
            scratch[(size_t) k] = { evenRe - oddIm, evenIm + oddRe };
        }
        half->perform (scratch.data(), reinterpret_cast<Complex*> (out), true);
    }
};
} // namespace velmora
