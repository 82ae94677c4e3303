/*
 * Shifts pitch one sample at a time: processSample queues input and hands out finished output, and
 * every hop samples frame() analyses the last n samples, moves the spectral peaks by ratio and
 * overlap-adds the result. prepare must run first; it sizes and clears the buffers but leaves
 * ratio to the caller, and at its initial 0 every region is dropped, giving silence. The phases
 * and the overlap carry over between frames, so samples must arrive in order.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora::test
{
// The vocoder pitch shifter written the straightforward way: JUCE's full
// real-only transforms on an interleaved 2N buffer with the negative
// frequencies mirrored, libm's atan2, round, cos and sin, one bin at a time.
// The product's shifter is checked against it.
struct ReferenceVocoder
{
    static constexpr float twoPi = 6.2831855f;

    std::unique_ptr<juce::dsp::FFT> fft;
    int n = 0, hop = 0, queueStart = 0, numBins = 0, position = 0;
    float ratio = 0.0f;
    std::vector<float> window, queue, output, overlap, buffer;
    std::vector<float> previousPhase, synthesisPhase, magnitude, phase, trueBin, re, im;

    void prepare (double sampleRate)
    {
        const int order = sampleRate > 50000.0 ? 12 : 11;
        fft = std::make_unique<juce::dsp::FFT> (order);
        n = 1 << order;
        // Eight frames overlap at each sample. The factors 8 and 0.125 in the phase arithmetic and
        // the final 1/3 gain all depend on this ratio.
        hop = n >> 3;
        queueStart = n - hop;
        // n / 2 is even, so setting the low bit adds one: 1024 becomes 1025 bins.
        numBins = (n >> 1) | 1;
        window.resize ((size_t) n);
        for (int k = 0; k < n; ++k)
            window[(size_t) k] = 0.5f - 0.5f * std::cos ((float) k * twoPi / (float) n);
        queue.assign ((size_t) n, 0.0f);
        output.assign ((size_t) n, 0.0f);
        overlap.assign (2 * (size_t) n, 0.0f);
        buffer.assign (2 * (size_t) n, 0.0f);
        for (auto* v : { &previousPhase, &synthesisPhase, &magnitude, &phase, &trueBin, &re, &im })
            v->assign ((size_t) numBins, 0.0f);
        position = queueStart;
    }

    float processSample (float x)
    {
        queue[(size_t) position] = x;
        // Read before frame() refills output, so this comes from the previous frame. Input takes
        // eight hops to reach the front of the queue and be played, a delay of n samples.
        const float y = output[(size_t) (position - queueStart)];
        if (++position == n)
        {
            position = queueStart;
            frame();
        }
        return y;
    }

    // Peaks, their regions, and where each bin goes with which phase (target
    // -1: dropped), one peak and one region at a time. Regions come in bin
    // order, so accumulating by bin adds in the same order as by region.
    struct RegionMap
    {
        std::vector<int> target;
        std::vector<float> phase;
    };

    static RegionMap mapRegions (const std::vector<float>& magnitude, const std::vector<float>& phase,
                                 const std::vector<float>& trueBin, const std::vector<float>& synthesisPhase, float ratio)
    {
        const int numBins = (int) magnitude.size();
        RegionMap map { std::vector<int> ((size_t) numBins, -1), std::vector<float> ((size_t) numBins, 0.0f) };
        const float largest = *std::max_element (magnitude.begin(), magnitude.end());

        std::vector<int> peaks;
        for (int i = 1; i <= numBins - 2; ++i)
        {
            const float m = magnitude[(size_t) i];
            // Silence yields no peaks, since nothing exceeds a largest magnitude of 0. The strict
            // test on the left and the loose one on the right give a plateau one peak: in 1, 3, 3,
            // 1 only the first 3 counts.
            if (m > largest * 1.0e-6f && m > magnitude[(size_t) i - 1] && m >= magnitude[(size_t) i + 1])
                peaks.push_back (i);
        }
        // Region j covers starts[j] up to but not including starts[j + 1]. The first begins at bin
        // 0, the last ends at numBins, and the others split at the lowest bin between two peaks,
        // which goes to the upper region. Magnitudes 1, 5, 2, 1, 4, 0 give bins 0 to 2 and 3 to 5.
        std::vector<int> starts (peaks.size() + 1, 0);
        for (size_t j = 1; j < peaks.size(); ++j)
        {
            int lowest = peaks[j - 1];
            for (int k = peaks[j - 1]; k < peaks[j]; ++k)
                if (magnitude[(size_t) k] < magnitude[(size_t) lowest])
                    lowest = k;
            starts[j] = lowest;
        }
        starts[peaks.size()] = numBins;

        for (size_t j = 0; j < peaks.size(); ++j)
        {
            const int p = peaks[j];
            // The shift is a whole number of bins, but the phase uses the fractional t. A peak at
            // bin 20 with trueBin 20.3 and ratio 1.5 gives t = 30.45 and q = 30, so its whole
            // region moves up by 10.
            const float t = trueBin[(size_t) p] * ratio;
            const int q = (int) std::round (t);
            if (q < 1 || q > numBins - 2 || starts[j] >= starts[j + 1])
                continue;
            // A frequency of t bins turns t / 8 times per hop, continuing from the phase last
            // synthesised at q. The other bins keep their phase offset from the peak, which
            // preserves the peak's shape.
            const float base = t * twoPi * 0.125f + synthesisPhase[(size_t) q];
            for (int k = starts[j]; k < starts[j + 1]; ++k)
            {
                const int target = k + q - p;
                if (target < 1 || target > numBins - 2)
                    continue;
                map.target[(size_t) k] = target;
                map.phase[(size_t) k] = (base + phase[(size_t) k]) - phase[(size_t) p];
            }
        }
        return map;
    }

    void frame()
    {
        const float omega = (float) hop * twoPi / (float) n;
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int k = 0; k < n; ++k)
            buffer[(size_t) k] = queue[(size_t) k] * window[(size_t) k];
        fft->performRealOnlyForwardTransform (buffer.data());

        for (int k = 0; k < numBins; ++k)
        {
            const float r = buffer[2 * (size_t) k], i = buffer[2 * (size_t) k + 1];
            const float ph = std::atan2 (i, r);
            // previousPhase must be read here before the next line replaces it with this frame's
            // phase.
            float d = ph - previousPhase[(size_t) k];
            previousPhase[(size_t) k] = ph;
            d -= (float) k * omega;
            // Wraps the deviation from the bin's expected advance to within half a turn, so
            // trueBin strays at most about 4 bins from k. A quarter turn left over means 2 bins.
            d -= twoPi * std::round (d / twoPi);
            magnitude[(size_t) k] = std::sqrt (r * r + i * i);
            phase[(size_t) k] = ph;
            trueBin[(size_t) k] = d * 8.0f / twoPi + (float) k;
        }

        // synthesisPhase still holds the previous frame's values here; it is updated only after
        // the bins have been summed.
        const auto map = mapRegions (magnitude, phase, trueBin, synthesisPhase, ratio);
        std::fill (re.begin(), re.end(), 0.0f);
        std::fill (im.begin(), im.end(), 0.0f);
        for (int k = 0; k < numBins; ++k)
        {
            const int target = map.target[(size_t) k];
            if (target < 0)
                continue;
            // Regions can land on the same target, for instance when ratio is below 1, so
            // contributions add up.
            re[(size_t) target] += magnitude[(size_t) k] * std::cos (map.phase[(size_t) k]);
            im[(size_t) target] += magnitude[(size_t) k] * std::sin (map.phase[(size_t) k]);
        }

        std::fill (buffer.begin(), buffer.end(), 0.0f);
        for (int i = 1; i <= numBins - 2; ++i)
        {
            // A bin that received nothing keeps its old phase; atan2 of two zeros would reset it
            // to 0.
            if (re[(size_t) i] != 0.0f || im[(size_t) i] != 0.0f)
                synthesisPhase[(size_t) i] = std::atan2 (im[(size_t) i], re[(size_t) i]);
            buffer[2 * (size_t) i] = re[(size_t) i];
            buffer[2 * (size_t) i + 1] = im[(size_t) i];
            buffer[2 * (size_t) (n - i)] = re[(size_t) i];
            buffer[2 * (size_t) (n - i) + 1] = -im[(size_t) i];
        }
        fft->performRealOnlyInverseTransform (buffer.data());

        // The window is applied a second time. Squared Hann windows at a hop of n / 8 sum to 3,
        // which the factor 1/3 cancels.
        for (int k = 0; k < n; ++k)
            overlap[(size_t) k] += (buffer[(size_t) k] * window[(size_t) k]) * 0.33333334f;
        // No later frame adds to the first hop of overlap, so it is ready to play. It must be
        // copied out before the shift overwrites it; the shift then brings zeros in behind for the
        // next frame.
        std::copy (overlap.begin(), overlap.begin() + hop, output.begin());
        std::copy (overlap.begin() + hop, overlap.begin() + hop + n, overlap.begin());
        std::fill (overlap.begin() + n, overlap.end(), 0.0f);
        std::copy (queue.begin() + hop, queue.end(), queue.begin());
    }
};
} // namespace velmora::test
