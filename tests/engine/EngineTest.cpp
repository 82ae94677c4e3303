#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "engine/Engine.h"
#include "parameters/ParameterTable.h"

#include <cmath>
#include <memory>
#include <vector>

// The engine's constants, each pinned by a property it produces: time
// constants, ramps, shapes, signs and levels.
namespace
{
using velmora::Engine;
using velmora::Settings;

// An engine with its settings, run in blocks from signals held here.
struct Rig
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Settings settings = Parameters::defaults();
    double rate;
    int channels;

    explicit Rig (double sampleRate = 48000.0, int numChannels = 2, int maximumBlock = 512)
        : rate (sampleRate), channels (numChannels)
    {
        settings.shimmerPercent = 0.0f;
        settings.mixPercent = 100.0f;
        prepare (maximumBlock);
    }

    void prepare (int maximumBlock = 512)
    {
        engine->setSettings (settings);
        engine->prepare (rate, maximumBlock);
        engine->setSpectrumTapsActive (true);
    }

    // Runs `input` (one vector per channel) in blocks; returns the output per channel.
    std::vector<std::vector<float>> run (std::vector<std::vector<float>> signal, int block = 512)
    {
        const auto length = (int) signal[0].size();
        for (int start = 0; start < length; start += block)
        {
            const int n = std::min (block, length - start);
            std::vector<float*> pointers;
            for (auto& channel : signal)
                pointers.push_back (channel.data() + start);
            engine->setSettings (settings);
            engine->process (pointers.data(), pointers.data(), channels, n);
        }
        return signal;
    }

    std::vector<std::vector<float>> silence (double seconds) const
    {
        return std::vector<std::vector<float>> ((size_t) channels, std::vector<float> ((size_t) (seconds * rate), 0.0f));
    }

    std::vector<std::vector<float>> noise (double seconds, float amplitude, int seed = 3) const
    {
        juce::Random random (seed);
        auto signal = silence (seconds);
        for (auto& channel : signal)
            for (auto& s : channel)
                s = amplitude * (2.0f * random.nextFloat() - 1.0f);
        return signal;
    }
};

double rmsDb (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return 10.0 * std::log10 (std::max (sum / (double) (to - from), 1.0e-30));
}
} // namespace

TEST (EngineTest, FrozenLayersKeepTheMixOutputAndWidthCapturedWithThem)
{
    Rig rig;
    rig.settings.mixPercent = 50.0f;
    rig.settings.widthPercent = 0.0f; // the layer's left and right are then equal
    rig.run (rig.noise (1.0, 0.3f));
    rig.settings.freeze = true;
    rig.run (rig.silence (1.5)); // past the stash's fade-out
    const auto& layer = velmora::StageProbe::layer (velmora::StageProbe::freeze (*rig.engine), 0);
    ASSERT_TRUE (layer.active);
    EXPECT_FLOAT_EQ (layer.mix, 0.5f);
    EXPECT_FLOAT_EQ (layer.outputGain, 1.0f);
    EXPECT_FLOAT_EQ (layer.width, 0.0f);

    rig.settings.mixPercent = 100.0f;
    rig.settings.outputDb = 12.0f;
    rig.settings.widthPercent = 150.0f;
    const auto& taps = rig.engine->spectrumTaps();
    for (int block = 0; block < 10; ++block)
    {
        const auto written = (juce::uint32) taps.frozen.written.load();
        const auto out = rig.run (rig.silence (512 / rig.rate));
        // Single mode with no input: the output is the layer alone, at half its raw level.
        for (int i = 0; i < 512; ++i)
        {
            const float raw = taps.frozen.load ((written + (juce::uint32) i) & (juce::uint32) velmora::SpectrumTap::mask);
            ASSERT_EQ (out[0][(size_t) i], raw * 0.5f) << "block " << block << ", sample " << i;
            ASSERT_EQ (out[1][(size_t) i], out[0][(size_t) i]);
        }
    }
    EXPECT_GT (std::abs (taps.frozen.load (100)), 0.0f);
}

TEST (EngineTest, LevelMatchingHoldsTheLayer1Point5DecibelsUnderTheCapturedTail)
{
    Rig rig;
    rig.settings.dampingHz = 2000.0f; // a dark tail brightens when frozen, so matching must pull it down
    auto wet = [&rig] (double seconds, float level)
    {
        std::vector<float> values;
        const auto& taps = rig.engine->spectrumTaps();
        for (int b = 0; b < (int) (seconds * rig.rate / 512); ++b)
        {
            const auto written = (juce::uint32) taps.tail.written.load();
            rig.run (level > 0.0f ? rig.noise (512 / rig.rate, level, b) : rig.silence (512 / rig.rate));
            for (int i = 0; i < 512; ++i)
                values.push_back (taps.frozen.load ((written + (juce::uint32) i) & 8191u) + taps.tail.load ((written + (juce::uint32) i) & 8191u));
        }
        return values;
    };
    const auto before = wet (2.0, 0.3f);
    const double liveDb = rmsDb (before, before.size() - 24000, before.size());
    rig.settings.freezeMode = velmora::FreezeMode::dual; // Dual: the live reverb goes on, silent without input
    rig.settings.freeze = true;
    const auto after = wet (3.5, 0.0f);
    const double frozenDb = rmsDb (after, (size_t) (2.5 * rig.rate), (size_t) (3.5 * rig.rate));
    const auto& layer = velmora::StageProbe::layer (velmora::StageProbe::freeze (*rig.engine), 0);
    EXPECT_LT (layer.correctionL, 1.0f); // it did attenuate
    EXPECT_NEAR (frozenDb - liveDb, -1.5, 0.5) << "live " << liveDb << " dB, frozen " << frozenDb << " dB";
}

TEST (EngineTest, LayersFadeInAlongARaisedCosine)
{
    const struct { float progress, gain; } cases[] { { 0.0f, 0.0f }, { 0.25f, 0.14644661f }, { 0.5f, 0.5f }, { 0.75f, 0.85355339f }, { 1.0f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (velmora::FrozenLayer::fadeIn (c.progress), c.gain, 1.0e-6f) << c.progress;
}

// An impulse into the left input reaches lines 0 to 3; each first arrival lands
// where that line's modulated read delay (cur + m) + m sin(2 pi p) says, with
// the sign its injection and output tap give it.
TEST (EngineTest, ModulatedLinesArriveWhereTheirLfosPointAndWithTheirSigns)
{
    constexpr double fs = 48000.0;
    velmora::Fdn network;
    network.prepare (fs);
    network.configure ({ 0.0f, 5.0f, 20000.0, 0.5f }); // shortest lines, 1 ms depth, damping near open
    const double m = 0.001 * fs;
    const double a = std::exp (-velmora::twoPi<double> * 20000.0 / fs);

    std::vector<float> left (1200), right (1200);
    for (size_t n = 0; n < left.size(); ++n)
        network.process (n == 0 ? 1.0f : 0.0f, 0.0f, left[n], right[n], 0.0f);

    const double rates[] { 0.17, 0.23, 0.31, 0.37 };
    const double phases[] { 0.0, 0.618034, 0.236068, 0.854102 };
    for (int line = 0; line < 4; ++line)
    {
        // Solve n = r(n): the read at sample n uses the LFO phase after n + 1 steps.
        const double delay = velmora::StageProbe::targetDelay (network, line);
        double n = delay + m;
        for (int k = 0; k < 20; ++k)
            n = delay + m + m * std::sin (velmora::twoPi<double> * (phases[line] + (n + 1.0) * rates[line] / fs));
        // The damping one-pole delays a pulse's centroid by a / (1 - a) samples.
        const double expected = n + a / (1.0 - a);

        const auto& out = line % 2 == 0 ? left : right; // lines 0 and 2 feed the left tap, 1 and 3 the right
        const auto from = (size_t) (n - 8.0), to = (size_t) (n + 8.0);
        double sum = 0.0, moment = 0.0;
        for (size_t k = from; k < to; ++k)
        {
            sum += out[k];
            moment += (double) k * out[k];
        }
        EXPECT_NEAR (moment / sum, expected, 0.03) << "line " << line;
        // +1/2 or -1/2 injected, +1/2 or -1/2 tapped: every first arrival is positive,
        // its area the line's gain within the Doppler stretch of the moving read (0.3 %).
        EXPECT_NEAR (sum / (0.25 * velmora::StageProbe::decayGain (network, line)), 1.0, 0.003) << "line " << line;
    }
    for (size_t k = 0; k < 500; ++k)
        ASSERT_EQ (left[k], 0.0f) << "nothing before the shortest line";
}

TEST (EngineTest, SmoothersRampLinearlyOverTwentyMilliseconds)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        Rig rig (rate);
        rig.settings.mixPercent = 0.0f; // the output is then the input times the output gain
        rig.prepare();
        rig.run (rig.silence (0.1));
        rig.settings.outputDb = -24.0f;
        std::vector<std::vector<float>> ones (2, std::vector<float> ((size_t) (0.05 * rate), 1.0f));
        const auto out = rig.run (ones);
        const auto steps = (size_t) std::floor (0.02 * rate);
        const float target = std::pow (10.0f, -1.2f);
        EXPECT_NEAR (out[0][steps / 2 - 1], 0.5f * (1.0f + target), 1.0e-4f) << rate;
        EXPECT_NEAR (out[0][steps - 2], target + (1.0f - target) / (float) steps, 1.0e-4f) << rate;
        EXPECT_NEAR (out[0][steps - 1], target, 1.0e-5f) << rate;
        EXPECT_NEAR (out[0].back(), target, 1.0e-6f) << rate;
    }
}

TEST (EngineTest, ToneFiltersGlideMultiplicatively)
{
    Rig rig;
    rig.settings.lowCutHz = 100.0f;
    rig.prepare();
    rig.settings.lowCutHz = 1000.0f;
    rig.run (rig.silence (480 / rig.rate), 480);
    // Half way through the 20 ms glide: the geometric, not the arithmetic, mean.
    EXPECT_NEAR (velmora::StageProbe::lowCutFilter (velmora::StageProbe::inputStage (*rig.engine)).getCutoffFrequency(), std::sqrt (100.0f * 1000.0f), 0.5f);
    rig.run (rig.silence (480 / rig.rate), 480);
    EXPECT_NEAR (velmora::StageProbe::lowCutFilter (velmora::StageProbe::inputStage (*rig.engine)).getCutoffFrequency(), 1000.0f, 0.01f);
}

TEST (EngineTest, DuckerAttacksInFiveAndReleasesInHundredMilliseconds)
{
    constexpr double fs = 48000.0;
    velmora::Ducker ducker;
    ducker.prepare (fs);
    for (int i = 0; i < 240; ++i)
        ducker.process (1.0f, 1.0f);
    EXPECT_NEAR (ducker.envelope, 1.0f - std::exp (-1.0f), 1.0e-3f);
    for (int i = 0; i < 48000; ++i)
        ducker.process (1.0f, 1.0f);
    for (int i = 0; i < 4800; ++i)
        ducker.process (0.0f, 1.0f);
    EXPECT_NEAR (ducker.envelope, std::exp (-1.0f), 1.0e-3f);

    // Attenuation by envelope level: none at -50 dBFS, half at -35, full from -20.
    const struct { float envelopeDb, amount, gainDb; } cases[] {
        { -60.0f, 1.0f, 0.0f }, { -50.0f, 1.0f, 0.0f }, { -35.0f, 1.0f, -12.0f }, { -20.0f, 1.0f, -24.0f }, { -6.0f, 1.0f, -24.0f },
        { -6.0f, 0.5f, -12.0f }, { -6.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        ducker.envelope = juce::Decibels::decibelsToGain (c.envelopeDb);
        const float gain = ducker.process (ducker.envelope, c.amount);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (gain, -200.0f), c.gainDb, 0.01f) << c.envelopeDb << " dBFS x " << c.amount;
    }
}

TEST (EngineTest, ClearFadesForTwentyMillisecondsThenSilences)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        Rig rig (rate);
        rig.run (rig.noise (0.5, 0.3f));
        rig.engine->requestClear();
        const auto out = rig.run (rig.silence (0.05));
        const auto fade = (size_t) (0.02 * rate);
        // Still sounding, fading, just before the end of the fade; silent once everything is emptied.
        EXPECT_GT (std::abs (out[0][fade - 40]) + std::abs (out[0][fade - 41]), 0.0f) << rate;
        EXPECT_LT (rmsDb (out[0], fade - 100, fade - 2), rmsDb (out[0], 0, 100) - 20.0) << rate;
        for (size_t i = fade + 1; i < out[0].size(); ++i)
            ASSERT_EQ (out[0][i], 0.0f) << rate << " Hz, sample " << i;
        EXPECT_FALSE (velmora::StageProbe::clearRunning (*rig.engine));
    }
}

TEST (EngineTest, ShimmerHighPassSitsAtThirtyHertz)
{
    auto path = std::make_unique<velmora::ShimmerPath>();
    path->prepare (48000.0, velmora::ShimmerPath::Shifter::grains);
    // Second order: -3 dB at the cutoff, 12 dB an octave below it.
    const struct { double hz, gainDb, tolerance; } cases[] { { 30.0, -3.01, 0.05 }, { 10.0, -19.1, 0.3 }, { 300.0, 0.0, 0.05 } };
    for (const auto& c : cases)
    {
        auto highPass = velmora::StageProbe::highPass (*path); // the path's filter as configured, run on its own
        highPass.reset();
        double in = 0.0, out = 0.0;
        const int length = 96000;
        for (int n = 0; n < length; ++n)
        {
            const auto x = (float) std::sin (velmora::twoPi<double> * c.hz * n / 48000.0);
            float y = x, right = 0.0f;
            highPass.processPair (y, right);
            if (n >= length / 2)
            {
                in += (double) x * x;
                out += (double) y * y;
            }
        }
        EXPECT_NEAR (10.0 * std::log10 (out / in), c.gainDb, c.tolerance) << c.hz << " Hz";
    }
}

TEST (EngineTest, MonoOutputIsTheMeanOfTheStereoWetPair)
{
    Rig stereo (48000.0, 2), mono (48000.0, 1);
    const auto input = stereo.noise (0.5, 0.3f);
    auto burst = input;
    burst[1] = burst[0];
    for (auto* rig : { &stereo, &mono })
        rig->settings.mixPercent = 70.0f;
    stereo.prepare();
    mono.prepare();
    const auto both = stereo.run (burst);
    const auto one = mono.run ({ burst[0] });
    double largest = 0.0, difference = 0.0;
    for (size_t i = 0; i < one[0].size(); ++i)
    {
        largest = std::max (largest, (double) std::abs (both[0][i] - both[1][i]));
        difference = std::max (difference, (double) std::abs (one[0][i] - 0.5f * (both[0][i] + both[1][i])));
    }
    EXPECT_GT (largest, 1.0e-3); // the tank decorrelates the channels
    EXPECT_LT (difference, 1.0e-6);
}

// Settings arrive per block and every ramp runs per sample, so with steady
// settings the block length changes nothing, even past the prepared size.
TEST (EngineTest, BlocksLongerThanPreparedGiveTheSameOutput)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Rig small (rate, 2, 256), large (rate, 2, 256);
        for (auto* rig : { &small, &large })
        {
            rig->settings.shimmerPercent = 80.0f;
            rig->settings.shifter = velmora::Shifter::vocoder;
            rig->prepare (256);
        }
        const auto input = small.noise (0.6, 0.3f);
        const auto a = small.run (input, 256);
        const auto b = large.run (input, 4096);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < a[0].size(); ++i)
                ASSERT_EQ (a[(size_t) ch][i], b[(size_t) ch][i]) << rate << " Hz, channel " << ch << ", sample " << i;
    }
}

TEST (EngineTest, DecayHoldsAtEverySampleRate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Rig rig (rate);
        rig.settings.decaySeconds = 2.0f;
        rig.settings.modulationPercent = 0.0f;
        rig.prepare();
        rig.run (rig.noise (0.5, 0.3f));
        const auto tail = rig.run (rig.silence (2.0));
        // The tail's level falls 60 dB in 2 s: 30 dB a second.
        const auto at = [&] (double s) { return rmsDb (tail[0], (size_t) (s * rate), (size_t) ((s + 0.1) * rate)); };
        EXPECT_NEAR ((at (0.4) - at (1.4)), 30.0, 3.0) << rate;
    }
}

// FREEZE and UNFREEZE in quick succession on a quiet tail: the layer falls
// silent and retires before its fade-in ends, and the stash goes with it.
TEST (EngineTest, TheStashStopsWhenItsLayerRetiresEarly)
{
    Rig rig;
    rig.settings.decaySeconds = 0.5f;
    rig.run (rig.noise (0.3, 1.0e-4f));
    rig.settings.freeze = true;
    rig.run (rig.silence (512 / rig.rate));
    rig.settings.freeze = false;
    const auto& freeze = velmora::StageProbe::freeze (*rig.engine);
    int blocks = 0;
    while (velmora::StageProbe::layer (freeze, 0).active && blocks++ < 100)
        rig.run (rig.silence (512 / rig.rate));
    ASSERT_FALSE (velmora::StageProbe::layer (freeze, 0).active);
    EXPECT_LT (velmora::StageProbe::layer (freeze, 0).progress, 1.0f);
    EXPECT_FALSE (velmora::StageProbe::stashRunning (freeze));
    rig.run (rig.silence (2.0));
    EXPECT_FALSE (velmora::StageProbe::stashRunning (freeze));
}
