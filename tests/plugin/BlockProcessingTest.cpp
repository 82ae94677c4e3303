/*
 * Drives the processor with synthetic signals and compares the result with values worked out by
 * hand: exact samples, energy ratios, decay times and ring buffer contents. A test sets parameters
 * in plain units, prepares the processor, then passes whole signals through a helper that cuts
 * them into blocks. The processor keeps its tail between runs within one test, so a test that
 * needs a fresh start prepares again. The tone filter test instead builds engines directly and
 * reads their inner state through the probe.
 */
#include <gtest/gtest.h>

#include "support/StageProbe.h"
#include "processor/VelmoraProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

using Parameters::Handle;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class BlockProcessingTest : public ::testing::Test
{
protected:
    VelmoraProcessor processor;
    juce::MidiBuffer midi;
    // The fixed seed makes the noise repeatable from one test run to the next, while successive
    // calls within a test still give different noise.
    juce::Random random { 1234 };

    void set (Handle handle, float plain)
    {
        // Hosts speak in normalised values, so the plain value is mapped to 0..1 first.
        auto& p = Parameters::in (processor.apvts, handle);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    void prepare (double rate = sampleRate) { processor.prepareToPlay (rate, blockSize); }

    // Processes `input` (channels x samples) in blocks and returns the output.
    std::vector<std::vector<float>> run (std::vector<std::vector<float>> signal, int block = blockSize)
    {
        // The first channel decides the length, so there must be at least one channel and the
        // others must be no shorter.
        const int channels = (int) signal.size();
        const int length = (int) signal[0].size();
        juce::AudioBuffer<float> buffer (channels, block);
        for (int start = 0; start < length; start += block)
        {
            const int n = std::min (block, length - start);
            // The last block may be shorter: 48000 samples make 93 blocks of 512 and one of 384.
            // The old contents are not kept, and the allocation is reused because a block never
            // grows beyond the first size.
            buffer.setSize (channels, n, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                buffer.copyFrom (ch, 0, signal[(size_t) ch].data() + start, n);
            processor.processBlock (buffer, midi);
            // The result overwrites the part of the signal just consumed. The signal was passed by
            // value, so the caller's input stays intact for comparison.
            for (int ch = 0; ch < channels; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, signal[(size_t) ch].data() + start);
        }
        return signal;
    }

    // A short noise burst and its tail; every output sample must be finite.
    std::vector<std::vector<float>> finiteBurstResponse (int length)
    {
        // The burst lasts 100 ms at 48 kHz; the zeros added after it leave just the tail in the
        // output. A length under 4800 would cut the burst itself.
        auto burst = noise (4800, 0.5f);
        burst.resize ((size_t) length, 0.0f);
        auto out = run ({ burst, burst });
        long nonFinite = 0;
        for (const auto& channel : out)
            nonFinite += std::count_if (channel.begin(), channel.end(), [] (float s) { return ! std::isfinite (s); });
        EXPECT_EQ (nonFinite, 0);
        return out;
    }

    // nextFloat gives [0, 1), which is mapped to [-amplitude, amplitude).
    std::vector<float> noise (int length, float amplitude)
    {
        std::vector<float> v ((size_t) length);
        for (auto& s : v)
            s = amplitude * (2.0f * random.nextFloat() - 1.0f);
        return v;
    }
};

// Sum of squares over [from, to), with the end limited to the length of the vector. It is a power
// quantity, so ratios of it convert to decibels with 10 log10.
double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < v.size(); ++i)
        e += (double) v[i] * v[i];
    return e;
}

// Reverberation time from the Schroeder backward integral, fitted between -5 and -35 dB.
double measureT60 (const std::vector<float>& left, const std::vector<float>& right, double rate)
{
    std::vector<double> decay (left.size());
    double sum = 0.0;
    // Running backwards makes decay[i] the energy from sample i to the end. The curve therefore
    // never rises, and the first crossing of a level is the only one.
    for (size_t i = left.size(); i-- > 0;)
    {
        sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        decay[i] = sum;
    }
    // The input must not be silent, because every level below is relative to this total.
    const double total = decay[0];
    size_t at5 = 0, at35 = 0;
    for (size_t i = 0; i < decay.size(); ++i)
    {
        const double db = 10.0 * std::log10 (decay[i] / total);
        // Zero can mean "not found yet" because index 0 is at 0 dB and never meets the condition.
        if (at5 == 0 && db <= -5.0) at5 = i;
        if (db <= -35.0) { at35 = i; break; }
    }
    // The two crossings span 30 dB, so the time between them is doubled to give 60 dB. With 24000
    // samples between them at 48 kHz, the result is 1 second.
    return 2.0 * (double) (at35 - at5) / rate;
}
} // namespace

TEST_F (BlockProcessingTest, DryMixAtUnityGainPassesTheInputBitExactly)
{
    set (Handle::mix, 0.0f);
    set (Handle::output, 0.0f);
    prepare();
    // Two different channels would also reveal a swap or crosstalk, and the exact comparison below
    // allows neither delay nor rounding.
    const auto left = noise (48000, 0.9f), right = noise (48000, 0.9f);
    const auto out = run ({ left, right });
    EXPECT_EQ (out[0], left);
    EXPECT_EQ (out[1], right);
}

TEST_F (BlockProcessingTest, OutputGainScalesDryAndWet)
{
    set (Handle::mix, 0.0f);
    set (Handle::output, -24.0f);
    prepare();
    const auto left = noise (4096, 0.5f);
    const auto out = run ({ left, left });
    // -24 dB divided by 20 is the exponent -1.2, a gain of about 0.063.
    const float gain = std::pow (10.0f, -1.2f);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (out[0][i], left[i] * gain, 1.0e-6f) << i;
}

TEST_F (BlockProcessingTest, ToneFilterCutoffsKeepTheirGapAndLimits)
{
    struct Case { double rate; float lowCut, highCut, expectedLow, expectedHigh; };
    // The second row shows a 100 Hz gap: a high cut of 3000 pulls the low cut down to 2900. In the
    // third row the low cut stays at 20 although the gap is just 80. The last two rows are limited
    // to 0.45 of the sample rate, 19845 Hz at 44.1 kHz and 9922.5 Hz at 22.05 kHz, where both
    // cutoffs may meet.
    const Case cases[] {
        { 48000.0, 150.0f, 4500.0f, 150.0f, 4500.0f },
        { 48000.0, 5000.0f, 3000.0f, 2900.0f, 3000.0f },
        { 48000.0, 20.0f, 100.0f, 20.0f, 100.0f },
        { 48000.0, 19900.0f, 20000.0f, 19900.0f, 20000.0f },
        { 44100.0, 19900.0f, 20000.0f, 19845.0f, 19845.0f },
        { 22050.0, 1000.0f, 20000.0f, 1000.0f, 9922.5f },
    };
    for (const auto& c : cases)
    {
        auto settings = Parameters::defaults();
        settings.lowCutHz = c.lowCut;
        settings.highCutHz = c.highCut;
        velmora::Engine engine;
        engine.setSettings (settings);
        engine.prepare (c.rate, blockSize);
        const auto& stage = velmora::StageProbe::inputStage (engine);
        // Both the smoothing targets and the cutoffs already loaded into the filters are checked,
        // so the limits must hold before the first block is processed.
        EXPECT_NEAR (velmora::StageProbe::lowCutHz (stage).getTargetValue(), c.expectedLow, 0.01f) << c.lowCut << "/" << c.highCut;
        EXPECT_NEAR (velmora::StageProbe::highCutHz (stage).getTargetValue(), c.expectedHigh, 0.01f) << c.lowCut << "/" << c.highCut;
        EXPECT_NEAR (velmora::StageProbe::lowCutFilter (stage).getCutoffFrequency(), c.expectedLow, 0.01f);
        EXPECT_NEAR (velmora::StageProbe::highCutFilter (stage).getCutoffFrequency(), c.expectedHigh, 0.01f);
    }
}

TEST_F (BlockProcessingTest, WidthNarrowsAndWidensOnlyTheSide)
{
    set (Handle::mix, 100.0f);
    set (Handle::shimmer, 0.0f);
    const auto left = noise (24000, 0.5f), right = noise (24000, 0.5f);

    std::vector<std::vector<std::vector<float>>> outputs;
    for (float width : { 0.0f, 100.0f, 150.0f })
    {
        set (Handle::width, width);
        // Preparing again between runs removes the previous tail, so the three outputs differ by
        // the width alone.
        prepare();
        outputs.push_back (run ({ left, right }));
    }

    // Mono wet; mix 100 % still goes through in + (wet - in), so allow a rounding step.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (outputs[0][0][i], outputs[0][1][i], 1.0e-6f) << i;

    // The difference between left and right is proportional to the side signal, so 150 % against
    // 100 % must give a ratio of 1.5.
    double side100 = 0.0, side150 = 0.0;
    for (size_t i = 0; i < left.size(); ++i)
    {
        side100 += std::abs (outputs[1][0][i] - outputs[1][1][i]);
        side150 += std::abs (outputs[2][0][i] - outputs[2][1][i]);
    }
    // Guards the ratio below: without a real side signal it would mean nothing.
    EXPECT_GT (side100, 1.0);
    EXPECT_NEAR (side150 / side100, 1.5, 1.0e-3);
}

TEST_F (BlockProcessingTest, DuckingFollowsTheInputEnvelopeInDecibels)
{
    // A square wave has a constant envelope; the tank does not depend on the ducker,
    // so the wet ratio between two runs is the ducking gain.
    struct Case { float amplitude; float expectedDb; };
    // The rows are levels of -20, -6, -35 and -50 dB. They fit a line from no ducking at -50 dB to
    // -24 dB at -20 dB, with -35 dB halfway at -12 dB; the 0.5 row shows that the gain falls no
    // further.
    const Case cases[] { { 0.1f, -24.0f }, { 0.5f, -24.0f }, { 0.0177828f, -12.0f }, { 0.00316228f, 0.0f } };
    set (Handle::mix, 100.0f);
    for (const auto& c : cases)
    {
        std::vector<float> square (48000);
        // The sign flips every 24 samples, which makes a 1 kHz square wave at 48 kHz.
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i / 24) % 2 == 0 ? c.amplitude : -c.amplitude;

        set (Handle::duck, 0.0f);
        prepare();
        const auto plain = run ({ square, square });
        set (Handle::duck, 100.0f);
        prepare();
        const auto ducked = run ({ square, square });

        // Just the second half second is compared, after the envelope has had time to settle.
        const double ratioDb = 10.0 * std::log10 (energy (ducked[0], 24000, 48000) / energy (plain[0], 24000, 48000));
        EXPECT_NEAR (ratioDb, c.expectedDb, 0.05) << c.amplitude;
    }
}

TEST_F (BlockProcessingTest, MeasuredDecayFollowsTheDecayParameter)
{
    set (Handle::mix, 100.0f);
    set (Handle::shimmer, 0.0f);
    set (Handle::damping, 20000.0f);
    set (Handle::modulation, 0.0f);
    // Excite the tank below 2 kHz, where the per-pass losses of the interpolated
    // reads and of the damping filter are negligible.
    set (Handle::lowCut, 20.0f);
    set (Handle::highCut, 2000.0f);
    set (Handle::preDelay, 0.0f);
    for (float decay : { 1.0f, 8.0f })
    {
        set (Handle::decay, decay);
        prepare();
        // One and a half decay times let the tail fall by about 90 dB, well past the -35 dB that
        // the measurement needs.
        std::vector<float> impulse ((size_t) (sampleRate * decay * 1.5), 0.0f);
        impulse[0] = 1.0f;
        const auto out = run ({ impulse, impulse });
        const double t60 = measureT60 (out[0], out[1], sampleRate);
        EXPECT_NEAR (t60, decay, 0.05 * decay) << "decay " << decay;
    }
}

TEST_F (BlockProcessingTest, ClearFadesTheTailWithin20msAndRestartsFromSilence)
{
    set (Handle::mix, 50.0f);
    set (Handle::preDelay, 20.0f);
    prepare();
    const auto excitation = noise (48000, 0.5f);
    run ({ excitation, excitation });

    processor.requestClear();
    const auto input = noise (4800, 0.5f);
    // Blocks of 64 spread the 960-sample fade over 15 blocks, so it has to carry on across block
    // borders.
    const auto out = run ({ input, input }, 64);

    // 960 fade samples, then everything is emptied; new input needs the 20 ms pre-delay to reach the tank.
    double wetBefore = 0.0;
    // At a mix of 50 % the dry part is half the input; whatever is left after subtracting it is
    // the fading tail.
    for (size_t i = 0; i < 900; ++i)
        wetBefore += std::abs (out[0][i] - 0.5f * input[i]);
    EXPECT_GT (wetBefore, 0.1);
    // The last sample checked is 1860, before sample 1920 where delayed new input could first
    // return.
    for (size_t i = 961; i < 961 + 900; ++i)
        ASSERT_FLOAT_EQ (out[0][i], 0.5f * input[i]) << i;
}

TEST_F (BlockProcessingTest, OddBufferShapes)
{
    set (Handle::mix, 100.0f);
    prepare();

    // These two calls have no expectation on the output; they have to return normally with no
    // channels or no samples.
    juce::AudioBuffer<float> empty (0, 512);
    processor.processBlock (empty, midi);

    juce::AudioBuffer<float> noSamples (2, 0);
    processor.processBlock (noSamples, midi);

    // Mono: the single channel feeds both sides and gets the mean of the wet pair.
    juce::AudioBuffer<float> mono (1, 512);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    // The impulse is present in the first block alone. After 20 blocks, or 10240 samples, a silent
    // block must still carry the tail.
    for (int block = 0; block < 20; ++block)
    {
        processor.processBlock (mono, midi);
        mono.clear();
    }
    processor.processBlock (mono, midi);
    EXPECT_GT (mono.getMagnitude (0, 0, 512), 1.0e-4f);

    juce::AudioBuffer<float> three (3, 512);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (three.getWritePointer (ch), 0.25f, 512);
    processor.processBlock (three, midi);
    // The third channel went in at 0.25 and must come out silent, not passed through.
    EXPECT_EQ (three.getMagnitude (2, 0, 512), 0.0f);
    EXPECT_GT (three.getMagnitude (0, 0, 512), 0.0f);
}

TEST_F (BlockProcessingTest, TapsStayUntouchedWithoutADisplay)
{
    prepare();
    const auto input = noise (4096, 0.5f);
    run ({ input, input });
    const auto& taps = processor.spectrumTaps();
    for (auto* tap : { &taps.input, &taps.tail, &taps.frozen })
    {
        // The analyser was never switched on, so neither the counters nor the samples may move.
        EXPECT_EQ (tap->written.load(), 0);
        for (float s : tap->samples)
            ASSERT_EQ (s, 0.0f);
    }
}

TEST_F (BlockProcessingTest, TapsWrapAroundTheRingAndAdvanceByTheBlockLength)
{
    prepare();
    processor.setAnalyserActive (true);
    // Filling 8190 of the 8192 slots puts the next four samples across the end of the ring.
    run ({ std::vector<float> (8190, 0.0f), std::vector<float> (8190, 0.0f) });
    const auto& taps = processor.spectrumTaps();

    const std::vector<float> left { 0.1f, 0.2f, 0.3f, 0.4f }, right { 0.3f, 0.4f, 0.5f, 0.6f };
    run ({ left, right });

    const int slots[] { 8190, 8191, 0, 1 };
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ (taps.input.samples[(size_t) slots[i]], (left[(size_t) i] + right[(size_t) i]) * 0.5f);
    // Slot 2 still holds the earlier silence, so a write past the four samples would show here.
    EXPECT_EQ (taps.input.samples[2], 0.0f);
    // The counter is a running total that does not wrap with the ring: 8190 + 4 = 8194.
    for (auto* tap : { &taps.input, &taps.tail, &taps.frozen })
        EXPECT_EQ (tap->written.load(), 8194);

    run ({ std::vector<float> (300, 0.0f), std::vector<float> (300, 0.0f) }, 100);
    EXPECT_EQ (taps.input.written.load(), 8494);

    // A mono bus feeds the input tap unchanged, not halved.
    juce::AudioBuffer<float> mono (1, 1);
    mono.setSample (0, 0, 0.8f);
    processor.processBlock (mono, midi);
    // 8494 is 302 past the ring length, so the sample lands in slot 302.
    EXPECT_FLOAT_EQ (taps.input.samples[8494 & 8191], 0.8f);
}

TEST_F (BlockProcessingTest, NonFiniteAndDenormalInputNeitherCrashesNorPoisonsTheTail)
{
    set (Handle::mix, 50.0f);
    prepare();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> hostile (4096, 0.0f);
    // NaN and both infinities alternate, so neighbouring samples also meet as inf - inf, which is
    // itself NaN.
    for (size_t i = 0; i < hostile.size(); ++i)
        hostile[i] = i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf);
    run ({ hostile, hostile });

    // 1e-40 lies below the smallest normal float, about 1.2e-38.
    std::vector<float> denormals (48000, 1.0e-40f);
    run ({ denormals, denormals });

    // There is no prepare in between, so damage left in the filters or delay lines would reach
    // this output.
    const auto out = finiteBurstResponse (96000);
    EXPECT_GT (energy (out[0], 48000, 96000), 1.0e-6); // the reverb still rings
}

TEST_F (BlockProcessingTest, NonFiniteParameterValuesAreAbsorbed)
{
    prepare();
    const auto input = noise (4800, 0.5f);
    run ({ input, input });

    // A misbehaving host can leave a NaN in a parameter; the engine reads it as 0.
    for (const char* id : { "preDelay", "size", "decay", "damping", "modulation", "lowCut", "highCut", "width", "bloom", "duck" })
        processor.apvts.getRawParameterValue (id)->store (std::numeric_limits<float>::quiet_NaN());

    // The expectation sits inside the helper; the returned signal is not needed.
    finiteBurstResponse (48000);
}
