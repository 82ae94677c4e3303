#pragma once

#include "engine/Lanes.h"
#include "engine/VectorClones.h"

#include <cmath>

#include "engine/MathConstants.h"
#include <vector>

namespace velmora
{
// Forward complex FFT of 2^order points on split real and imaginary arrays:
// a radix-4 Stockham transform (with one radix-2 pass for odd orders). The
// split layout and the autosorting passes keep every inner loop a plain walk
// over contiguous floats, which the compiler turns into SIMD; it never
// allocates or locks after prepare. The unscaled inverse is the forward
// transform with real and imaginary arrays swapped.
struct ComplexFft
{
    int order = 0;
    int size = 0;
    std::vector<float> twiddles; // per radix-4 pass of length n: w^p, w^2p, w^3p (re, im) for p < n/4
    std::vector<float> work;     // 2 * size: the passes' ping-pong buffer

    void prepare (int newOrder)
    {
        order = newOrder;
        size = 1 << order;
        twiddles.clear();
        for (int n = size; n >= 4; n >>= 2)
        {
            const int quarter = n / 4;
            for (int power = 1; power <= 3; ++power)
            {
                for (int p = 0; p < quarter; ++p)
                    twiddles.push_back ((float) std::cos (-twoPi<double> * power * p / n));
                for (int p = 0; p < quarter; ++p)
                    twiddles.push_back ((float) std::sin (-twoPi<double> * power * p / n));
            }
        }
        work.assign (2 * (size_t) size, 0.0f);
    }

    // out = DFT (in), unscaled. The input arrays are left untouched and must
    // not be the output arrays.
    void perform (const float* inRe, const float* inIm, float* outRe, float* outIm) noexcept
    {
        if (order == 0)
        {
            outRe[0] = inRe[0];
            outIm[0] = inIm[0];
            return;
        }

        const int passes = order / 2 + (order & 1);
        float* workRe = work.data();
        float* workIm = workRe + size;

        // The last pass must land in the output, so the first one starts on
        // whichever buffer makes the ping-pong end there.
        const float* srcRe = inRe;
        const float* srcIm = inIm;
        const float* w = twiddles.data();
        int stride = 1;
        int pass = 0;
        for (int n = size; n >= 4; n >>= 2, ++pass)
        {
            const bool toOutput = ((passes - 1 - pass) & 1) == 0;
            float* dstRe = toOutput ? outRe : workRe;
            float* dstIm = toOutput ? outIm : workIm;
            if (stride == 1)
                firstRadix4 (n, w, srcRe, srcIm, dstRe, dstIm);
            else
                radix4 (n, stride, w, srcRe, srcIm, dstRe, dstIm);
            w += 6 * (n / 4);
            stride *= 4;
            srcRe = dstRe;
            srcIm = dstIm;
        }
        if ((order & 1) != 0)
            radix2 (stride, srcRe, srcIm, outRe, outIm);
    }

private:
    // One decimation-in-frequency radix-4 pass over sub-transforms of length n
    // interleaved at the given stride; the outputs come out in sorted order.
    static void radix4 (int n, int stride, const float* w, const float* xr, const float* xi, float* yr, float* yi) noexcept
    {
        const int quarter = n / 4;
        const int s = stride;
        const int span = s * quarter;
        if (s < longRun)
        {
            shortRadix4 (quarter, s, w, xr, xi, yr, yi);
            return;
        }
        for (int p = 0; p < quarter; ++p)
        {
            const float twiddle[6] { w[p], w[quarter + p], w[2 * quarter + p], w[3 * quarter + p], w[4 * quarter + p], w[5 * quarter + p] };
            const int in = s * p, out = 4 * s * p;
            butterflies (s, twiddle, xr + in, xi + in, xr + in + span, xi + in + span, xr + in + 2 * span,
                         xi + in + 2 * span, xr + in + 3 * span, xi + in + 3 * span, yr + out, yi + out, yr + out + s,
                         yi + out + s, yr + out + 2 * s, yi + out + 2 * s, yr + out + 3 * s, yi + out + 3 * s);
        }
    }

    // Runs of butterflies sharing their twiddles shorter than this (the
    // passes with strides 4 and 16) go four to a vector in one loop: per run,
    // a call and its setup would cost more than the arithmetic. Measured
    // with the benchmark's FFT pair, longer runs are quicker in butterflies().
    static constexpr int longRun = 32;

    static void shortRadix4 (int quarter, int s, const float* w, const float* xr, const float* xi, float* yr, float* yi) noexcept
    {
        const int span = s * quarter;
        for (int p = 0; p < quarter; ++p)
        {
            Float4 twiddle[6];
            for (int t = 0; t < 6; ++t)
            {
                const float value = w[t * quarter + p];
                twiddle[t] = Float4 { value, value, value, value };
            }
            for (int q = s * p; q < s * p + s; q += 4)
            {
                Float4 outR[4], outI[4];
                butterfly (load4 (xr + q), load4 (xi + q), load4 (xr + q + span), load4 (xi + q + span), load4 (xr + q + 2 * span),
                           load4 (xi + q + 2 * span), load4 (xr + q + 3 * span), load4 (xi + q + 3 * span), twiddle, outR, outI);
                const int out = 3 * s * p + q;
                for (int r = 0; r < 4; ++r)
                {
                    store4 (yr + out + r * s, outR[r]);
                    store4 (yi + out + r * s, outI[r]);
                }
            }
        }
    }

    // One decimation-in-frequency radix-4 butterfly: inputs a, b, c, d and the
    // twiddles w1, w2, w3 (re, im) in; its four outputs in sorted order out.
    // For one float or, lane by lane, for a vector of them.
    template <typename Value>
    static void butterfly (Value ar, Value ai, Value br, Value bi, Value cr, Value ci, Value dr, Value di,
                           const Value (&w)[6], Value (&yr)[4], Value (&yi)[4]) noexcept
    {
        const Value apcR = ar + cr, apcI = ai + ci;
        const Value amcR = ar - cr, amcI = ai - ci;
        const Value bpdR = br + dr, bpdI = bi + di;
        const Value jbmdR = di - bi, jbmdI = br - dr; // i (b - d)

        yr[0] = apcR + bpdR;
        yi[0] = apcI + bpdI;

        const Value u1r = amcR - jbmdR, u1i = amcI - jbmdI;
        yr[1] = w[0] * u1r - w[1] * u1i;
        yi[1] = w[0] * u1i + w[1] * u1r;

        const Value u2r = apcR - bpdR, u2i = apcI - bpdI;
        yr[2] = w[2] * u2r - w[3] * u2i;
        yi[2] = w[2] * u2i + w[3] * u2r;

        const Value u3r = amcR + jbmdR, u3i = amcI + jbmdI;
        yr[3] = w[4] * u3r - w[5] * u3i;
        yi[3] = w[4] * u3i + w[5] * u3r;
    }

    // count butterflies sharing one set of twiddles, on contiguous runs.
    VELMORA_VECTOR_CLONES static void butterflies (int count, const float (&w)[6], const float* __restrict ar,
                                                   const float* __restrict ai, const float* __restrict br,
                                                   const float* __restrict bi, const float* __restrict cr,
                                                   const float* __restrict ci, const float* __restrict dr,
                                                   const float* __restrict di, float* __restrict y0r,
                                                   float* __restrict y0i, float* __restrict y1r, float* __restrict y1i,
                                                   float* __restrict y2r, float* __restrict y2i, float* __restrict y3r,
                                                   float* __restrict y3i) noexcept
    {
        const float twiddle[6] { w[0], w[1], w[2], w[3], w[4], w[5] }; // local: cannot alias the outputs
        for (int q = 0; q < count; ++q)
        {
            float yr[4], yi[4];
            butterfly (ar[q], ai[q], br[q], bi[q], cr[q], ci[q], dr[q], di[q], twiddle, yr, yi);
            y0r[q] = yr[0];
            y0i[q] = yi[0];
            y1r[q] = yr[1];
            y1i[q] = yi[1];
            y2r[q] = yr[2];
            y2i[q] = yi[2];
            y3r[q] = yr[3];
            y3i[q] = yi[3];
        }
    }

    // The stride-1 pass: the same butterflies walked along p, so the loop
    // stays long enough to vectorise.
    VELMORA_VECTOR_CLONES static void firstRadix4 (int n, const float* w, const float* __restrict xr,
                                                   const float* __restrict xi, float* __restrict yr,
                                                   float* __restrict yi) noexcept
    {
        const int quarter = n / 4;
        for (int p = 0; p < quarter; ++p)
        {
            const float twiddle[6] { w[p], w[quarter + p], w[2 * quarter + p], w[3 * quarter + p], w[4 * quarter + p], w[5 * quarter + p] };
            float outR[4], outI[4];
            butterfly (xr[p], xi[p], xr[p + quarter], xi[p + quarter], xr[p + 2 * quarter], xi[p + 2 * quarter],
                       xr[p + 3 * quarter], xi[p + 3 * quarter], twiddle, outR, outI);
            for (int r = 0; r < 4; ++r)
            {
                yr[4 * p + r] = outR[r];
                yi[4 * p + r] = outI[r];
            }
        }
    }

    // The closing radix-2 pass of odd orders: sub-transforms of length 2, no twiddles.
    VELMORA_VECTOR_CLONES static void radix2 (int stride, const float* __restrict xr, const float* __restrict xi,
                                              float* __restrict yr, float* __restrict yi) noexcept
    {
        for (int q = 0; q < stride; ++q)
        {
            const float ar = xr[q], ai = xi[q], br = xr[q + stride], bi = xi[q + stride];
            yr[q] = ar + br;
            yi[q] = ai + bi;
            yr[q + stride] = ar - br;
            yi[q + stride] = ai - bi;
        }
    }
};
} // namespace velmora
