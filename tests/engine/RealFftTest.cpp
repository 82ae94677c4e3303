/*
 * Checks the engine's transforms against independent results: the real one against JUCE, both
 * forward and inverse, and the complex one against a directly summed DFT. Each size seeds its
 * generator with its own order, so a failure repeats with the same input. The first ASSERT that
 * fails ends its test, so later sizes do not run, and the message gives the order and the index
 * where it stopped.
 */
#include <gtest/gtest.h>

#include "engine/RealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <random>

// The half-size transform against JUCE's full real-only transforms.
TEST (RealFft, MatchesJuceRealOnlyTransformsWithinRounding)
{
    for (int order : { 2, 4, 11, 12 })
    {
        const int n = 1 << order;
        velmora::RealFft fast;
        fast.prepare (order);
        juce::dsp::FFT reference (order);

        std::mt19937 generator ((unsigned) order);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> signal ((size_t) n);
        for (auto& s : signal)
            s = uniform (generator);

        // JUCE works in place and returns interleaved real and imaginary parts, so the buffer
        // holds 2n floats with the signal in the first n.
        std::vector<float> expected (2 * (size_t) n, 0.0f);
        std::copy (signal.begin(), signal.end(), expected.begin());
        reference.performRealOnlyForwardTransform (expected.data());
        // A real signal of n samples has n / 2 + 1 distinct bins, both ends included: 9 for n =
        // 16.
        std::vector<float> re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1), back ((size_t) n);
        fast.forward (signal.data(), re.data(), im.data());

        // Each bin sums n samples, so the allowed rounding error grows with n: 8e-6 for 4 points,
        // about 0.004 for 2048.
        const float tolerance = 2.0e-6f * (float) n;
        for (int k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR (re[(size_t) k], expected[2 * (size_t) k], tolerance) << "order " << order << " at " << k;
            ASSERT_NEAR (im[(size_t) k], expected[2 * (size_t) k + 1], tolerance) << "order " << order << " at " << k;
        }

        // The vocoder transforms in place: the frame's buffer takes the bins.
        std::vector<float> shared (2 * (size_t) n, 0.0f);
        std::copy (signal.begin(), signal.end(), shared.begin());
        // The real parts overwrite the samples they are computed from, while the imaginary parts
        // start at n, clear of them. The comparison is exact, so in-place use must not change even
        // the rounding.
        fast.forward (shared.data(), shared.data(), shared.data() + n);
        for (int k = 0; k <= n / 2; ++k)
        {
            ASSERT_EQ (shared[(size_t) k], re[(size_t) k]) << "order " << order << " at " << k;
            ASSERT_EQ (shared[(size_t) (n + k)], im[(size_t) k]) << "order " << order << " at " << k;
        }

        // Inverse of the bins alone gives back the signal.
        fast.inverse (re.data(), im.data(), back.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i], signal[(size_t) i], 1.0e-5f) << "order " << order << " at " << i;

        // And agrees with JUCE's inverse of the mirrored spectrum.
        std::vector<float> mirrored (2 * (size_t) n, 0.0f);
        for (int k = 0; k <= n / 2; ++k)
        {
            mirrored[2 * (size_t) k] = re[(size_t) k];
            mirrored[2 * (size_t) k + 1] = im[(size_t) k];
            // The two end bins have no mirror partner. For n = 16, bin 3 also fills bin 13 with
            // its conjugate, but bin 8 would negate itself and bin 0 would write past the end of
            // the buffer.
            if (k > 0 && k < n / 2)
            {
                mirrored[2 * (size_t) (n - k)] = re[(size_t) k];
                mirrored[2 * (size_t) (n - k) + 1] = -im[(size_t) k];
            }
        }
        reference.performRealOnlyInverseTransform (mirrored.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i], mirrored[(size_t) i], 1.0e-5f) << "order " << order << " at " << i;
    }
}

// The complex transform against a direct DFT in double precision, for every
// order the passes can meet: even (radix-4 only) and odd (closing radix-2 pass).
TEST (ComplexFft, MatchesDirectDftForEveryOrder)
{
    // Order 0 is a single point, whose transform must equal its input.
    for (int order = 0; order <= 11; ++order)
    {
        const int n = 1 << order;
        velmora::ComplexFft fft;
        fft.prepare (order);

        std::mt19937 generator ((unsigned) order);
        std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
        std::vector<float> re ((size_t) n), im ((size_t) n), outRe ((size_t) n), outIm ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            re[(size_t) i] = uniform (generator);
            im[(size_t) i] = uniform (generator);
        }
        fft.perform (re.data(), im.data(), outRe.data(), outIm.data());

        const double tolerance = 1.0e-6 * n;
        for (int k = 0; k < n; ++k)
        {
            double sumRe = 0.0, sumIm = 0.0;
            for (int i = 0; i < n; ++i)
            {
                // Taking the product modulo n first keeps the angle within one turn, so large k *
                // i costs no precision. With n = 8, k = 3 and i = 5, 15 becomes 7, an angle of
                // -7/8 turn.
                const double angle = -6.283185307179586 * (double) ((long long) k * i % n) / n;
                sumRe += re[(size_t) i] * std::cos (angle) - im[(size_t) i] * std::sin (angle);
                sumIm += re[(size_t) i] * std::sin (angle) + im[(size_t) i] * std::cos (angle);
            }
            ASSERT_NEAR (outRe[(size_t) k], sumRe, tolerance) << "order " << order << " bin " << k;
            ASSERT_NEAR (outIm[(size_t) k], sumIm, tolerance) << "order " << order << " bin " << k;
        }
    }
}
