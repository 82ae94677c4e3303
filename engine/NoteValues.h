#pragma once

#include "engine/Choices.h"

#include <cstddef>

namespace velmora
{
// The note values of the synced pre-delay, by the index the `preDelayNote`
// control holds: the text a producer reads and the length in beats (a quarter
// note is one beat; dotted x 3/2, triplet x 2/3).
struct NoteLength
{
    const char* text;
    double beats;
};

inline constexpr NoteLength noteValues[] {
    { "1/64 T", 1.0 / 24.0 }, { "1/64", 1.0 / 16.0 }, { "1/64 D", 3.0 / 32.0 },
    { "1/32 T", 1.0 / 12.0 }, { "1/32", 1.0 / 8.0 }, { "1/32 D", 3.0 / 16.0 },
    { "1/16 T", 1.0 / 6.0 }, { "1/16", 1.0 / 4.0 }, { "1/16 D", 3.0 / 8.0 },
    { "1/8 T", 1.0 / 3.0 }, { "1/8", 1.0 / 2.0 }, { "1/8 D", 3.0 / 4.0 },
    { "1/4 T", 2.0 / 3.0 }, { "1/4", 1.0 }, { "1/4 D", 3.0 / 2.0 },
    { "1/2 T", 4.0 / 3.0 }, { "1/2", 2.0 }, { "1/2 D", 3.0 },
};

inline constexpr int numNoteValues = (int) (sizeof (noteValues) / sizeof (noteValues[0]));
static_assert ((int) NoteValue::halfDotted == numNoteValues - 1, "one note value per entry of noteValues");

constexpr double longestNoteBeats() noexcept
{
    double longest = 0.0;
    for (const auto& note : noteValues)
        longest = note.beats > longest ? note.beats : longest;
    return longest;
}
} // namespace velmora
