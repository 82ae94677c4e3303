/*
 * Holds the figures of one run: the soak raises the counters and maxima as it goes, adds the block
 * cost rows at the end, and the result is then printed.
 */
#pragma once

#include "parameters/ParameterTable.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::soak
{
struct BlockCosts
{
    int size;
    long blocks;
    double medianMicroseconds, permilleMicroseconds, slowestMicroseconds;
    long aboveFourTimes;
    std::uint32_t slowestEvents;
};

struct ProbeResult
{
    // A window in which the twin stayed below the audible floor counts as skipped and leaves the
    // ratios alone.
    int probes = 0, skipped = 0;
    float worstRatio = 0.0f, jumpWith = 0.0f, jumpStill = 0.0f, worstClickIndex = 0.0f;
};

struct Report
{
    double rate = 0.0;
    double audioSeconds = 0.0, cpuSeconds = 0.0;
    long nonFinite = 0;
    long blocks = 0, asleepBlocks = 0, automationMoves = 0, bursts = 0;
    long freezes = 0, refreezes = 0, clears = 0, silences = 0, sleeps = 0, wakes = 0;
    std::array<ProbeResult, Parameters::count + 1> probes {}; // the last one is CLEAR
    float worstWakeRatio = 0.0f;
    long chordWakes = 0;
    std::vector<BlockCosts> blockCosts;
    // A start of 0 means not yet measured.
    long residentStartKiB = 0, residentEndKiB = 0;
};

// One rate's run, on standard output.
void print (const Report&);
} // namespace velmora::soak
