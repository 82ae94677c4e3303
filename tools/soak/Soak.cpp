/*
 * Runs two processors side by side on the same music and measures how they differ. Each turn of
 * the loop may start an event, then advances the ramps, processes one block of random size in
 * both, takes the measures and moves the position on. A new event waits until no probe, ramp or
 * silence is under way, so that their effects stay apart. Costs are summed up once, after the last
 * block.
 */
#include "tools/soak/Soak.h"

#include <algorithm>
#include <iterator>

namespace velmora::soak
{
namespace
{
constexpr int maximumBlock = 1024;
// 512 stands twice, so it is drawn two times in seven. No size may exceed maximumBlock, which the
// processors are prepared for.
constexpr int blockSizes[] { 64, 128, 256, 480, 512, 512, 1024 };
} // namespace

Soak::Soak (double rate, unsigned seed, double seconds)
    : sampleRate (rate), totalSamples ((long long) (seconds * rate)), music (rate, seed), random (seed * 7919u + 1u)
{
    for (auto* p : { &live, &twin })
    {
        p->setPlayConfigDetails (2, 2, rate, maximumBlock);
        p->prepareToPlay (rate, maximumBlock);
    }
    liveBuffer.setSize (2, maximumBlock);
    twinBuffer.setSize (2, maximumBlock);
    // Ten seconds, or a quarter of a short run: 20 s of audio gives 5 s.
    warmUp = std::min ((long long) (10.0 * rate), totalSamples / 4);
    // Creates the histograms up front; countBlock() only looks sizes up, so a shortened last block
    // of another size is not timed.
    for (const auto size : blockSizes)
        costs[size];
    ramps.reserve (8);
    report.rate = rate;
}

Report Soak::run()
{
    nextEvent = (long long) (sampleRate * 2.0);
    while (position < totalSamples)
    {
        // In a silence the automation rests too, so that the engine may sleep.
        if (position >= nextEvent && probe.parameter < 0 && ramps.empty() && ! music.inSilence())
            startEvent();
        processBlock();
        if (position >= warmUp && report.residentStartKiB == 0)
            report.residentStartKiB = residentKiB();
        // The host's message thread, now and then: timers, the tree's updates.
        if (++blocksSincePump >= 400)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            blocksSincePump = 0;
        }
    }
    report.residentEndKiB = residentKiB();
    report.audioSeconds = (double) position / sampleRate;
    finishCosts();
    return report;
}

juce::RangedAudioParameter& Soak::parameter (VelmoraProcessor& p, int index)
{
    return Parameters::in (p.apvts, Parameters::handleAt ((size_t) index));
}

void Soak::processBlock()
{
    const int numSamples = (int) std::min<long long> (blockSizes[random() % std::size (blockSizes)], totalSamples - position);
    stepRamps();

    // The last argument keeps the existing allocation when the block size changes.
    liveBuffer.setSize (2, numSamples, false, false, true);
    twinBuffer.setSize (2, numSamples, false, false, true);
    const bool wasAsleep = live.engineAsleep();
    const double cost = processInstances (numSamples);
    countNonFinite (numSamples);

    const bool asleep = live.engineAsleep();
    countBlock (numSamples, cost, wasAsleep, asleep);

    const auto liveJump = maxJump (liveBuffer, 0, numSamples, liveLast);
    const auto twinJump = maxJump (twinBuffer, 0, numSamples, twinLast);
    measureProbe (numSamples, liveJump, twinJump);
    measureWake (numSamples, liveJump, wasAsleep, asleep);

    // The measures above take position as the block's start; the checks below need its end.
    position += numSamples;

    if (probe.parameter >= 0 && position >= probe.end)
        finishProbe();
    followSilence (asleep);
}

// Both instances get the same music; only the live one's processing is timed.
double Soak::processInstances (int numSamples)
{
    music.fill (liveBuffer, numSamples);
    // Copied before the live processor runs, because processBlock overwrites its buffer with the
    // output.
    for (int ch = 0; ch < 2; ++ch)
        twinBuffer.copyFrom (ch, 0, liveBuffer, ch, 0, numSamples);

    const double before = threadCpuSeconds();
    live.processBlock (liveBuffer, midi);
    const double cost = threadCpuSeconds() - before;
    twin.processBlock (twinBuffer, midi);
    return cost;
}
} // namespace velmora::soak
