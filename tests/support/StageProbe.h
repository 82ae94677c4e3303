#pragma once

#include "engine/Engine.h"

// A stage member, read or (for the tests that set a state up) written.
#define VELMORA_PROBE_MEMBER(Type, name)                                   \
    static auto& name (Type& s) noexcept { return s.name; }               \
    static const auto& name (const Type& s) noexcept { return s.name; }

namespace velmora
{
// The tests' view inside the engine and its stages: state that no caller of
// the engine needs, read (and, for the network's lines, set) by the tests that
// pin it down.
struct StageProbe
{
    // The engine's stages.
    static const FreezeEngine& freeze (const Engine& e) noexcept { return e.freezeEngine; }
    static const Fdn& liveNetwork (const Engine& e) noexcept { return e.live; }
    static const InputStage& inputStage (const Engine& e) noexcept { return e.frontEnd; }
    static const ShimmerPath& shimmerPath (const Engine& e) noexcept { return e.shimmer; }
    static float shimmerReturnAmount (const Engine& e) noexcept { return e.shimmerAmount.getTargetValue(); }
    static bool clearRunning (const Engine& e) noexcept { return e.clearFade.pending; }
    static float clearGain (const Engine& e) noexcept { return e.clearFade.gain; }

    // The freeze engine.
    static bool isFrozen (const FreezeEngine& f) noexcept { return f.frozen; }
    static bool isDual (const FreezeEngine& f) noexcept { return f.dualFreeze; }
    static int activeLayerIndex (const FreezeEngine& f) noexcept { return f.activeLayer; }
    static bool capturePending (const FreezeEngine& f) noexcept { return f.captureRequested; }
    static bool stashRunning (const FreezeEngine& f) noexcept { return f.stashActive; }
    static const FrozenLayer& layer (const FreezeEngine& f, int index) noexcept { return f.layers[(size_t) index]; }
    static float liveInputGain (const FreezeEngine& f) noexcept { return f.liveGain.getCurrentValue(); }
    static bool liveInputRamping (const FreezeEngine& f) noexcept { return f.liveGain.isSmoothing(); }
    static float normalReleaseStep (const FreezeEngine& f) noexcept { return f.releaseStep; }
    static float forcedReleaseStep (const FreezeEngine& f) noexcept { return f.fastReleaseStep; }

    // The network.
    static int length (const Fdn& f) noexcept { return f.length; }
    static int& writeIndex (Fdn& f) noexcept { return f.writeIndex; }
    static int writeIndex (const Fdn& f) noexcept { return f.writeIndex; }
    static const DelayLine& line (const Fdn& f, int i) noexcept { return f.lines[(size_t) i]; }
    static DelayLine& line (Fdn& f, int i) noexcept { return f.lines[(size_t) i]; }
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
    static void readAll (const Fdn& f, const float* delays, float* out) noexcept { f.readAll (f.writeIndex, delays, out); }

    VELMORA_PROBE_MEMBER (InputStage, preDelay)
    VELMORA_PROBE_MEMBER (InputStage, lowCutFilter)
    VELMORA_PROBE_MEMBER (InputStage, highCutFilter)
    VELMORA_PROBE_MEMBER (InputStage, lowCutHz)
    VELMORA_PROBE_MEMBER (InputStage, highCutHz)

    VELMORA_PROBE_MEMBER (ShimmerPath, grainShifters)
    VELMORA_PROBE_MEMBER (ShimmerPath, vocoderShifters)
    VELMORA_PROBE_MEMBER (ShimmerPath, bandLimit1)
    VELMORA_PROBE_MEMBER (ShimmerPath, bandLimit2)
    VELMORA_PROBE_MEMBER (ShimmerPath, highPass)
    VELMORA_PROBE_MEMBER (ShimmerPath, shimmerPower)
    VELMORA_PROBE_MEMBER (ShimmerPath, bloomPower)
    VELMORA_PROBE_MEMBER (ShimmerPath, grainsMix)
    VELMORA_PROBE_MEMBER (ShimmerPath, vocoderMix)

    VELMORA_PROBE_MEMBER (GrainShifter, buffer)
    VELMORA_PROBE_MEMBER (GrainShifter, size)
    VELMORA_PROBE_MEMBER (GrainShifter, mask)
    VELMORA_PROBE_MEMBER (GrainShifter, writeIndex)
    VELMORA_PROBE_MEMBER (GrainShifter, grainLength)
    VELMORA_PROBE_MEMBER (GrainShifter, ratio)
    VELMORA_PROBE_MEMBER (GrainShifter, phase)

    VELMORA_PROBE_MEMBER (VocoderShifter, fft)
    VELMORA_PROBE_MEMBER (VocoderShifter, order)
    VELMORA_PROBE_MEMBER (VocoderShifter, fftSize)
    VELMORA_PROBE_MEMBER (VocoderShifter, hopSize)
    VELMORA_PROBE_MEMBER (VocoderShifter, queueStart)
    VELMORA_PROBE_MEMBER (VocoderShifter, queuePosition)
    VELMORA_PROBE_MEMBER (VocoderShifter, numBins)
    VELMORA_PROBE_MEMBER (VocoderShifter, ratio)
    VELMORA_PROBE_MEMBER (VocoderShifter, window)
    VELMORA_PROBE_MEMBER (VocoderShifter, inputQueue)
    VELMORA_PROBE_MEMBER (VocoderShifter, windowStart)
    VELMORA_PROBE_MEMBER (VocoderShifter, outputBlock)
    VELMORA_PROBE_MEMBER (VocoderShifter, magnitude)
    VELMORA_PROBE_MEMBER (VocoderShifter, analysisPhase)
    VELMORA_PROBE_MEMBER (VocoderShifter, trueBin)
    VELMORA_PROBE_MEMBER (VocoderShifter, synthesisReal)
    VELMORA_PROBE_MEMBER (VocoderShifter, synthesisImag)
    VELMORA_PROBE_MEMBER (VocoderShifter, synthesisPhase)
    VELMORA_PROBE_MEMBER (VocoderShifter, lockedPhase)
    VELMORA_PROBE_MEMBER (VocoderShifter, binTarget)
    VELMORA_PROBE_MEMBER (VocoderShifter, regionStart)
    VELMORA_PROBE_MEMBER (VocoderShifter, highestTarget)
};
} // namespace velmora

#undef VELMORA_PROBE_MEMBER
