#pragma once

#include "engine/RealFft.h"

#include <cstdint>
#include <vector>

namespace velmora
{
struct StageProbe;

// Phase-vocoder pitch shifter with peak-based identity phase locking: every
// hop (N/8) the newest N samples are analysed, each spectral peak moves with
// its region of bins to the shifted frequency, and the resynthesis is
// overlap-added. The output lags the input by about N samples. The bin passes
// run branch-free on SIMD lanes with the fast maths of FastMath.h; the tests
// hold the result to the straightforward form within a stated tolerance.
class VocoderShifter
{
public:
    static constexpr int lockStride = 4;          // bins of one vector
    static constexpr int lockRun = 2 * lockStride; // bins every region locks
    static constexpr int overlapFactor = 8; // N / hop

    void prepare (double sampleRate);
    // The shift, below 1.
    void configure (float newRatio) noexcept { ratio = newRatio; }

    // While the output is not wanted, the result is 0.
    float processSample (float x) noexcept
    {
        inputQueue[(size_t) (windowStart + queuePosition)] = x;
        const float y = outputWanted ? outputBlock[(size_t) (queuePosition - queueStart)] : 0.0f;
        if (++queuePosition == fftSize)
        {
            queuePosition = queueStart;
            processFrame();
        }
        return y;
    }

    void process (const float* x, float* y, int count) noexcept
    {
        for (int n = 0; n < count; ++n)
            y[n] = processSample (x[n]);
    }

    // Off: frames only keep the input. On again: the last overlapFactor frames
    // are analysed and resynthesised from it. Between blocks, on the audio thread.
    void setOutputWanted (bool wanted) noexcept;

    // The largest magnitude still to come out: the input queue, the overlap
    // accumulator and, while unheard, any frame that heard something within
    // the last overlapFactor hops (counted as full scale).
    float largestMagnitude() const noexcept;

    // Moves the hop grid on by `samples` of silence without processing: the
    // frames skipped would have found a silent window and forgotten their phases.
    void skip (long long samples) noexcept
    {
        const long long position = (long long) (queuePosition - queueStart) + samples;
        if (position >= hopSize)
            forgetPhases();
        queuePosition = queueStart + (int) (position % hopSize);
    }

    // Back to silence.
    void reset() noexcept;

private:
    friend struct StageProbe;

    // One hop's frame of the queued input, run when the queue fills.
    void processFrame() noexcept;
    // The frame's middle: from magnitude, analysisPhase, trueBin, synthesisPhase
    // and ratio, the peaks, their regions, and each bin's target and locked
    // phase (binTarget, lockedPhase), and highestTarget.
    void mapRegions() noexcept;

    void forgetPhases() noexcept;
    // The three passes of mapRegions(): the spectrum's peaks (how many), where
    // each peak's region starts, and each region's bins locked to its peak.
    int findPeaks() noexcept;
    void findRegionStarts (int numPeaks) noexcept;
    void lockRegions (int numPeaks) noexcept;
    // Analysis and resynthesis of the frame whose window starts at `frame`.
    void runFrame (const float* frame) noexcept;
    void resynthesise() noexcept;
    void synthesise (const float* re, const float* im) noexcept;
    void shiftOverlap() noexcept;
    void shiftInput() noexcept;

    RealFft fft; // our split-array FFT, run as a half-size complex transform
    int order = 0;
    int fftSize = 0;
    int hopSize = 0;
    int queueStart = 0;
    int numBins = 0;
    int queuePosition = 0;
    float ratio = 0.0f;
    std::vector<float> window;
    // The newest overlapFactor frames' samples: a frame's window is the last
    // N of them, the frame before it lies a hop further back, and so on.
    std::vector<float> inputQueue;
    int windowStart = 0; // where the newest window starts in inputQueue
    std::vector<float> outputBlock;
    std::vector<float> overlapBuffer;
    std::vector<float> fftBuffer; // 2N: the windowed frame, then the spectrum (real parts, imaginary from N)
    std::vector<float> previousPhase;
    std::vector<float> synthesisPhase;
    std::vector<float> magnitude;
    std::vector<float> analysisPhase;
    std::vector<float> trueBin;
    std::vector<float> synthesisReal, synthesisImag;
    std::vector<int> peaks;
    std::vector<int> valleyBottoms;
    std::vector<int> regionStart;
    // Per bin, the phase-locked resynthesis: its phase, its contribution and
    // the output bin it lands on (-1: dropped).
    std::vector<float> lockedPhase;
    std::vector<float> shiftedReal, shiftedImag;
    std::vector<int> binTarget;
    // Work arrays of the frame's flat passes: what each bin is (peak, valley
    // bottom), per peak how many valley bottoms lie below it, and
    // per region its start phase, peak phase, shift and highest valid target.
    std::vector<int> binKind;
    std::vector<std::uint32_t> peakWords, valleyWords; // binKind as bits, 32 bins a word
    std::vector<int> valleysBeforePeak;
    std::vector<float> regionBase, regionPeakPhase;
    std::vector<int> regionShift, regionReach;
    // The highest output bin this frame's regions reach (0: none).
    int highestTarget = 0;

    // While nobody listens (the mode's crossfade weight is 0), frames only
    // move the input on. When the output is wanted again, the last
    // overlapFactor frames, the only ones that can still reach the output,
    // are analysed and resynthesised from the kept input, starting afresh
    // (as after a silence): the output goes on as a valid phase-vocoder output,
    // not as the same waveform.
    int pendingFrames = 0;  // unheard frames since the output was last current, at most overlapFactor
    int framesSinceSound = overlapFactor; // unheard frames since the last one whose window was not silent
    bool outputWanted = true;
};
} // namespace velmora
