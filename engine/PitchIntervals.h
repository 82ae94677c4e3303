#pragma once

#include <cmath>
#include <cstddef>

namespace velmora
{
// The shimmer's intervals, by the index the `pitch` control holds: the
// semitones the shifters move the tail by, the text a host shows, and the
// label of the editor's interval box.
struct PitchInterval
{
    int semitones;
    const char* hostText;
    const char* panelLabel; // UTF-8
};

inline constexpr PitchInterval pitchIntervals[] {
    { -24, "-24", "\xe2\x88\x92" "24  \xc2\xb7  2 octaves" },
    { -12, "-12", "\xe2\x88\x92" "12  \xc2\xb7  1 octave" },
};

inline constexpr int numPitchIntervals = (int) (sizeof (pitchIntervals) / sizeof (pitchIntervals[0]));

// The ratio of a shift: 2^(semitones / 12).
inline float pitchRatio (const PitchInterval& interval) noexcept
{
    return std::exp2 ((float) interval.semitones / 12.0f);
}
} // namespace velmora
