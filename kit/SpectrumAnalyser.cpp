#include "kit/SpectrumAnalyser.h"

#include <cmath>

namespace vantel
{
SpectrumAnalyser::SpectrumAnalyser()
{
    levels.fill (floorDb);
}

void SpectrumAnalyser::update (const SpectrumTap& tap)
{
    static_assert (SpectrumTap::length == 2 * fftSize, "the ring must hold twice the window so a block in flight misses it");

    // Acquire pairs with the audio thread's release add: every sample behind n is written.
    const auto n = tap.written.load (std::memory_order_acquire);
    const auto start = static_cast<std::uint32_t> (n) + static_cast<std::uint32_t> (fftSize);

    for (std::uint32_t i = 0; i < static_cast<std::uint32_t> (fftSize); ++i)
        fftData[i] = tap.samples[(start + i) & static_cast<std::uint32_t> (SpectrumTap::mask)];

    window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
    fft.performFrequencyOnlyForwardTransform (fftData.data(), true);

    for (int k = 0; k < numBins; ++k)
    {
        const auto a = fftData[(size_t) k] / referenceMagnitude;
        // The negated test also sends a NaN magnitude to the floor.
        const auto d = ! (a > 0.0f) ? floorDb : juce::jmax (20.0f * std::log10 (a), floorDb);
        auto& level = levels[(size_t) k];

        if (d > level)
            level = d;
        else
            level += releaseCoefficient * (d - level);
    }
}
} // namespace vantel
