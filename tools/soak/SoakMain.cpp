// A long randomised run of the plug-in, faster than real time, driven as a
// host drives it: blocks of varying size, parameter automation through the
// host's notification (a value per block along ramps, in bursts with pauses),
// freeze on and off in both modes, capture again, CLEAR, and silences long
// enough for the engine to fall asleep before the music wakes it.
//
//   velmora_soak [--seconds 3600] [--rate 48000]... [--seed 1] [--check]
//
// Without --rate it runs at 44.1, 48 and 96 kHz in turn. Per rate it reports
// non-finite samples, the largest sample-to-sample jump after each parameter's
// changes against the same jump with the parameter still, the slowest block's
// processing cost against the median, and resident memory at start and end.
// With --check it exits non-zero on a non-finite sample or on memory growth
// (never on timing: the machine's speed is not the plug-in's fault).
//
// The jumps are measured on a twin: a second processor gets the same input and
// the same automation, except that a probed change reaches it only after the
// window in which both outputs are compared. Their tails otherwise differ only
// by what earlier probes left, which every CLEAR and every sleep wipes out.

#include <juce_audio_processors/juce_audio_processors.h>

#include "parameters/ParameterTable.h"
#include "processor/VelmoraProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int maximumBlock = 1024;
constexpr int blockSizes[] { 64, 128, 256, 480, 512, 512, 1024 };
// A probe's window: longer than every smoother's glide (20 and 50 ms).
constexpr double probeSeconds = 0.1;
// Jumps below this (-120 dBFS) are the floor of silence, not a signal to compare.
constexpr float audibleJump = 1.0e-6f;
// The run's resident memory may not grow by more than this between start and end.
constexpr long allowedGrowthKiB = 512;

struct Options
{
    double seconds = 3600.0;
    std::vector<double> rates;
    unsigned seed = 1;
    bool check = false;
};

long residentKiB()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf (_SC_PAGESIZE) / 1024);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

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

// The music: phrases of chords (sines with soft edges), pink noise or
// percussive hits, with short breaths between them and, now and then, a long
// silence that lasts until the engine sleeps.
class Music
{
public:
    Music (double rate, unsigned seed) : sampleRate (rate), random (seed) { nextPhrase(); }

    // Starts a silence that lasts until stopSilence().
    void startSilence() { silent = true; }
    // The music after a silence is a chord: steady sines, where a click on waking would stand out.
    void stopSilence()
    {
        silent = false;
        nextPhrase (Kind::chord);
    }
    bool inSilence() const { return silent; }
    bool chord() const { return ! silent && kind == Kind::chord; }
    // Sustained sines, whose own sample-to-sample steps are small and even.
    bool playingChord() const { return ! silent && kind == Kind::chord && remaining > breath + (long) (0.2 * sampleRate); }

    void fill (juce::AudioBuffer<float>& buffer, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float left = 0.0f, right = 0.0f;
            if (! silent)
            {
                if (remaining <= 0)
                    nextPhrase();
                sample (left, right);
                --remaining;
            }
            buffer.setSample (0, i, left);
            buffer.setSample (1, i, right);
        }
    }

private:
    enum class Kind { chord, noise, hits };

    void nextPhrase() { nextPhrase ((Kind) (random() % 3)); }

    void nextPhrase (Kind newKind)
    {
        kind = newKind;
        length = (long) (sampleRate * std::uniform_real_distribution<double> (2.0, 12.0) (random));
        breath = (long) (sampleRate * std::uniform_real_distribution<double> (0.0, 1.0) (random));
        remaining = length + breath;
        for (auto& f : frequencies)
            f = std::uniform_real_distribution<double> (80.0, 2000.0) (random);
        phases.fill (0.0);
        pink.fill (0.0);
        hit = 0.0f;
    }

    void sample (float& left, float& right)
    {
        const long t = length + breath - remaining;
        if (t >= length)
            return;
        // 10 ms in, 50 ms out, so a phrase's edges are no clicks of their own.
        const double edge = std::min ({ 1.0, (double) t / (0.01 * sampleRate), (double) (length - t) / (0.05 * sampleRate) });
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        switch (kind)
        {
            case Kind::chord:
            {
                double sum = 0.0;
                for (size_t k = 0; k < frequencies.size(); ++k)
                {
                    sum += std::sin (phases[k]);
                    phases[k] += juce::MathConstants<double>::twoPi * frequencies[k] / sampleRate;
                    if (phases[k] > juce::MathConstants<double>::twoPi)
                        phases[k] -= juce::MathConstants<double>::twoPi;
                }
                left = right = (float) (0.03 * edge * sum);
                break;
            }
            case Kind::noise:
                left = (float) (0.1 * edge * pinkSample (0, white (random)));
                right = (float) (0.1 * edge * pinkSample (1, white (random)));
                break;
            case Kind::hits:
                if (random() % (unsigned) (sampleRate / 4) == 0)
                    hit = 0.5f;
                hit *= 0.9995f;
                left = (float) edge * hit * white (random);
                right = (float) edge * hit * white (random);
                break;
        }
    }

    // A three-pole approximation of pink noise, one per channel.
    double pinkSample (size_t channel, float white)
    {
        auto* b = &pink[channel * 3];
        b[0] = 0.99765 * b[0] + white * 0.0990460;
        b[1] = 0.96300 * b[1] + white * 0.2965164;
        b[2] = 0.57000 * b[2] + white * 1.0526913;
        return 0.2 * (b[0] + b[1] + b[2] + white * 0.1848);
    }

    double sampleRate;
    std::mt19937 random;
    Kind kind = Kind::chord;
    long length = 0, breath = 0, remaining = 0;
    bool silent = false;
    std::array<double, 4> frequencies {}, phases {};
    std::array<double, 6> pink {};
    float hit = 0.0f;
};

// A host's automation lane for one parameter: a value per block along a ramp.
struct Ramp
{
    int parameter = -1;
    float from = 0.0f, to = 0.0f;
    long length = 0, done = 0;
};

// Block costs of one block size: a histogram in 1 % steps (kept from the start,
// so the run's own bookkeeping does not grow its memory) and the slowest block.
class CostHistogram
{
public:
    void add (double seconds, std::uint32_t events)
    {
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

    double median() const { return quantile (0.5); }

    double quantile (double q) const
    {
        long seen = 0;
        for (size_t bin = 0; bin < counts.size(); ++bin)
            if ((double) (seen += counts[bin]) >= q * (double) blocks)
                return lowest * std::pow (step, (double) bin + 0.5);
        return 0.0;
    }

    long above (double seconds) const
    {
        long count = 0;
        for (size_t bin = 0; bin < counts.size(); ++bin)
            if (lowest * std::pow (step, (double) bin) > seconds)
                count += counts[bin];
        return count;
    }

    long blocks = 0;
    double total = 0.0, slowest = 0.0;
    std::uint32_t slowestEvents = 0;

private:
    static constexpr double lowest = 1.0e-7, step = 1.01;
    std::array<long, 1700> counts {};
};

// What happened just before a block: a bit per parameter moved, then CLEAR, refreeze, wake.
constexpr std::uint32_t clearEvent = 1u << Parameters::count, refreezeEvent = clearEvent << 1, wakeEvent = clearEvent << 2;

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
    long residentStartKiB = 0, residentEndKiB = 0;
};

class Soak
{
public:
    Soak (double rate, unsigned seed, double seconds)
        : sampleRate (rate), totalSamples ((long long) (seconds * rate)), music (rate, seed), random (seed * 7919u + 1u)
    {
        for (auto* p : { &live, &twin })
        {
            p->setPlayConfigDetails (2, 2, rate, maximumBlock);
            p->prepareToPlay (rate, maximumBlock);
        }
        liveBuffer.setSize (2, maximumBlock);
        twinBuffer.setSize (2, maximumBlock);
        warmUp = std::min ((long long) (10.0 * rate), totalSamples / 4);
        for (const auto size : blockSizes)
            costs[size];
        ramps.reserve (8);
        report.rate = rate;
    }

    Report run()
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

private:
    juce::RangedAudioParameter& parameter (VelmoraProcessor& p, int index)
    {
        return Parameters::in (p.apvts, Parameters::handleAt ((size_t) index));
    }

    // What a host does between blocks: its automation, through the notification.
    void set (int index, float normalised, bool onTwin = true)
    {
        if (parameter (live, index).getValue() != normalised)
            blockEvents |= 1u << index;
        parameter (live, index).setValueNotifyingHost (normalised);
        if (onTwin)
            parameter (twin, index).setValueNotifyingHost (normalised);
        ++report.automationMoves;
    }

    void setPlain (Parameters::Handle handle, float plain)
    {
        const auto index = (int) Parameters::indexOf (handle);
        set (index, parameter (live, index).convertTo0to1 (plain));
    }

    float uniform (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); }
    long long seconds (double low, double high) { return (long long) (sampleRate * std::uniform_real_distribution<double> (low, high) (random)); }

    // The next thing the user or the host's automation does, after a pause.
    void startEvent()
    {
        const auto choice = probeWaiting ? 11u : random() % 25;
        if (choice < 11)
            startBurst();
        else if (choice < 18)
            startProbe();
        else if (choice < 22)
            freezeAction();
        else if (choice < 24)
            clear();
        else
            startSilence();
        nextEvent = position + seconds (0.1, 2.0);
    }

    // One to four lanes at once, each ramping to a new value over up to three seconds.
    void startBurst()
    {
        ++report.bursts;
        ramps.clear();
        const int lanes = 1 + (int) (random() % 4);
        for (int lane = 0; lane < lanes; ++lane)
        {
            Ramp ramp;
            ramp.parameter = (int) (random() % (unsigned) Parameters::count);
            ramp.from = parameter (live, ramp.parameter).getValue();
            ramp.to = uniform (0.0f, 1.0f);
            ramp.length = std::max (1L, (long) (seconds (0.05, 3.0) / 256));
            ramps.push_back (ramp);
        }
    }

    // One parameter steps, on the live processor only, as an automation
    // point or a click on a control does; the twin follows after the window.
    void startProbe()
    {
        // Probes wait for a sustained chord.
        if (! music.playingChord())
        {
            probeWaiting = true;
            return;
        }
        probeWaiting = false;
        probe.parameter = (int) (nextProbe++ % (long) (Parameters::count + 1));
        probe.end = position + (long long) (probeSeconds * sampleRate);
        probe.jumpWith = probe.jumpStill = probe.peakWith = probe.peakStill = 0.0f;
        if (probe.parameter == Parameters::count)
        {
            live.requestClear();
            blockEvents |= clearEvent;
            return;
        }
        auto& p = parameter (live, probe.parameter);
        const auto steps = p.getNumSteps();
        const bool discrete = steps <= 16;
        // Continuous parameters move by up to a quarter of their travel; choices to another item.
        probe.value = discrete ? (p.getValue() < 0.5f ? 1.0f : 0.0f)
                               : juce::jlimit (0.0f, 1.0f, p.getValue() + uniform (-0.25f, 0.25f));
        set (probe.parameter, probe.value, false);
    }

    void finishProbe()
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
            result.worstClickIndex = std::max (result.worstClickIndex, ratio / std::max (levelRatio, 1.0f));
        }
        probe.parameter = -1;
    }

    void freezeAction()
    {
        const auto freezeIndex = (int) Parameters::indexOf (Parameters::Handle::freeze);
        const bool frozen = parameter (live, freezeIndex).getValue() >= 0.5f;
        if (! frozen)
        {
            setPlain (Parameters::Handle::freezeMode, (float) (random() % 2));
            setPlain (Parameters::Handle::freeze, 1.0f);
            ++report.freezes;
        }
        else if (random() % 2 == 0)
        {
            live.requestRefreeze();
            twin.requestRefreeze();
            blockEvents |= refreezeEvent;
            ++report.refreezes;
        }
        else
            setPlain (Parameters::Handle::freeze, 0.0f);
    }

    void clear()
    {
        live.requestClear();
        twin.requestClear();
        blockEvents |= clearEvent;
        ++report.clears;
    }

    // Freeze off, the automation at rest: the music stops until both engines sleep.
    void startSilence()
    {
        ramps.clear();
        setPlain (Parameters::Handle::freeze, 0.0f);
        music.startSilence();
        silenceEnd = -1;
        silenceLimit = position + (long long) (sampleRate * 150.0);
        ++report.silences;
    }

    void processBlock()
    {
        const int numSamples = (int) std::min<long long> (blockSizes[random() % std::size (blockSizes)], totalSamples - position);

        for (auto& ramp : ramps)
            if (ramp.done < ramp.length)
            {
                ++ramp.done;
                set (ramp.parameter, ramp.from + (ramp.to - ramp.from) * (float) ramp.done / (float) ramp.length);
            }
        const bool bursting = ! ramps.empty();
        ramps.erase (std::remove_if (ramps.begin(), ramps.end(), [] (const Ramp& r) { return r.done >= r.length; }), ramps.end());
        // A pause after each burst.
        if (bursting && ramps.empty())
            nextEvent = position + seconds (0.1, 2.0);

        liveBuffer.setSize (2, numSamples, false, false, true);
        twinBuffer.setSize (2, numSamples, false, false, true);
        const bool wasAsleep = live.engineAsleep();
        music.fill (liveBuffer, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            twinBuffer.copyFrom (ch, 0, liveBuffer, ch, 0, numSamples);

        const double before = threadCpuSeconds();
        live.processBlock (liveBuffer, midi);
        const double cost = threadCpuSeconds() - before;
        twin.processBlock (twinBuffer, midi);

        for (const auto* buffer : { &liveBuffer, &twinBuffer })
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    report.nonFinite += std::isfinite (buffer->getSample (ch, i)) ? 0 : 1;

        const bool asleep = live.engineAsleep();
        ++report.blocks;
        if (asleep)
            ++report.asleepBlocks;
        else if (const auto histogram = costs.find (numSamples); histogram != costs.end() && position >= warmUp)
            histogram->second.add (cost, blockEvents | (wasAsleep ? wakeEvent : 0u));
        blockEvents = 0;
        if (asleep && ! wasAsleep)
            ++report.sleeps;

        const auto liveJump = maxJump (liveBuffer, 0, numSamples, liveLast);
        const auto twinJump = maxJump (twinBuffer, 0, numSamples, twinLast);
        if (probe.parameter >= 0)
        {
            probe.jumpWith = std::max (probe.jumpWith, liveJump);
            probe.jumpStill = std::max (probe.jumpStill, twinJump);
            probe.peakWith = std::max (probe.peakWith, peak (liveBuffer, numSamples));
            probe.peakStill = std::max (probe.peakStill, peak (twinBuffer, numSamples));
        }

        // A wake's first 20 ms against the next 20 ms of the same music.
        if (wasAsleep && ! asleep)
        {
            ++report.wakes;
            if (music.chord())
                wake = { position, 0.0f, 0.0f };
        }
        if (wake.start >= 0)
        {
            const auto window = (long long) (0.02 * sampleRate);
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

        position += numSamples;

        if (probe.parameter >= 0 && position >= probe.end)
            finishProbe();

        if (music.inSilence())
        {
            if (silenceEnd < 0 && asleep && twin.engineAsleep())
                silenceEnd = position + seconds (0.5, 3.0);
            if ((silenceEnd >= 0 && position >= silenceEnd) || position >= silenceLimit)
            {
                music.stopSilence();
                nextEvent = position + seconds (0.5, 3.0);
            }
        }
    }

    void finishCosts()
    {
        for (const auto& [size, histogram] : costs)
        {
            report.cpuSeconds += histogram.total;
            if (histogram.blocks < 16)
                continue;
            const auto median = histogram.median();
            report.blockCosts.push_back ({ size, histogram.blocks, 1.0e6 * median, 1.0e6 * histogram.quantile (0.999),
                                           1.0e6 * histogram.slowest, histogram.above (4.0 * median), histogram.slowestEvents });
        }
    }

    struct Probe
    {
        int parameter = -1;
        float value = 0.0f;
        long long end = 0;
        float jumpWith = 0.0f, jumpStill = 0.0f, peakWith = 0.0f, peakStill = 0.0f;
    };

    struct Wake
    {
        long long start = -1;
        float first = 0.0f, after = 0.0f;
    };

    double sampleRate;
    long long totalSamples;
    long long warmUp = 0;
    VelmoraProcessor live, twin;
    juce::AudioBuffer<float> liveBuffer, twinBuffer;
    juce::MidiBuffer midi;
    Music music;
    std::mt19937 random;
    long long position = 0, nextEvent = 0, silenceEnd = -1, silenceLimit = 0;
    std::vector<Ramp> ramps;
    Probe probe;
    long nextProbe = 0;
    bool probeWaiting = false;
    Wake wake;
    std::array<float, 2> liveLast {}, twinLast {};
    std::map<int, CostHistogram> costs;
    std::uint32_t blockEvents = 0;
    int blocksSincePump = 0;
    Report report;
};
} // namespace

namespace
{
const char* parameterName (size_t index)
{
    return index < Parameters::table().size() ? Parameters::table()[index].id : "CLEAR";
}

void print (const Report& r)
{
    std::printf ("\n== %.0f Hz: %.0f s of audio in %.1f s of processing CPU (%.0fx real time, live instance only)\n",
                 r.rate, r.audioSeconds, r.cpuSeconds, r.cpuSeconds > 0.0 ? r.audioSeconds / r.cpuSeconds : 0.0);
    std::printf ("events: %ld blocks (%ld asleep), %ld automation bursts, %ld parameter moves, %ld freezes, %ld refreezes, "
                 "%ld CLEARs, %ld silences, %ld sleeps, %ld wakes\n",
                 r.blocks, r.asleepBlocks, r.bursts, r.automationMoves, r.freezes, r.refreezes, r.clears, r.silences, r.sleeps, r.wakes);
    std::printf ("non-finite samples: %ld (goal 0)\n", r.nonFinite);
    std::printf ("largest sample-to-sample jump in the 100 ms after a step (on a chord), changed against still (twin), worst probe per parameter:\n");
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
    static const char* const requests[] { "CLEAR", "refreeze", "wake" };
    std::printf ("slowest block against the median, per block size (thread CPU time of processBlock alone, awake blocks; goal < 4):\n");
    for (const auto& c : r.blockCosts)
    {
        std::printf ("  %4d samples: %7ld blocks, median %6.1f us, 99.9 %% %6.1f us = %4.2fx, slowest %7.1f us = %5.2fx, %ld over 4x; slowest after:",
                     c.size, c.blocks, c.medianMicroseconds, c.permilleMicroseconds, c.permilleMicroseconds / c.medianMicroseconds,
                     c.slowestMicroseconds, c.slowestMicroseconds / c.medianMicroseconds, c.aboveFourTimes);
        for (size_t i = 0; i < Parameters::table().size() + 3; ++i)
            if ((c.slowestEvents >> i) & 1u)
                std::printf (" %s", i < Parameters::table().size() ? Parameters::table()[i].id : requests[i - Parameters::table().size()]);
        std::printf ("%s\n", c.slowestEvents == 0 ? " nothing" : "");
    }
    std::printf ("resident memory: %ld KiB after warm-up, %ld KiB at the end (%+ld KiB; goal flat)\n",
                 r.residentStartKiB, r.residentEndKiB, r.residentEndKiB - r.residentStartKiB);
}

bool parse (int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--seconds" && hasValue)
            options.seconds = std::atof (argv[++i]);
        else if (arg == "--rate" && hasValue)
            options.rates.push_back (std::atof (argv[++i]));
        else if (arg == "--seed" && hasValue)
            options.seed = (unsigned) std::strtoul (argv[++i], nullptr, 10);
        else if (arg == "--check")
            options.check = true;
        else
            return false;
    }
    if (options.rates.empty())
        options.rates = { 44100.0, 48000.0, 96000.0 };
    return options.seconds > 0.0
           && std::all_of (options.rates.begin(), options.rates.end(), [] (double r) { return r >= 8000.0 && r <= 384000.0; });
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: velmora_soak [--seconds 3600] [--rate 48000]... [--seed 1] [--check]\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    bool failed = false;
    for (const auto rate : options.rates)
    {
        const auto report = Soak (rate, options.seed, options.seconds).run();
        print (report);
        failed = failed || report.nonFinite != 0 || report.residentEndKiB - report.residentStartKiB > allowedGrowthKiB;
    }
    if (options.check && failed)
    {
        std::printf ("\nFAILED: non-finite samples or resident memory grew by more than %ld KiB\n", allowedGrowthKiB);
        return 1;
    }
    return 0;
}
