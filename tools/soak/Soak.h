#pragma once

#include "parameters/ParameterTable.h"
#include "processor/VelmoraProcessor.h"
#include "tools/soak/Measures.h"
#include "tools/soak/Music.h"
#include "tools/soak/Report.h"

#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace velmora::soak
{
// A host's automation lane for one parameter: a value per block along a ramp.
struct Ramp
{
    int parameter = -1;
    float from = 0.0f, to = 0.0f;
    long length = 0, done = 0;
};

// What happened just before a block: a bit per parameter moved, then CLEAR, refreeze, wake.
constexpr std::uint32_t clearEvent = 1u << Parameters::count, refreezeEvent = clearEvent << 1, wakeEvent = clearEvent << 2;

// One rate's run. The jumps are measured on a twin: a second processor gets
// the same input and the same automation, except that a probed change reaches
// it only after the window in which both outputs are compared. Their tails
// otherwise differ only by what earlier probes left, which every CLEAR and
// every sleep wipes out.
class Soak
{
public:
    Soak (double rate, unsigned seed, double seconds);

    Report run();

private:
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

    juce::RangedAudioParameter& parameter (VelmoraProcessor& p, int index);
    void processBlock();
    double processInstances (int numSamples);

    // The events, in Events.cpp.
    void set (int index, float normalised, bool onTwin = true);
    void setPlain (Parameters::Handle handle, float plain);
    float uniform (float low, float high);
    long long seconds (double low, double high);
    void startEvent();
    void startBurst();
    void startProbe();
    void freezeAction();
    void clear();
    void startSilence();
    void stepRamps();
    void followSilence (bool asleep);

    // The measures, in Measures.cpp.
    void countNonFinite (int numSamples);
    void countBlock (int numSamples, double cost, bool wasAsleep, bool asleep);
    void measureProbe (int numSamples, float liveJump, float twinJump);
    void measureWake (int numSamples, float liveJump, bool wasAsleep, bool asleep);
    void finishProbe();
    void finishCosts();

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
} // namespace velmora::soak
