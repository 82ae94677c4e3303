#include <gtest/gtest.h>

#include "engine/RealFft.h"

#include <random>

// The half-size transform against JUCE's full real-only transforms.
TEST (RealFft, MatchesJuceRealOnlyTransformsWithinRounding)
{
    for (int order : { 4, 11, 12 })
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

        std::vector<float> expected (2 * (size_t) n, 0.0f), actual (2 * (size_t) n, 0.0f);
        std::copy (signal.begin(), signal.end(), expected.begin());
        std::copy (signal.begin(), signal.end(), actual.begin());
        reference.performRealOnlyForwardTransform (expected.data());
        fast.forward (actual.data());

        const float tolerance = 2.0e-6f * (float) n;
        for (int i = 0; i < n + 2; ++i)
            ASSERT_NEAR (actual[(size_t) i], expected[(size_t) i], tolerance) << "order " << order << " at " << i;

        // Inverse of the bins alone gives back the signal.
        std::vector<float> re ((size_t) n / 2 + 1), im ((size_t) n / 2 + 1), back ((size_t) n);
        for (int k = 0; k <= n / 2; ++k)
        {
            re[(size_t) k] = expected[2 * (size_t) k];
            im[(size_t) k] = expected[2 * (size_t) k + 1];
        }
        fast.inverse (re.data(), im.data(), back.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (back[(size_t) i], signal[(size_t) i], 1.0e-5f) << "order " << order << " at " << i;

        // And agrees with JUCE's inverse of the mirrored spectrum.
        std::vector<float> mirrored (2 * (size_t) n, 0.0f);
        for (int k = 0; k <= n / 2; ++k)
        {
            mirrored[2 * (size_t) k] = re[(size_t) k];
            mirrored[2 * (size_t) k + 1] = im[(size_t) k];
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
