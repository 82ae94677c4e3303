#pragma once

#include "engine/PitchIntervals.h"

namespace velmora
{
// The shimmer's interval: an index into pitchIntervals.
enum class Interval
{
    twoOctavesDown,
    octaveDown
};
static_assert ((int) Interval::octaveDown == numPitchIntervals - 1, "one interval per entry of pitchIntervals");

// How the shimmer path shifts the tail.
enum class Shifter
{
    grains,
    vocoder
};

// Single holds the whole tail; Dual holds it and lets the live reverb go on over it.
enum class FreezeMode
{
    single,
    dual
};

// The synced pre-delay's note: an index into noteValues, each note's triplet,
// straight and dotted value in turn.
enum class NoteValue
{
    sixtyFourthTriplet,
    sixtyFourth,
    sixtyFourthDotted,
    thirtySecondTriplet,
    thirtySecond,
    thirtySecondDotted,
    sixteenthTriplet,
    sixteenth,
    sixteenthDotted,
    eighthTriplet,
    eighth,
    eighthDotted,
    quarterTriplet,
    quarter,
    quarterDotted,
    halfTriplet,
    half,
    halfDotted
};
} // namespace velmora
