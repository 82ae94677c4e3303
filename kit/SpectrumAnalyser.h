#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>

namespace vantel
{
// Message-thread side of a spectrum tap: pulls the newest 4096 samples,
// windows and transforms them, and keeps a smoothed level in dB per bin.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numBins = fftSize / 2 + 1;
    static constexpr float floorDb = -120.0f;
    // Magnitude of a full-scale sine centred on a bin after the Hann window's gain of 0.5.
    static constexpr float referenceMagnitude = 1024.0f;
    // Share of the remaining distance a falling level covers per display frame.
    static constexpr float releaseCoefficient = 0.18f;

    SpectrumAnalyser();

    // Refreshes the levels from the newest fftSize samples of a lock-free ring:
    // any tap with `load (slot)`, a power-of-two `length` and `mask`, and a
    // `written` counter the writer advances with release ordering.
    template <typename Tap>
    void update (const Tap& tap)
    {
        static_assert (Tap::length == 2 * fftSize, "the ring must hold twice the window so a block in flight misses it");

        // Acquire pairs with the writer's release add: every sample behind n is written.
        const auto n = static_cast<std::uint32_t> (tap.written.load (std::memory_order_acquire));
        const auto start = n + static_cast<std::uint32_t> (fftSize);
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t> (fftSize); ++i)
            fftData[i] = tap.load ((start + i) & static_cast<std::uint32_t> (Tap::mask));
        analyse();
    }

    const std::array<float, numBins>& getLevels() const noexcept { return levels; }

private:
    void analyse();

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, false };
    std::array<float, 2 * fftSize> fftData {};
    std::array<float, numBins> levels;

    JUCE_DECLARE_NON_COPYABLE (SpectrumAnalyser)
};
} // namespace vantel
