/*
 * Turns the samples that update() put into fftData into smoothed dB levels, overwriting that
 * buffer with magnitudes on the way.
 */
#include "kit/SpectrumAnalyser.h"

#include <cmath>

namespace vantel
{
SpectrumAnalyser::SpectrumAnalyser()
{
    levels.fill (floorDb);
}

void SpectrumAnalyser::analyse()
{
    window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);

    for (int k = 0; k < numBins; ++k)
    {
        const auto a = fftData[(size_t) k] / referenceMagnitude;
        // The negated test also sends a NaN magnitude to the floor.
        const auto d = ! (a > 0.0f) ? floorDb : juce::jmax (20.0f * std::log10 (a), floorDb);
        auto& level = levels[(size_t) k];

        // Rises land at once; a fall from 0 dB towards -120 covers 0.18 of the way, reaching -21.6
        // after one frame.
        if (d > level)
            level = d;
        else
            level += releaseCoefficient * (d - level);
    }
}
} // namespace vantel
