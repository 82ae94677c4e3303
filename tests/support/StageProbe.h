#pragma once

#include "engine/Engine.h"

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
};
} // namespace velmora
