/*
 * Prints one finished run's figures as text, deriving only ratios, differences and overall maxima
 * on the way. Probe results and event bits both follow the order of the parameter table, with the
 * extra requests after the last parameter, so that order has to match the one the soak uses when
 * it records them.
 */
#include "tools/soak/Report.h"

#include <algorithm>
#include <cstdio>

namespace velmora::soak
{
namespace
{
// The slot after the last parameter holds the CLEAR probes, so an index past the table is not an
// error.
const char* parameterName (size_t index)
{
    return index < Parameters::table().size() ? Parameters::table()[index].id : "CLEAR";
}
} // namespace

void print (const Report& r)
{
    std::printf ("\n== %.0f Hz: %.0f s of audio in %.1f s of processing CPU (%.0fx real time, live instance only)\n",
                 r.rate, r.audioSeconds, r.cpuSeconds, r.cpuSeconds > 0.0 ? r.audioSeconds / r.cpuSeconds : 0.0);
    std::printf ("events: %ld blocks (%ld asleep), %ld automation bursts, %ld parameter moves, %ld freezes, %ld refreezes, "
                 "%ld CLEARs, %ld silences, %ld sleeps, %ld wakes\n",
                 r.blocks, r.asleepBlocks, r.bursts, r.automationMoves, r.freezes, r.refreezes, r.clears, r.silences, r.sleeps, r.wakes);
    std::printf ("non-finite samples: %ld (goal 0)\n", r.nonFinite);
    std::printf ("largest sample-to-sample jump in the 100 ms after a step (on a chord), changed against still (twin), worst probe per parameter:\n");
    // The two maxima are taken independently and may come from different parameters.
    float worst = 0.0f, worstClick = 0.0f;
    for (size_t i = 0; i < r.probes.size(); ++i)
    {
        const auto& p = r.probes[i];
        std::printf ("  %-11s %4d probes  worst %.4f vs %.4f = %.2f, level-adjusted %.2f\n",
                     parameterName (i), p.probes, p.jumpWith, p.jumpStill, p.worstRatio, p.worstClickIndex);
        worst = std::max (worst, p.worstRatio);
        worstClick = std::max (worstClick, p.worstClickIndex);
    }
    std::printf ("worst jump ratio at a change: %.2f (level-adjusted: the ratio over the window's peak ratio when that rose: %.2f)\n", worst, worstClick);
    std::printf ("worst jump at a wake into a chord, first 20 ms against the next 20 ms: %.2f (%ld such wakes)\n", r.worstWakeRatio, r.chordWakes);
    // Must stay in the order of clearEvent, refreezeEvent and wakeEvent, the bits that follow the
    // parameters' own.
    static const char* const requests[] { "CLEAR", "refreeze", "wake" };
    std::printf ("slowest block against the median, per block size (thread CPU time of processBlock alone, awake blocks; goal < 4):\n");
    for (const auto& c : r.blockCosts)
    {
        // The median is above zero here: a row needs at least 16 blocks, and a quantile of those
        // is the middle of a bin.
        std::printf ("  %4d samples: %7ld blocks, median %6.1f us, 99.9 %% %6.1f us = %4.2fx, slowest %7.1f us = %5.2fx, %ld over 4x; slowest after:",
                     c.size, c.blocks, c.medianMicroseconds, c.permilleMicroseconds, c.permilleMicroseconds / c.medianMicroseconds,
                     c.slowestMicroseconds, c.slowestMicroseconds / c.medianMicroseconds, c.aboveFourTimes);
        // Several names can appear, as one block may follow several events. With N parameters, bit
        // N prints CLEAR, N + 1 refreeze and N + 2 wake.
        for (size_t i = 0; i < Parameters::table().size() + 3; ++i)
            if ((c.slowestEvents >> i) & 1u)
                std::printf (" %s", i < Parameters::table().size() ? Parameters::table()[i].id : requests[i - Parameters::table().size()]);
        std::printf ("%s\n", c.slowestEvents == 0 ? " nothing" : "");
    }
    std::printf ("resident memory: %ld KiB after warm-up, %ld KiB at the end (%+ld KiB; goal flat)\n",
                 r.residentStartKiB, r.residentEndKiB, r.residentEndKiB - r.residentStartKiB);
}
} // namespace velmora::soak
