// What happens during the soak: the host's automation in bursts, probed steps,
// freezes and refreezes, CLEARs and silences long enough for the engine to sleep.

#include "tools/soak/Soak.h"

#include <algorithm>

namespace velmora::soak
{
namespace
{
// A probe's window: longer than every smoother's glide (20 and 50 ms).
constexpr double probeSeconds = 0.1;
} // namespace

// What a host does between blocks: its automation, through the notification.
void Soak::set (int index, float normalised, bool onTwin)
{
    if (parameter (live, index).getValue() != normalised)
        blockEvents |= 1u << index;
    parameter (live, index).setValueNotifyingHost (normalised);
    if (onTwin)
        parameter (twin, index).setValueNotifyingHost (normalised);
    ++report.automationMoves;
}

void Soak::setPlain (Parameters::Handle handle, float plain)
{
    const auto index = (int) Parameters::indexOf (handle);
    set (index, parameter (live, index).convertTo0to1 (plain));
}

float Soak::uniform (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); }
long long Soak::seconds (double low, double high) { return (long long) (sampleRate * std::uniform_real_distribution<double> (low, high) (random)); }

// The next thing the user or the host's automation does, after a pause.
void Soak::startEvent()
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
void Soak::startBurst()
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
void Soak::startProbe()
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

void Soak::freezeAction()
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

void Soak::clear()
{
    live.requestClear();
    twin.requestClear();
    blockEvents |= clearEvent;
    ++report.clears;
}

// Freeze off, the automation at rest: the music stops until both engines sleep.
void Soak::startSilence()
{
    ramps.clear();
    setPlain (Parameters::Handle::freeze, 0.0f);
    music.startSilence();
    silenceEnd = -1;
    silenceLimit = position + (long long) (sampleRate * 150.0);
    ++report.silences;
}

// Each lane's next value, at the start of a block.
void Soak::stepRamps()
{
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
}

// The music comes back a little after both engines have fallen asleep, or at the latest after 150 s.
void Soak::followSilence (bool asleep)
{
    if (! music.inSilence())
        return;
    if (silenceEnd < 0 && asleep && twin.engineAsleep())
        silenceEnd = position + seconds (0.5, 3.0);
    if ((silenceEnd >= 0 && position >= silenceEnd) || position >= silenceLimit)
    {
        music.stopSilence();
        nextEvent = position + seconds (0.5, 3.0);
    }
}
} // namespace velmora::soak
