#include "engine/VocoderShifter.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float overlapGain = 0.33333334f; // Hann applied twice, overlapped 8 times, sums to 3
} // namespace

void VocoderShifter::prepare (double sampleRate)
{
    order = sampleRate > 50000.0 ? 12 : 11;
    fftSize = 1 << order;
    hopSize = fftSize >> 3;
    queueStart = fftSize - hopSize;
    numBins = (fftSize >> 1) | 1;
    fft.prepare (order);

    window.resize ((size_t) fftSize);
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = 0.5f - 0.5f * std::cos ((float) n * twoPi / (float) fftSize);

    const auto bins = (size_t) numBins;
    inputQueue.assign ((size_t) fftSize, 0.0f);
    outputBlock.assign ((size_t) fftSize, 0.0f);
    overlapBuffer.assign ((size_t) fftSize * 2, 0.0f);
    fftBuffer.assign ((size_t) fftSize * 2, 0.0f);
    for (auto* v : { &previousPhase, &synthesisPhase, &magnitude, &analysisPhase, &trueBin, &synthesisReal, &synthesisImag })
        v->assign (bins, 0.0f);
    peaks.assign (bins, 0);
    regionStart.assign (bins + 1, 0);
    queuePosition = queueStart;
}

void VocoderShifter::flush() noexcept
{
    for (auto* v : { &inputQueue, &outputBlock, &overlapBuffer, &previousPhase, &synthesisPhase })
        std::fill (v->begin(), v->end(), 0.0f);
    queuePosition = queueStart;
}

template <typename Math>
void VocoderShifter::processFrame() noexcept
{
    const int n = fftSize;
    const float omega = (float) hopSize * twoPi / (float) n;
    auto* data = fftBuffer.data();

    for (int k = 0; k < n; ++k)
        data[k] = inputQueue[(size_t) k] * window[(size_t) k];

    fft.forward (data);

    // Analysis: magnitude, phase and instantaneous frequency (in bins) of each bin.
    float largest = 0.0f;
    for (int k = 0; k < numBins; ++k)
    {
        const float re = data[2 * k], im = data[2 * k + 1];
        const float ph = Math::atan2 (im, re);
        float d = ph - previousPhase[(size_t) k];
        previousPhase[(size_t) k] = ph;
        d -= (float) k * omega;
        d -= twoPi * Math::round (d / twoPi);
        magnitude[(size_t) k] = std::sqrt (re * re + im * im);
        analysisPhase[(size_t) k] = ph;
        trueBin[(size_t) k] = d * 8.0f / twoPi + (float) k;
        largest = std::max (largest, magnitude[(size_t) k]);
    }

    int numPeaks = 0;
    if (numBins >= 3)
    {
        const float threshold = largest * 1.0e-6f;
        for (int i = 1; i <= numBins - 2; ++i)
        {
            const float m = magnitude[(size_t) i];
            if (m > threshold && m > magnitude[(size_t) i - 1] && m >= magnitude[(size_t) i + 1])
                peaks[(size_t) numPeaks++] = i;
        }
    }

    // Each region runs from the quietest bin between two peaks to the next such bin.
    regionStart[0] = 0;
    for (int j = 1; j < numPeaks; ++j)
    {
        int lowest = peaks[(size_t) j - 1];
        for (int k = lowest + 1; k < peaks[(size_t) j]; ++k)
            if (magnitude[(size_t) k] < magnitude[(size_t) lowest])
                lowest = k;
        regionStart[(size_t) j] = lowest;
    }
    regionStart[(size_t) numPeaks] = numBins;

    std::fill (synthesisReal.begin(), synthesisReal.end(), 0.0f);
    std::fill (synthesisImag.begin(), synthesisImag.end(), 0.0f);

    for (int j = 0; j < numPeaks; ++j)
    {
        const int p = peaks[(size_t) j];
        const float t = trueBin[(size_t) p] * ratio;
        const int q = (int) Math::round (t);
        const int begin = regionStart[(size_t) j], end = regionStart[(size_t) j + 1];
        if (q < 1 || q > numBins - 2 || begin >= end)
            continue;

        const float base = t * twoPi * 0.125f + synthesisPhase[(size_t) q];
        for (int k = begin; k < end; ++k)
        {
            const int target = k + q - p;
            if (target < 1 || target > numBins - 2)
                continue;
            const float phi = (base + analysisPhase[(size_t) k]) - analysisPhase[(size_t) p];
            synthesisReal[(size_t) target] += magnitude[(size_t) k] * std::cos (phi);
            synthesisImag[(size_t) target] += magnitude[(size_t) k] * std::sin (phi);
        }
    }

    // Bins that received nothing keep their last output phase.
    for (int i = 1; i <= numBins - 2; ++i)
    {
        const float re = synthesisReal[(size_t) i], im = synthesisImag[(size_t) i];
        if (re != 0.0f || im != 0.0f)
            synthesisPhase[(size_t) i] = Math::atan2 (im, re);
    }

    // DC and Nyquist stay zero: no target ever lands there.
    fft.inverse (synthesisReal.data(), synthesisImag.data(), data);

    for (int k = 0; k < n; ++k)
        overlapBuffer[(size_t) k] += (data[k] * window[(size_t) k]) * overlapGain;

    std::copy (overlapBuffer.begin(), overlapBuffer.begin() + hopSize, outputBlock.begin());
    std::copy (overlapBuffer.begin() + hopSize, overlapBuffer.begin() + hopSize + n, overlapBuffer.begin());
    std::fill (overlapBuffer.begin() + n, overlapBuffer.end(), 0.0f);
    std::copy (inputQueue.begin() + hopSize, inputQueue.end(), inputQueue.begin());
}
template void VocoderShifter::processFrame<FastPhaseMath>() noexcept;
template void VocoderShifter::processFrame<ExactPhaseMath>() noexcept;
} // namespace velmora
