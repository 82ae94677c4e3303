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
} // namespace velmora
