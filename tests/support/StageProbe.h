/*
 * Gives tests direct sight of state held inside the engine, through static functions that keep
 * nothing of their own. A test starts from an Engine, takes a const reference to one of its
 * stages, and hands that to the overloads for the stage's type, so the argument decides which
 * writeIndex or ratio is meant. References lead to the live object, and what they show moves on as
 * the engine runs. The probe adds no locking, so use it from the thread that drives the engine or
 * while the engine is idle. The setters bypass the stages' own methods, and keeping the state
 * consistent is then up to the test.
 */
#pragma once

#include "engine/Engine.h"

#include <cstdint>

namespace velmora
{
// The tests' view inside the engine and its stages: what the tests assert and
// no caller of the engine needs, read-only. The few setters set up exactly the
// state a test cannot reach through a stage's own API.
struct StageProbe
{
    // The engine's stages.
    static const FreezeEngine& freeze (const Engine& e) noexcept { return e.freezeEngine; }
    static const Fdn& liveNetwork (const Engine& e) noexcept { return e.live; }
    static const InputStage& inputStage (const Engine& e) noexcept { return e.frontEnd; }
    static const ShimmerPath& shimmerPath (const Engine& e) noexcept { return e.shimmer; }
    // Reads the target and not the present value of the ramp, so the answer does not depend on how
    // many samples have been processed since the amount was set.
    static float shimmerReturnAmount (const Engine& e) noexcept { return e.shimmerAmount.getTargetValue(); }
    // The flag and the gain below belong to the same clearFade: this one tells whether a clear is
    // under way, the other how far its fade has come.
    static bool clearRunning (const Engine& e) noexcept { return e.clearFade.pending; }
    static float clearGain (const Engine& e) noexcept { return e.clearFade.gain; }

    // The freeze engine.
    static bool isFrozen (const FreezeEngine& f) noexcept { return f.frozen; }
    static bool isDual (const FreezeEngine& f) noexcept { return f.dualFreeze; }
    static int activeLayerIndex (const FreezeEngine& f) noexcept { return f.activeLayer; }
    static bool capturePending (const FreezeEngine& f) noexcept { return f.captureRequested; }
    static bool stashRunning (const FreezeEngine& f) noexcept { return f.stashActive; }
    // The index is not checked here, and the cast turns -1 into a huge number, so pass only the
    // index of an existing layer.
    static const FrozenLayer& layer (const FreezeEngine& f, int index) noexcept { return f.layers[(size_t) index]; }
    // The gain at this moment, which may lie partway along a ramp. Check liveInputRamping as well
    // before treating it as the settled value.
    static float liveInputGain (const FreezeEngine& f) noexcept { return f.liveGain.getCurrentValue(); }
    static bool liveInputRamping (const FreezeEngine& f) noexcept { return f.liveGain.isSmoothing(); }
    static float normalReleaseStep (const FreezeEngine& f) noexcept { return f.releaseStep; }
    static float forcedReleaseStep (const FreezeEngine& f) noexcept { return f.fastReleaseStep; }

    // The network.
    static int length (const Fdn& f) noexcept { return f.length; }
    static int writeIndex (const Fdn& f) noexcept { return f.writeIndex; }
    static const DelayLine& line (const Fdn& f, int i) noexcept { return f.lines[(size_t) i]; }
    // Target and current delay are separate values: comparing them for the same i shows whether
    // that line has arrived at its new delay or is still on the way.
    static float targetDelay (const Fdn& f, int i) noexcept { return f.targetDelay[i]; }
    static float currentDelay (const Fdn& f, int i) noexcept { return f.currentDelay[i]; }
    static float decayGain (const Fdn& f, int i) noexcept { return f.decayGain[i]; }
    static float freezeGain (const Fdn& f, int i) noexcept { return f.freezeGain[i]; }
    static float modulationDepth (const Fdn& f) noexcept { return f.modulationDepth; }
    static float decaySeconds (const Fdn& f) noexcept { return f.decaySeconds; }
    static float dampingCoefficient (const Fdn& f) noexcept { return f.dampingCoefficient; }
    static float delaySmoothing (const Fdn& f) noexcept { return f.delaySmoothing; }
    static float normalisation (const Fdn& f) noexcept { return f.normalisation; }
    static bool snapDelays (const Fdn& f) noexcept { return f.snapDelays; }
    // Reads relative to the network's present write index, so call setWriteIndex first when the
    // position matters. The pointers carry no sizes: both arrays must be as long as the network's
    // own readAll expects.
    static void readAll (const Fdn& f, const float* delays, float* out) noexcept { f.readAll (f.writeIndex, delays, out); }
    // For the interpolation test: reads that reach back across the buffer's
    // start, of samples it writes itself.
    static void setWriteIndex (Fdn& f, int index) noexcept { f.writeIndex = index; }
    // Stores at the given index and leaves the network's write index alone, so a test can fill a
    // line first and place the index afterwards. With the index at 2, for example, a delay of 5
    // has to reach back across the start.
    static void writeToLine (Fdn& f, int i, int index, float x) noexcept { f.lines[(size_t) i].write (index, x); }

    // The input stage.
    static const PreDelay& preDelay (const InputStage& s) noexcept { return s.preDelay; }
    static const SvfFilter& lowCutFilter (const InputStage& s) noexcept { return s.lowCutFilter; }
    static const SvfFilter& highCutFilter (const InputStage& s) noexcept { return s.highCutFilter; }
    // Hands out the smoother itself, so a test can tell the frequency being approached from the
    // one in use now.
    static const InputStage::FrequencySmoother& lowCutHz (const InputStage& s) noexcept { return s.lowCutHz; }
    static const InputStage::FrequencySmoother& highCutHz (const InputStage& s) noexcept { return s.highCutHz; }

    // The shimmer path.
    static const std::array<GrainShifter, 2>& grainShifters (const ShimmerPath& p) noexcept { return p.grainShifters; }
    static const std::array<VocoderShifter, 2>& vocoderShifters (const ShimmerPath& p) noexcept { return p.vocoderShifters; }
    static const SvfFilter& bandLimit1 (const ShimmerPath& p) noexcept { return p.bandLimit1; }
    static const SvfFilter& bandLimit2 (const ShimmerPath& p) noexcept { return p.bandLimit2; }
    static const SvfFilter& highPass (const ShimmerPath& p) noexcept { return p.highPass; }
    // The two powers come back as plain numbers, while the mixes below are smoothers whose current
    // value depends on how far they have ramped.
    static float shimmerPower (const ShimmerPath& p) noexcept { return p.shimmerPower; }
    static float bloomPower (const ShimmerPath& p) noexcept { return p.bloomPower; }
    static const juce::SmoothedValue<float>& grainsMix (const ShimmerPath& p) noexcept { return p.grainsMix; }
    static const juce::SmoothedValue<float>& vocoderMix (const ShimmerPath& p) noexcept { return p.vocoderMix; }

    // The grain shifter.
    static const DelayLine& buffer (const GrainShifter& s) noexcept { return s.buffer; }
    static int size (const GrainShifter& s) noexcept { return s.size; }
    // Masking wraps an index correctly only if the size is a power of two and the mask is one
    // less: with 4096 and 4095, index 4097 lands on 1.
    static int mask (const GrainShifter& s) noexcept { return s.mask; }
    // Unsigned, unlike the network's int index, so passing the top is well defined: 4294967295 + 1
    // gives 0.
    static std::uint32_t writeIndex (const GrainShifter& s) noexcept { return s.writeIndex; }
    static float grainLength (const GrainShifter& s) noexcept { return s.grainLength; }
    static float ratio (const GrainShifter& s) noexcept { return s.ratio; }
    // For the wrap test: a write position just short of the counter's end.
    static void setWriteIndex (GrainShifter& s, std::uint32_t index) noexcept { s.writeIndex = index; }
    // For the skip test: another shifter's buffer, write position and grain
    // phase, but none of its taps computed ahead.
    static void takePositionOf (GrainShifter& s, const GrainShifter& other) noexcept
    {
        // Buffer, write index and phase go together, because the last two only have meaning for
        // the samples in that buffer. Size, mask, grain length and ratio are not taken over, so
        // both shifters must already be set up alike.
        s.buffer = other.buffer;
        s.writeIndex = other.writeIndex;
        s.phase = other.phase;
    }

    // The vocoder shifter.
    static const RealFft& fft (const VocoderShifter& s) noexcept { return s.fft; }
    static int order (const VocoderShifter& s) noexcept { return s.order; }
    static int fftSize (const VocoderShifter& s) noexcept { return s.fftSize; }
    static int hopSize (const VocoderShifter& s) noexcept { return s.hopSize; }
    static int queueStart (const VocoderShifter& s) noexcept { return s.queueStart; }
    static int queuePosition (const VocoderShifter& s) noexcept { return s.queuePosition; }
    static int numBins (const VocoderShifter& s) noexcept { return s.numBins; }
    static float ratio (const VocoderShifter& s) noexcept { return s.ratio; }
    static const std::vector<float>& window (const VocoderShifter& s) noexcept { return s.window; }
    // A reference to the working vector and not a snapshot: copy it before running more audio if
    // two frames are to be compared.
    static const std::vector<float>& magnitude (const VocoderShifter& s) noexcept { return s.magnitude; }
    static const std::vector<float>& synthesisReal (const VocoderShifter& s) noexcept { return s.synthesisReal; }
    static const std::vector<float>& synthesisImag (const VocoderShifter& s) noexcept { return s.synthesisImag; }
    static const std::vector<float>& lockedPhase (const VocoderShifter& s) noexcept { return s.lockedPhase; }
    static const std::vector<int>& binTarget (const VocoderShifter& s) noexcept { return s.binTarget; }
    static int regionStartCount (const VocoderShifter& s) noexcept { return (int) s.regionStart.size(); }
    // For the region mapping test: a made-up analysis of bin k, then the
    // frame's mapping of it.
    static void setMagnitude (VocoderShifter& s, int k, float x) noexcept { s.magnitude[(size_t) k] = x; }
    // Analysis phase, true bin and synthesis phase can be set through the probe but not read back.
    // As in the other setters, k is unchecked and must lie inside the vector.
    static void setAnalysisPhase (VocoderShifter& s, int k, float x) noexcept { s.analysisPhase[(size_t) k] = x; }
    static void setTrueBin (VocoderShifter& s, int k, float x) noexcept { s.trueBin[(size_t) k] = x; }
    static void setSynthesisPhase (VocoderShifter& s, int k, float x) noexcept { s.synthesisPhase[(size_t) k] = x; }
    // Runs the mapping alone, on whatever the arrays hold. Set the bins first: one that a test
    // leaves out keeps its earlier value and still takes part.
    static void mapRegions (VocoderShifter& s) noexcept { s.mapRegions(); }
};
} // namespace velmora
