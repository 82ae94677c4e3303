#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "parameters/ParameterTable.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

// One input side at a time, each output channel judged on its own: a path
// that drops, swaps or mirrors a channel shows on the side it should not.
namespace
{
using velmora::Engine;
using velmora::Settings;

constexpr double rate = 48000.0;

// The only place these tests choose a freeze mode.
void setDualFreeze (Settings& settings, bool dual) { settings.freezeMode = dual ? velmora::FreezeMode::dual : velmora::FreezeMode::single; }

enum Side { left = 0, right = 1 };
const char* name (Side side) { return side == left ? "left" : "right"; }
constexpr Side sides[] { left, right };

using Signal = std::vector<std::vector<float>>; // one vector per channel

Signal silence (int channels, double seconds) { return Signal ((size_t) channels, std::vector<float> ((size_t) (seconds * rate), 0.0f)); }

// Noise on one side, silence on the other.
Signal oneSided (Side side, double seconds, float amplitude, int seed = 5)
{
    auto signal = silence (2, seconds);
    juce::Random random (seed);
    for (auto& s : signal[(size_t) side])
        s = amplitude * (2.0f * random.nextFloat() - 1.0f);
    return signal;
}

Signal append (Signal a, const Signal& b)
{
    for (size_t ch = 0; ch < a.size(); ++ch)
        a[ch].insert (a[ch].end(), b[ch].begin(), b[ch].end());
    return a;
}

// The index of a time since the start of a recording.
size_t at (double seconds) { return (size_t) (seconds * rate); }

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

double levelDb (const std::vector<float>& x, size_t from, size_t to) { return 10.0 * std::log10 (std::max (energy (x, from, to) / (double) (to - from), 1.0e-30)); }

double correlation (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
{
    double ab = 0.0;
    for (size_t i = from; i < to; ++i)
        ab += (double) a[i] * b[i];
    return ab / std::sqrt (std::max (energy (a, from, to) * energy (b, from, to), 1.0e-60));
}

// Where two recordings first differ (-1: nowhere).
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return (long) std::min (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return (long) i;
    return -1;
}

// The first sample that is not zero.
size_t firstSound (const std::vector<float>& x)
{
    size_t i = 0;
    while (i < x.size() && x[i] == 0.0f)
        ++i;
    return i;
}

// Each input side feeds its own half of the network's lines; each output
// takes every other line of both halves. So an impulse on one side first
// reaches each output through a known line: the left input through line 0
// (left output) and line 1 (right output), the right input through lines 4
// and 5.
struct FirstLines
{
    Side side;
    int line[2]; // per output
};
constexpr FirstLines firstLines[] { { left, { 0, 1 } }, { right, { 4, 5 } } };

double lineDelaySamples (int line, float sizePercent)
{
    return velmora::Fdn::baseDelayMs[line] * velmora::Fdn::smallestScale * std::pow (velmora::Fdn::scaleSpan, sizePercent * 0.01) * 0.001 * rate;
}

// An engine run in blocks, its output and spectrum taps recorded per sample.
struct Rig
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Settings settings = Parameters::defaults();
    int channels;
    Signal output = Signal (2);
    std::vector<float> inputTap, tailTap, frozenTap;

    explicit Rig (int numChannels = 2, bool sleepAllowed = false) : channels (numChannels)
    {
        settings.mixPercent = 100.0f;
        settings.shimmerPercent = 0.0f;
        settings.modulationPercent = 0.0f;
        settings.preDelayMs = 0.0f;
        settings.lowCutHz = 20.0f;
        settings.highCutHz = 20000.0f;
        settings.dampingHz = 20000.0f;
        settings.widthPercent = 100.0f;
        settings.duckPercent = 0.0f;
        settings.outputDb = 0.0f;
        engine->setSleepAllowed (sleepAllowed);
    }

    void prepare()
    {
        engine->setSettings (settings);
        engine->prepare (rate, 512);
        engine->setSpectrumTapsActive (true);
    }

    // Runs `input` (its first `channels` vectors) in blocks; returns the output
    // and appends it and the taps to the recordings.
    Signal run (Signal input, int block = 512)
    {
        input.resize ((size_t) channels);
        const auto& taps = engine->spectrumTaps();
        const auto length = (int) input[0].size();
        for (int start = 0; start < length; start += block)
        {
            const int n = std::min (block, length - start);
            std::vector<float*> pointers;
            for (auto& channel : input)
                pointers.push_back (channel.data() + start);
            const auto written = (juce::uint32) taps.input.written.load();
            engine->setSettings (settings);
            engine->process (pointers.data(), pointers.data(), channels, n);
            for (int i = 0; i < n; ++i)
            {
                const auto slot = (written + (juce::uint32) i) & (juce::uint32) velmora::SpectrumTap::mask;
                inputTap.push_back (taps.input.load (slot));
                tailTap.push_back (taps.tail.load (slot));
                frozenTap.push_back (taps.frozen.load (slot));
            }
        }
        for (size_t ch = 0; ch < input.size(); ++ch)
            output[ch].insert (output[ch].end(), input[ch].begin(), input[ch].end());
        return input;
    }

    // Silent blocks of `block` samples until the engine sleeps.
    bool sleepInSilence (int block = 512)
    {
        for (int b = 0; b < 2000 && ! engine->isAsleep(); ++b)
            run (silence (channels, block / rate), block);
        return engine->isAsleep();
    }
};
} // namespace

// At 0 % mix the output is the input: each channel's own, and nothing of the
// other, whether the engine runs or sleeps (then the dry path is a block
// copy), also while the mix still glides.
TEST (StereoPath, TheDryMixKeepsEachChannelOnItsOwnSide)
{
    struct Case
    {
        const char* name;
        bool asleep;
        float amplitude;  // below -120 dBFS the engine sleeps on
        float mixPercent; // set after preparing at 0 %
        float lowestGain, highestGain;
    };
    const Case cases[] {
        { "awake", false, 0.3f, 0.0f, 1.0f, 1.0f },
        { "asleep", true, 5.0e-7f, 0.0f, 1.0f, 1.0f },
        { "asleep while the mix glides to 60 %", true, 5.0e-7f, 60.0f, 0.39f, 1.0f },
    };
    for (const auto& c : cases)
        for (const Side side : sides)
        {
            const auto label = std::string (c.name) + ", " + name (side) + " input";
            Rig rig (2, c.asleep);
            rig.settings.mixPercent = 0.0f;
            rig.prepare();
            rig.settings.mixPercent = c.mixPercent;
            // Short blocks: the engine falls asleep before a 20 ms glide ends.
            if (c.asleep)
            {
                ASSERT_TRUE (rig.sleepInSilence (32)) << label;
            }

            const auto input = oneSided (side, 0.05, c.amplitude);
            const auto out = rig.run (input, 32);
            EXPECT_EQ (rig.engine->isAsleep(), c.asleep) << label;
            const auto other = (size_t) (1 - side);
            for (size_t i = 0; i < input[0].size(); ++i)
            {
                const float in = input[(size_t) side][i], y = out[(size_t) side][i];
                ASSERT_GE (y * in, c.lowestGain * in * in) << label << ", sample " << i;
                ASSERT_LE (y * in, c.highestGain * in * in) << label << ", sample " << i;
                ASSERT_EQ (out[other][i], 0.0f) << label << ", the other side at sample " << i;
            }
        }
}

// An impulse on one side reaches each output first through the line
// firstLines names; before that each output is silent, after it both carry the tail.
TEST (StereoPath, TheTailReachesEachOutputThroughTheFirstLineOfItsInputSide)
{
    for (const auto& c : firstLines)
    {
        Rig rig;
        rig.settings.sizePercent = 0.0f;
        rig.prepare();
        auto input = silence (2, 1.0);
        input[(size_t) c.side][0] = 0.5f;
        const auto out = rig.run (input);
        double tailDb[2];
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_NEAR ((double) firstSound (out[ch]), lineDelaySamples (c.line[ch], 0.0f), 3.0) << name (c.side) << " input, output " << ch;
            tailDb[ch] = levelDb (out[ch], at (0.1), at (0.6));
        }
        EXPECT_GT (std::min (tailDb[0], tailDb[1]), -60.0) << name (c.side) << " input";
        EXPECT_NEAR (tailDb[0], tailDb[1], 3.0) << name (c.side) << " input";
    }
}

// A new layer takes in what the input plays during the first 50 ms after its
// capture, on the side it plays: an impulse at the capture of an empty tail,
// with the mix then turned down to leave the layer (kept at its captured mix)
// alone on the output, first reaches each output through the line of its side.
TEST (StereoPath, ANewLayerKeepsEachInputSideOnItsOwnLines)
{
    constexpr float size = 100.0f; // the first line arrives after the mix has glided out
    for (const bool dual : { false, true })
        for (const auto& c : firstLines)
        {
            const auto label = std::string (dual ? "Dual, " : "Single, ") + name (c.side) + " input";
            Rig rig;
            rig.settings.sizePercent = size;
            setDualFreeze (rig.settings, dual);
            rig.prepare();
            rig.settings.freeze = true;
            auto impulse = silence (2, 32 / rate);
            impulse[(size_t) c.side][0] = 0.5f;
            auto out = rig.run (impulse, 32);
            rig.settings.mixPercent = 0.0f;
            out = append (out, rig.run (silence (2, 0.3), 32));
            for (size_t ch = 0; ch < 2; ++ch)
                EXPECT_NEAR ((double) firstSound (out[ch]), lineDelaySamples (c.line[ch], size), 3.0) << label << ", output " << ch;
        }
}

// The level matching pulls a frozen layer (brighter than the damped tail it
// copies) down to 1.5 dB under the live tail it replaced, channel by channel:
// each output channel ends up the same distance under its own channel's
// live level, so the tail's balance survives the freeze.
TEST (StereoPath, LevelMatchingHoldsEachChannelUnderItsOwnLiveLevel)
{
    for (const Side side : sides)
    {
        Rig rig;
        rig.settings.dampingHz = 2000.0f;
        rig.prepare();
        const auto live = rig.run (oneSided (side, 2.0, 0.3f));
        rig.settings.freeze = true;
        const auto frozen = rig.run (silence (2, 3.5));
        double underLive[2];
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // The live level as the matcher hears it: the power through a 200 ms one-pole.
            const double k = std::exp (-1.0 / (0.2 * rate));
            double power = 0.0;
            for (const float y : live[ch])
                power = k * power + (1.0 - k) * y * y;
            underLive[ch] = levelDb (frozen[ch], at (2.5), at (3.5)) - 10.0 * std::log10 (power);
            EXPECT_NEAR (underLive[ch], -1.5, 0.5) << name (side) << " input, output " << ch;
        }
        EXPECT_NEAR (underLive[0], underLive[1], 0.2) << name (side) << " input";
    }
}

// The ducker listens to both inputs: either alone, loud, pulls each output
// channel's tail down by the full 24 dB.
TEST (StereoPath, TheDuckerHearsEitherInputAndDucksBothOutputs)
{
    for (const Side side : sides)
    {
        Rig ducked, open;
        ducked.settings.duckPercent = 100.0f;
        ducked.prepare();
        open.prepare();
        const auto input = oneSided (side, 0.6, 0.3f);
        const auto a = ducked.run (input);
        const auto b = open.run (input);
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (levelDb (a[ch], at (0.3), at (0.6)) - levelDb (b[ch], at (0.3), at (0.6)), -24.0, 0.5)
                << name (side) << " input, output " << ch;
    }
}

// A sleeping engine wakes for a sound on either input, and plays as one that
// never slept, on each output channel.
TEST (StereoPath, EitherInputWakesASleepingEngine)
{
    for (const Side side : sides)
    {
        Rig sleeper (2, true), awake;
        sleeper.prepare();
        awake.prepare();
        ASSERT_TRUE (sleeper.sleepInSilence()) << name (side);
        awake.run (silence (2, (double) sleeper.output[0].size() / rate));

        const auto input = append (oneSided (side, 0.2, 0.3f), silence (2, 0.5));
        bool sleptWhileItPlayed = false;
        Signal a (2), b (2);
        for (size_t start = 0; start < input[0].size(); start += 512)
        {
            Signal block (2);
            for (size_t ch = 0; ch < 2; ++ch)
                block[ch].assign (input[ch].begin() + (long) start, input[ch].begin() + (long) std::min (start + 512, input[ch].size()));
            a = append (a, sleeper.run (block));
            b = append (b, awake.run (block));
            sleptWhileItPlayed = sleptWhileItPlayed || (start < at (0.2) && sleeper.engine->isAsleep());
        }
        EXPECT_FALSE (sleptWhileItPlayed) << name (side);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            double largest = 0.0;
            for (size_t i = 0; i < a[ch].size(); ++i)
                largest = std::max (largest, (double) std::abs (a[ch][i] - b[ch][i]));
            EXPECT_LT (largest, 1.0e-6) << name (side) << " input, output " << ch;
            EXPECT_GT (levelDb (a[ch], at (0.3), at (0.7)), -60.0) << name (side) << " input, output " << ch;
        }
    }
}

// The display's input curve is the mean of the two inputs, awake or asleep;
// its tail and frozen curves the means of the two wet and the two frozen
// channels: at 100 % mix, with no input, each the mean of the outputs.
TEST (StereoPath, TheSpectrumTapsHearBothChannels)
{
    for (const Side side : sides)
    {
        for (const bool asleep : { false, true })
        {
            Rig rig (2, asleep);
            rig.prepare();
            if (asleep)
            {
                ASSERT_TRUE (rig.sleepInSilence()) << name (side);
            }
            const auto start = rig.inputTap.size();
            const auto input = oneSided (side, 0.1, asleep ? 5.0e-7f : 0.3f);
            rig.run (input);
            EXPECT_EQ (rig.engine->isAsleep(), asleep) << name (side);
            for (size_t i = 0; i < input[0].size(); ++i)
                ASSERT_EQ (rig.inputTap[start + i], 0.5f * input[(size_t) side][i]) << name (side) << (asleep ? ", asleep" : ", awake") << ", sample " << i;
        }

        Rig rig;
        rig.prepare();
        rig.run (oneSided (side, 0.3, 0.3f));
        const auto tailStart = rig.output[0].size();
        rig.run (silence (2, 0.5));
        rig.settings.freeze = true;
        rig.run (silence (2, 1.5)); // Single: the live network is silent once the stash has rung out
        const auto frozenStart = rig.output[0].size();
        rig.run (silence (2, 0.2));

        const struct { const char* name; const std::vector<float>& tap; size_t from, to; } curves[] {
            { "tail", rig.tailTap, tailStart, tailStart + at (0.5) },
            { "frozen", rig.frozenTap, frozenStart, rig.output[0].size() },
        };
        for (const auto& curve : curves)
        {
            double largest = 0.0, difference = 0.0;
            for (size_t i = curve.from; i < curve.to; ++i)
            {
                const double mean = 0.5 * ((double) rig.output[0][i] + rig.output[1][i]);
                largest = std::max (largest, std::abs (mean));
                difference = std::max (difference, std::abs (curve.tap[i] - mean));
            }
            EXPECT_GT (largest, 1.0e-3) << name (side) << " input, " << curve.name;
            EXPECT_LT (difference, 1.0e-6 * largest) << name (side) << " input, " << curve.name;
        }
    }
}

// One channel in and out: the mean of the stereo outputs for the same signal
// on both sides, frozen layers included, and the same display curves.
TEST (StereoPath, MonoFoldsDownTheLiveTailAndTheFrozenLayers)
{
    for (const bool dual : { false, true })
    {
        Rig stereo (2), mono (1);
        for (auto* rig : { &stereo, &mono })
        {
            rig->settings.mixPercent = 70.0f;
            setDualFreeze (rig->settings, dual);
            rig->prepare();
        }
        auto burst = oneSided (left, 0.4, 0.3f);
        burst[1] = burst[0];
        const auto script = [&burst] (Rig& rig)
        {
            rig.run (burst);
            rig.settings.freeze = true;
            rig.run (burst);
            rig.run (silence (2, 1.2));
            rig.settings.freeze = false;
            rig.run (silence (2, 0.5));
        };
        script (stereo);
        script (mono);

        const auto label = dual ? "Dual" : "Single";
        double difference = 0.0, spread = 0.0;
        for (size_t i = 0; i < mono.output[0].size(); ++i)
        {
            spread = std::max (spread, (double) std::abs (stereo.output[0][i] - stereo.output[1][i]));
            difference = std::max (difference, (double) std::abs (mono.output[0][i] - 0.5f * (stereo.output[0][i] + stereo.output[1][i])));
        }
        EXPECT_GT (spread, 1.0e-3) << label; // the channels differ, so a fold-down that drops one shows
        EXPECT_LT (difference, 1.0e-6) << label;
        EXPECT_EQ (firstDifference (mono.inputTap, stereo.inputTap), -1) << label << ", input curve";
        EXPECT_EQ (firstDifference (mono.tailTap, stereo.tailTap), -1) << label << ", tail curve";
        EXPECT_EQ (firstDifference (mono.frozenTap, stereo.frozenTap), -1) << label << ", frozen curve";
    }
}

// A freeze hands each channel's tail on: with a long decay and nearly no
// damping the stash rings the live tail out while the layer, a copy of the
// same network, fades in over a second, so each output channel goes on as the
// tail it would have played unfrozen: closely through the crossfade, and
// afterwards (the layer undamped now, drifting from it) still far more like
// its own channel's tail than the other's. In Dual mode the input may go on
// across the capture: what it plays in the first 50 ms lands in the stash and
// the new layer, then in the live network, and stays on its own side.
TEST (StereoPath, FreezingCarriesEachChannelsTailOn)
{
    struct Window
    {
        double from, to;             // seconds after the freeze switch
        double lowestCorrelation;    // with the unfrozen tail of the same channel
        double leadOverTheOtherSide; // of that over the correlation with the other channel
    };
    struct Case
    {
        const char* name;
        bool dual;
        double playsBefore, playsAfter; // the input's seconds before and after the freeze switch
        std::vector<Window> windows;
        double levelFrom, levelTo, levelToleranceDb; // where and how closely each channel keeps the unfrozen tail's level
    };
    const std::vector<Window> crossfadeAndHold { { 0.5, 1.0, 0.7, 0.4 }, { 1.0, 2.0, 0.45, 0.25 } };
    const Case cases[] {
        { "Single, the tail captured", false, 0.4, 0.0, crossfadeAndHold, 0.5, 1.0, 1.5 },
        { "Dual, the input going on across the capture", true, 0.4, 0.2, crossfadeAndHold, 0.5, 1.0, 1.5 },
        { "Dual, an empty tail captured and the input starting with it", true, 0.0, 0.05, { { 0.0, 0.3, 0.99, 0.5 } }, 0.0, 0.3, 0.5 },
    };

    for (const auto& c : cases)
        for (const Side side : sides)
        {
            const auto label = std::string (c.name) + ", " + name (side) + " input";
            Rig frozen, live;
            for (auto* rig : { &frozen, &live })
            {
                rig->settings.decaySeconds = 20.0f;
                setDualFreeze (rig->settings, c.dual);
                rig->prepare();
            }
            const auto before = oneSided (side, c.playsBefore, 0.3f, 11);
            const auto after = append (oneSided (side, c.playsAfter, 0.3f, 12), silence (2, 2.0));
            frozen.run (before);
            live.run (before);
            frozen.settings.freeze = true;
            const auto a = frozen.run (after);
            const auto b = live.run (after);
            for (size_t ch = 0; ch < 2; ++ch)
            {
                const auto where = label + ", output " + std::to_string (ch);
                for (const auto& w : c.windows)
                {
                    const auto from = at (w.from), to = at (w.to);
                    const double same = correlation (a[ch], b[ch], from, to), other = correlation (a[ch], b[1 - ch], from, to);
                    EXPECT_GT (same, w.lowestCorrelation) << where << ", " << w.from << " s on";
                    EXPECT_GT (same - other, w.leadOverTheOtherSide) << where << ", " << w.from << " s on";
                }
                EXPECT_NEAR (levelDb (a[ch], at (c.levelFrom), at (c.levelTo)), levelDb (b[ch], at (c.levelFrom), at (c.levelTo)), c.levelToleranceDb) << where;
            }
        }
}
