#pragma once

#include "engine/NoteValues.h"
#include "engine/Settings.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
// The tempo a synced note is read at: the host's, within tempoRange; 120 bpm
// when the host gives none, or a tempo that is none (0, negative, not a number).
inline float syncTempo (float hostBpm) noexcept
{
    return std::isfinite (hostBpm) && hostBpm > 0.0f ? Settings::tempoRange.clamp (hostBpm) : Settings::fallbackTempoBpm;
}

// t = 60000 / bpm x beats, in milliseconds.
inline float noteMilliseconds (NoteValue note, float hostBpm) noexcept
{
    const auto index = std::clamp ((int) note, 0, numNoteValues - 1);
    return (float) (60000.0 / (double) syncTempo (hostBpm) * noteValues[index].beats);
}

// The longest pre-delay: the longest note at the slowest tempo (1/2 D at 40 bpm, 4.5 s).
inline constexpr float longestSyncedMs = (float) (60000.0 / (double) Settings::tempoRange.min * longestNoteBeats());
inline constexpr float longestPreDelayMs = std::max (longestSyncedMs, Settings::preDelayRange.max);
} // namespace velmora
