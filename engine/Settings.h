#pragma once

#include "engine/Choices.h"
#include "engine/NoteValues.h"
#include "engine/PitchIntervals.h"

namespace velmora
{
// A closed interval of a control's plain values.
struct Range
{
    float min, max;

    constexpr float clamp (float x) const noexcept { return x < min ? min : (max < x ? max : x); }
};

// Everything the engine is told once per block: numbers in plain units, choices
// typed. The ranges are the spans the engine works within; the plug-in's
// parameters take theirs from here, and the engine clamps to them. A choice's
// range spans its indices.
struct Settings
{
    float preDelayMs = 0.0f;
    float sizePercent = 0.0f;
    float decaySeconds = 0.0f;
    float dampingHz = 0.0f;
    float modulationPercent = 0.0f;
    Interval pitch = Interval::twoOctavesDown;
    float shimmerPercent = 0.0f;
    float lowCutHz = 0.0f;
    float highCutHz = 0.0f;
    float mixPercent = 0.0f;
    float outputDb = 0.0f;
    Shifter shifter = Shifter::grains;
    bool freeze = false;
    FreezeMode freezeMode = FreezeMode::single;
    float bloomSeconds = 0.0f;
    float duckPercent = 0.0f;
    float widthPercent = 0.0f;
    // With sync on, the pre-delay is the note's length at the host's tempo.
    bool preDelaySync = false;
    NoteValue preDelayNote = NoteValue::sixteenth;
    // The host's tempo in beats per minute; 0 when the host gives none.
    float tempoBpm = 0.0f;

    static constexpr Range preDelayRange { 0.0f, 500.0f };
    static constexpr Range percentRange { 0.0f, 100.0f };
    static constexpr Range decayRange { 0.5f, 20.0f };
    static constexpr Range dampingRange { 1000.0f, 20000.0f };
    static constexpr Range pitchRange { 0.0f, (float) (numPitchIntervals - 1) };
    static constexpr Range lowCutRange { 20.0f, 19900.0f };
    static constexpr Range highCutRange { 100.0f, 20000.0f };
    static constexpr Range outputRange { -24.0f, 24.0f };
    static constexpr Range twoWayRange { 0.0f, 1.0f };
    static constexpr Range bloomRange { 0.0f, 4.0f };
    static constexpr Range widthRange { 0.0f, 150.0f };
    static constexpr Range noteRange { 0.0f, (float) (numNoteValues - 1) };
    // The tempi a synced note is read at; without a tempo from the host, 120 bpm.
    static constexpr Range tempoRange { 40.0f, 999.0f };
    static constexpr float fallbackTempoBpm = 120.0f;

    // The low cut keeps this far below the high cut.
    static constexpr float cutGapHz = 100.0f;
    // No cutoff goes below this, nor above this share of the sample rate.
    static constexpr float lowestCutoffHz = 20.0f;
    static constexpr double highestCutoffRatio = 0.45;
};
} // namespace velmora
