#include "engine/VocoderShifter.h"

#include "engine/FastMath.h"
#include "engine/Lanes.h"
#include "engine/Magnitude.h"
#include "engine/MathConstants.h"
#include "engine/VectorClones.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <limits>

namespace velmora
{
namespace
{
constexpr float overlapGain = 0.33333334f; // Hann applied twice, overlapped 8 times, sums to 3

// The per-bin passes below take restrict pointers and run branch-free, so the
// compiler can put them on SIMD lanes.

// Magnitude, phase and instantaneous frequency (in bins) of bins [0, count).
VELMORA_VECTOR_CLONES void analyse (int count, float omega, const float* __restrict re, const float* __restrict im,
                                    float* __restrict previousPhase, float* __restrict magnitude,
                                    float* __restrict phase, float* __restrict trueBin) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        const float ph = fastmath::atan2 (im[k], re[k]);
        float d = ph - previousPhase[k];
        previousPhase[k] = ph;
        d -= (float) k * omega;
        d -= twoPi<float> * fastmath::roundHalfAway (d / twoPi<float>);
        magnitude[k] = std::sqrt (re[k] * re[k] + im[k] * im[k]);
        phase[k] = ph;
        trueBin[k] = d * (float) VocoderShifter::overlapFactor / twoPi<float> + (float) k;
    }
}

// What each bin i, 1 <= i <= last, is, as bits of kind[i]: a peak (above
// the threshold, above its lower neighbour and not below its upper one) or
// the bottom of a valley (not above its lower neighbour, below its upper one).
constexpr int peakBin = 1, valleyBin = 2;

VELMORA_VECTOR_CLONES void classifyBins (int last, float threshold, const float* __restrict magnitude, int* __restrict kind) noexcept
{
    for (int i = 1; i <= last; ++i)
    {
        const float m = magnitude[i], below = magnitude[i - 1], above = magnitude[i + 1];
        const int peak = (m > below) & (m >= above) & (m > threshold);
        const int valley = (m <= below) & (m < above);
        kind[i] = peak * peakBin + valley * valleyBin;
    }
}

// Where each region's peak lands (shift, in bins), the phase it starts from
// there (base), the peak's own phase and the highest valid bin the region
// reaches (0 when dropped). A dropped peak (shifted onto 0, N/2 or beyond, or
// with an empty region) gets a shift that sends its whole region out of range.
VELMORA_VECTOR_CLONES void placeRegions (int count, float ratio, int lastValid, const int* __restrict peaks,
                                         const int* __restrict starts, const float* __restrict trueBin,
                                         const float* __restrict synthesisPhase, const float* __restrict phase,
                                         float* __restrict base, float* __restrict peakPhase, int* __restrict shift,
                                         int* __restrict reach) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const int p = peaks[j];
        const float t = trueBin[p] * ratio;
        const int q = (int) fastmath::roundHalfAway (t);
        const bool kept = q >= 1 && q <= lastValid && starts[j] < starts[j + 1];
        base[j] = t * twoPi<float> * 0.125f + synthesisPhase[kept ? q : 1];
        peakPhase[j] = phase[p];
        shift[j] = kept ? q - p : -2 * (lastValid + 2);
        reach[j] = kept ? std::min (starts[j + 1] - 1 + q - p, lastValid) : 0;
    }
}

// Bit b of peakWords[w] (valleyWords[w]) is set when bin 32 w + b is a peak
// (a valley bottom).
VELMORA_VECTOR_CLONES void packKinds (int numWords, const int* __restrict kinds, std::uint32_t* __restrict peakWords,
                                      std::uint32_t* __restrict valleyWords) noexcept
{
    for (int w = 0; w < numWords; ++w)
    {
        std::uint32_t peakBits = 0, valleyBits = 0;
        for (int b = 0; b < 32; ++b)
        {
            const auto kind = (std::uint32_t) kinds[32 * w + b];
            peakBits |= (kind & (std::uint32_t) peakBin) << b;
            valleyBits |= ((kind >> 1) & 1u) << b;
        }
        peakWords[w] = peakBits;
        valleyWords[w] = valleyBits;
    }
}

// The peaks and the valley bottoms in order, and per peak how many valley
// bottoms lie below it (counted from the bit masks); returns the number of
// peaks. Only the bins that are one or the other are visited, lowest first.
VELMORA_VECTOR_CLONES int listPeaksAndValleys (int numWords, const std::uint32_t* __restrict peakWords, const std::uint32_t* __restrict valleyWords,
                         int* __restrict peaks, int* __restrict valleysBefore, int* __restrict valleys) noexcept
{
    int numPeaks = 0, numValleys = 0;
    for (int w = 0; w < numWords; ++w)
    {
        const std::uint32_t valleyBits = valleyWords[w];
        for (std::uint32_t bits = peakWords[w]; bits != 0; bits &= bits - 1)
        {
            const int b = __builtin_ctz (bits);
            peaks[numPeaks] = 32 * w + b;
            valleysBefore[numPeaks] = numValleys + __builtin_popcount (valleyBits & ((1u << b) - 1u));
            ++numPeaks;
        }
        for (std::uint32_t bits = valleyBits; bits != 0; bits &= bits - 1)
            valleys[numValleys++] = 32 * w + __builtin_ctz (bits);
    }
    return numPeaks;
}

// The analysis window: out = x w.
VELMORA_VECTOR_CLONES void applyWindow (int count, const float* __restrict x, const float* __restrict w, float* __restrict out) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = x[k] * w[k];
}

// The synthesis window and overlap-add: sum += (y w) / 3.
VELMORA_VECTOR_CLONES void overlapAdd (int count, const float* __restrict y, const float* __restrict w, float* __restrict sum) noexcept
{
    for (int k = 0; k < count; ++k)
        sum[k] += (y[k] * w[k]) * overlapGain;
}

// magnitude x (cos, sin) of each bin's locked phase.
VELMORA_VECTOR_CLONES void rotate (int count, const float* __restrict magnitude, const float* __restrict lockedPhase,
                                   float* __restrict shiftedReal, float* __restrict shiftedImag) noexcept
{
    for (int k = 0; k < count; ++k)
    {
        float c, s;
        fastmath::sincos (lockedPhase[k], s, c);
        shiftedReal[k] = magnitude[k] * c;
        shiftedImag[k] = magnitude[k] * s;
    }
}

// New phases of the output bins [first, last) that received something.
VELMORA_VECTOR_CLONES void updatePhases (int first, int last, const float* __restrict re,
                                         const float* __restrict im, float* __restrict phase) noexcept
{
    for (int i = first; i < last; ++i)
    {
        const float updated = fastmath::atan2 (im[i], re[i]);
        phase[i] = (re[i] != 0.0f || im[i] != 0.0f) ? updated : phase[i];
    }
}
} // namespace

void VocoderShifter::prepare (double sampleRate)
{
    order = sampleRate > 50000.0 ? 12 : 11;
    fftSize = 1 << order;
    hopSize = fftSize / overlapFactor;
    queueStart = fftSize - hopSize;
    numBins = (fftSize >> 1) | 1;
    fft.prepare (order);

    window.resize ((size_t) fftSize);
    for (int n = 0; n < fftSize; ++n)
        window[(size_t) n] = 0.5f - 0.5f * std::cos ((float) n * twoPi<float> / (float) fftSize);

    const auto bins = (size_t) numBins;
    windowStart = overlapFactor * hopSize;
    inputQueue.assign ((size_t) (windowStart + fftSize), 0.0f);
    outputBlock.assign ((size_t) fftSize, 0.0f);
    overlapBuffer.assign ((size_t) fftSize * 2, 0.0f);
    fftBuffer.assign ((size_t) fftSize * 2, 0.0f);
    for (auto* v : { &previousPhase, &synthesisPhase, &magnitude, &trueBin, &synthesisReal, &synthesisImag, &shiftedReal, &shiftedImag })
        v->assign (bins, 0.0f);
    // The phase-locking strides may run up to lockRun - 1 bins past the last one.
    analysisPhase.assign (bins + lockRun, 0.0f);
    lockedPhase.assign (bins + lockRun, 0.0f);
    peaks.assign (bins, 0);
    valleyBottoms.assign (bins, 0);
    binTarget.assign (bins + lockRun, -1);
    // Whole words of 32 bins; the bins classifyBins never marks (0 and the
    // top ones) stay 0.
    const size_t words = (bins + 31) / 32;
    binKind.assign (words * 32, 0);
    peakWords.assign (words, 0);
    valleyWords.assign (words, 0);
    valleysBeforePeak.assign (bins, 0);
    regionBase.assign (bins, 0.0f);
    regionPeakPhase.assign (bins, 0.0f);
    regionShift.assign (bins, 0);
    regionReach.assign (bins, 0);
    regionStart.assign (bins + 1, 0);
    pendingFrames = 0;
    framesSinceSound = overlapFactor;
    queuePosition = queueStart;
}

void VocoderShifter::reset() noexcept
{
    for (auto* v : { &inputQueue, &outputBlock, &overlapBuffer, &previousPhase, &synthesisPhase })
        std::fill (v->begin(), v->end(), 0.0f);
    pendingFrames = 0; // the accumulator is silent
    framesSinceSound = overlapFactor;
    queuePosition = queueStart;
}

void VocoderShifter::processFrame() noexcept
{
    const float* frame = inputQueue.data() + windowStart;
    if (outputWanted)
    {
        runFrame (frame);
    }
    else
    {
        pendingFrames = std::min (pendingFrames + 1, overlapFactor);
        const bool silent = velmora::largestMagnitude (frame, fftSize) < silentMagnitude;
        framesSinceSound = silent ? std::min (framesSinceSound + 1, overlapFactor) : 0;
    }
    shiftInput();
}

void VocoderShifter::runFrame (const float* frame) noexcept
{
    const int n = fftSize;
    const float omega = (float) hopSize * twoPi<float> / (float) n;
    auto* data = fftBuffer.data();

    // A window with nothing above -120 dBFS in it has no phases worth keeping:
    // the shifter starts afresh, as after a reset, and adds nothing. What it
    // plays then depends on what it hears, not on the noise floor of a long
    // silence, so the engine sounds the same after sleeping through one.
    if (velmora::largestMagnitude (frame, n) < silentMagnitude)
    {
        forgetPhases();
        shiftOverlap();
        return;
    }

    applyWindow (n, frame, window.data(), data);

    // The spectrum replaces the frame: real parts from fftBuffer[0], imaginary from fftBuffer[N].
    const float* binRe = data;
    const float* binIm = data + n;
    fft.forward (data, data, data + n);

    analyse (numBins, omega, binRe, binIm, previousPhase.data(), magnitude.data(), analysisPhase.data(), trueBin.data());
    mapRegions();

    rotate (numBins, magnitude.data(), lockedPhase.data(), shiftedReal.data(), shiftedImag.data());

    // Regions are shifted whole; where shifted regions overlap, their contributions add.
    std::fill (synthesisReal.begin(), synthesisReal.end(), 0.0f);
    std::fill (synthesisImag.begin(), synthesisImag.end(), 0.0f);
    for (int k = 0; k < numBins; ++k)
    {
        const int target = binTarget[(size_t) k];
        if (target < 0)
            continue;
        synthesisReal[(size_t) target] += shiftedReal[(size_t) k];
        synthesisImag[(size_t) target] += shiftedImag[(size_t) k];
    }

    // Bins that received nothing keep their last output phase; above the
    // highest target none received anything.
    updatePhases (1, highestTarget + 1, synthesisReal.data(), synthesisImag.data(), synthesisPhase.data());

    synthesise (synthesisReal.data(), synthesisImag.data());
    shiftOverlap();
}

// Inverse transform and overlap-add of one frame's shifted spectrum (bins
// [0, numBins)). DC and Nyquist stay zero: no target ever lands there.
void VocoderShifter::synthesise (const float* re, const float* im) noexcept
{
    fft.inverse (re, im, fftBuffer.data());
    overlapAdd (fftSize, fftBuffer.data(), window.data(), overlapBuffer.data());
}

void VocoderShifter::setOutputWanted (bool wanted) noexcept
{
    if (wanted && ! outputWanted)
        resynthesise();
    outputWanted = wanted;
}

// The last overlapFactor frames in order, oldest first, from a silent
// accumulator and forgotten phases: a frame adds to the accumulator's next
// overlapFactor hops only, so nothing older can reach the output. The frame of
// age a (0: the newest) starts (a + 1) hops before the window being filled.
void VocoderShifter::resynthesise() noexcept
{
    if (pendingFrames == 0)
        return; // no frame went unheard: the output is current
    forgetPhases();
    std::fill (overlapBuffer.begin(), overlapBuffer.end(), 0.0f);
    for (int age = overlapFactor - 1; age >= 0; --age)
        runFrame (inputQueue.data() + windowStart - (age + 1) * hopSize);
    pendingFrames = 0;
    framesSinceSound = overlapFactor;
}

float VocoderShifter::largestMagnitude() const noexcept
{
    if (! outputWanted && framesSinceSound < overlapFactor)
        return 1.0f;
    float largest = velmora::largestMagnitude (inputQueue.data() + windowStart, fftSize);
    // After overlapFactor unheard frames the accumulator starts from silence.
    if (outputWanted || pendingFrames < overlapFactor)
        largest = std::max ({ largest, velmora::largestMagnitude (outputBlock), velmora::largestMagnitude (overlapBuffer) });
    return largest;
}

void VocoderShifter::forgetPhases() noexcept
{
    std::fill (previousPhase.begin(), previousPhase.end(), 0.0f);
    std::fill (synthesisPhase.begin(), synthesisPhase.end(), 0.0f);
}

// The finished hop goes out and the accumulator moves on by a hop.
void VocoderShifter::shiftOverlap() noexcept
{
    const int n = fftSize;
    std::copy (overlapBuffer.begin(), overlapBuffer.begin() + hopSize, outputBlock.begin());
    std::copy (overlapBuffer.begin() + hopSize, overlapBuffer.begin() + hopSize + n, overlapBuffer.begin());
    std::fill (overlapBuffer.begin() + n, overlapBuffer.end(), 0.0f);
}

void VocoderShifter::shiftInput() noexcept
{
    std::copy (inputQueue.begin() + hopSize, inputQueue.end(), inputQueue.begin());
}

void VocoderShifter::mapRegions() noexcept
{
    const int numPeaks = findPeaks();
    findRegionStarts (numPeaks);
    lockRegions (numPeaks);
}

// The passes below trade the per-peak and per-region loops of the plain
// form for flat passes over the bins and the regions, with computed, not
// branched, choices: on a noisy spectrum most branches would be coin tosses.
int VocoderShifter::findPeaks() noexcept
{
    if (numBins < 3)
        return 0;
    const float* mag = magnitude.data();
    // Magnitudes are never negative: the largest is the loudest bin.
    const float threshold = velmora::largestMagnitude (mag, numBins) * 1.0e-6f;
    classifyBins (numBins - 2, threshold, mag, binKind.data());
    const int numWords = (int) peakWords.size();
    packKinds (numWords, binKind.data(), peakWords.data(), valleyWords.data());
    return listPeaksAndValleys (numWords, peakWords.data(), valleyWords.data(), peaks.data(), valleysBeforePeak.data(),
                                valleyBottoms.data());
}

// Each region runs from the quietest bin between two peaks (the first on
// ties) to the next such bin. Between two neighbouring peak shapes the
// magnitude falls (or stays) to one valley bottom and then rises, so that
// stretch is quietest at the start of the flat run ending at its bottom;
// between two peaks lie as many such stretches as quiet peak shapes plus one.
void VocoderShifter::findRegionStarts (int numPeaks) noexcept
{
    const float* mag = magnitude.data();
    const int* valleys = valleyBottoms.data();
    const int* valleysBefore = valleysBeforePeak.data();
    int* starts = regionStart.data();
    starts[0] = 0;
    for (int j = 1; j < numPeaks; ++j)
    {
        const int from = valleysBefore[j - 1], to = valleysBefore[j];
        int k;
        if (from < to)
        {
            k = valleys[from];
            for (int v = from + 1; v < to; ++v)
                k = mag[valleys[v]] < mag[k] ? valleys[v] : k;
            while (mag[k - 1] == mag[k])
                --k;
        }
        else
        {
            // No valley bottom: only magnitudes that do not compare (NaN) get here.
            k = peaks[(size_t) j - 1];
            for (int b = k + 1; b < peaks[(size_t) j]; ++b)
                k = mag[b] < mag[k] ? b : k;
        }
        starts[j] = k;
    }
    starts[numPeaks] = numBins;
}

// Per region: where its peak lands and the phase it starts from there
// (a flat pass over the peaks), then identity phase locking: every bin of
// the region keeps its phase offset to the peak, and bins whose target
// falls outside 1 ... numBins - 2 get none. The bins go in strides of
// lockStride, the first lockRun of them whatever the region's length (most
// regions are no longer, so the loop rarely guesses wrong); a stride
// running past the region's end is overwritten by the next region.
void VocoderShifter::lockRegions (int numPeaks) noexcept
{
    const float* phase = analysisPhase.data();
    const int* starts = regionStart.data();
    if (numPeaks == 0)
        std::fill (binTarget.begin(), binTarget.end(), -1);
    const int lastValid = numBins - 2;
    placeRegions (numPeaks, ratio, lastValid, peaks.data(), starts, trueBin.data(), synthesisPhase.data(), phase,
                  regionBase.data(), regionPeakPhase.data(), regionShift.data(), regionReach.data());
    float* locked = lockedPhase.data();
    int* targets = binTarget.data();
    int highest = 0;
    for (int j = 0; j < numPeaks; ++j)
    {
        const float base = regionBase[(size_t) j], peakPhase = regionPeakPhase[(size_t) j];
        const int shift = regionShift[(size_t) j];
        highest = std::max (highest, regionReach[(size_t) j]);
        const auto lock = [=] (int k)
        {
            store4 (locked + k, (base + load4 (phase + k)) - peakPhase);
            const Int4 target = Int4 { 0, 1, 2, 3 } + (k + shift);
            store4 (targets + k, select ((target >= 1) & (target <= lastValid), target, Int4 {} - 1));
        };
        const int start = starts[j];
        for (int k = start; k < start + lockRun; k += lockStride)
            lock (k);
        for (int k = start + lockRun; k < starts[j + 1]; k += lockStride)
            lock (k);
    }
    highestTarget = highest;
}
} // namespace velmora
