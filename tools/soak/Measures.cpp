// What the soak measures and checks: non-finite samples, the jumps after a
// probed change and after a wake, each block's processing cost and the
// process's resident memory.

#include "tools/soak/Measures.h"
#include "tools/soak/Soak.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <unistd.h>

namespace velmora::soak
{
namespace
{
// Jumps below this (-120 dBFS) are the floor of silence, not a signal to compare.
constexpr float audibleJump = 1.0e-6f;
} // namespace

// Resident pages times the page size in KiB: 1000 pages of 4096 bytes give 4000. An unreadable
// file gives 0, which run() takes as no reading yet.
long residentKiB()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

// Counts the calling thread's CPU time alone, so time spent waiting for a processor is no cost.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

// previous carries each channel's last sample between calls, so the step across a block boundary
// counts too; each output needs its own, fed with every block in order. A NaN difference loses the
// comparison and is left out.
float maxJump (const juce::AudioBuffer<float>& buffer, int start, int numSamples, std::array<float, 2>& previous)
{
    float jump = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* x = buffer.getReadPointer (ch);
        for (int i = start; i < start + numSamples; ++i)
        {
            jump = std::max (jump, std::abs (x[i] - previous[(size_t) ch]));
            previous[(size_t) ch] = x[i];
        }
    }
    return jump;
}

float peak (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    return std::max (buffer.getMagnitude (0, 0, numSamples), buffer.getMagnitude (1, 0, numSamples));
}

void CostHistogram::add (double seconds, std::uint32_t events)
{
    // Bins grow by 1 %: 10 us is 100 times lowest, and log 100 / log 1.01 = 462.8 lands in bin
    // 462. The clamp puts a zero cost, whose logarithm is minus infinity, in the first bin and
    // anything beyond about 2.2 s in the last.
    const auto bin = (size_t) std::clamp (std::log (seconds / lowest) / std::log (step), 0.0, (double) (counts.size() - 1));
    ++counts[bin];
    ++blocks;
    total += seconds;
    if (seconds > slowest)
    {
        slowest = seconds;
        slowestEvents = events;
    }
}

// Walks up the bins until they hold the share q of the blocks, then returns that bin's geometric
// middle. Of 1000 blocks, 0.999 stops at the bin holding the 999th.
double CostHistogram::quantile (double q) const
{
    long seen = 0;
    for (size_t bin = 0; bin < counts.size(); ++bin)
        if ((double) (seen += counts[bin]) >= q * (double) blocks)
            return lowest * std::pow (step, (double) bin + 0.5);
    return 0.0;
}

// Only bins whose lower edge lies above the limit count, so blocks in the limit's own bin are left
// out.
long CostHistogram::above (double seconds) const
{
    long count = 0;
    for (size_t bin = 0; bin < counts.size(); ++bin)
        if (lowest * std::pow (step, (double) bin) > seconds)
            count += counts[bin];
    return count;
}

void Soak::countNonFinite (int numSamples)
{
    for (const auto* buffer : { &liveBuffer, &twinBuffer })
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                report.nonFinite += std::isfinite (buffer->getSample (ch, i)) ? 0 : 1;
}

// An awake block's cost after the warm-up, with what happened just before it.
void Soak::countBlock (int numSamples, double cost, bool wasAsleep, bool asleep)
{
    ++report.blocks;
    if (asleep)
        ++report.asleepBlocks;
    else if (const auto histogram = costs.find (numSamples); histogram != costs.end() && position >= warmUp)
        histogram->second.add (cost, blockEvents | (wasAsleep ? wakeEvent : 0u));
    // Cleared after sleeping and warm-up blocks too, so that old events are not blamed for a later
    // block.
    blockEvents = 0;
    if (asleep && ! wasAsleep)
        ++report.sleeps;
}

void Soak::measureProbe (int numSamples, float liveJump, float twinJump)
{
    if (probe.parameter < 0)
        return;
    probe.jumpWith = std::max (probe.jumpWith, liveJump);
    probe.jumpStill = std::max (probe.jumpStill, twinJump);
    probe.peakWith = std::max (probe.peakWith, peak (liveBuffer, numSamples));
    probe.peakStill = std::max (probe.peakStill, peak (twinBuffer, numSamples));
}

// A wake's first 20 ms against the next 20 ms of the same music.
void Soak::measureWake (int numSamples, float liveJump, bool wasAsleep, bool asleep)
{
    if (wasAsleep && ! asleep)
    {
        ++report.wakes;
        if (music.chord())
            wake = { position, 0.0f, 0.0f };
    }
    if (wake.start >= 0)
    {
        const auto window = (long long) (0.02 * sampleRate);
        // A block goes whole into the window its start falls in. At 48 kHz a window is 960
        // samples: blocks of 512 starting 0 and 512 after the wake count as first, those at 1024
        // and 1536 as after, and the last of them closes the measurement.
        auto& jump = position < wake.start + window ? wake.first : wake.after;
        jump = std::max (jump, liveJump);
        if (position + numSamples >= wake.start + 2 * window)
        {
            if (wake.after >= audibleJump)
                ++report.chordWakes;
            if (wake.after >= audibleJump)
                report.worstWakeRatio = std::max (report.worstWakeRatio, wake.first / wake.after);
            wake.start = -1;
        }
    }
}

// Judges the window and brings the twin up to date before run() may start another event. A probe
// must be active, since its parameter indexes the results.
void Soak::finishProbe()
{
    auto& result = report.probes[(size_t) probe.parameter];
    if (probe.parameter == Parameters::count)
        twin.requestClear();
    else
        parameter (twin, probe.parameter).setValueNotifyingHost (probe.value);

    if (probe.jumpStill < audibleJump)
        ++result.skipped;
    else
    {
        ++result.probes;
        const auto ratio = probe.jumpWith / probe.jumpStill;
        if (ratio > result.worstRatio)
        {
            result.worstRatio = ratio;
            result.jumpWith = probe.jumpWith;
            result.jumpStill = probe.jumpStill;
        }
        // A level change (output, mix) moves jumps and peaks alike; a click moves jumps alone.
        const auto levelRatio = probe.peakWith / std::max (probe.peakStill, audibleJump);
        // Jumps of 0.06 against 0.03 with peaks of 0.4 against 0.2 give 2 / 2 = 1, but equal peaks
        // give 2. A fallen level counts as 1, so it cannot raise the index.
        result.worstClickIndex = std::max (result.worstClickIndex, ratio / std::max (levelRatio, 1.0f));
    }
    probe.parameter = -1;
}

void Soak::finishCosts()
{
    for (const auto& [size, histogram] : costs)
    {
        report.cpuSeconds += histogram.total;
        // Rarely used sizes still add to the CPU time above but get no row.
        if (histogram.blocks < 16)
            continue;
        const auto median = histogram.median();
        report.blockCosts.push_back ({ size, histogram.blocks, 1.0e6 * median, 1.0e6 * histogram.quantile (0.999),
                                       1.0e6 * histogram.slowest, histogram.above (4.0 * median), histogram.slowestEvents });
    }
}
} // namespace velmora::soak
