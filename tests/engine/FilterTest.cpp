/*
 * Feeds the same noise to the engine's filter and to JUCE's, one sample per channel at a time, and
 * compares the outputs after each step. Both get the same settings, cutoff change and reset before
 * the same sample, since any difference in state would carry on into later outputs.
 */
#include "engine/SvfFilter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <random>

// The engine's inline filter must give what JUCE's state-variable filter
// gives, bit for bit, on both channels, through cutoff changes and resets.
TEST (SvfFilter, PairMatchesJuceFilterBitForBit)
{
    using Type = velmora::SvfFilter::Type;
    struct Case
    {
        Type type;
        double sampleRate;
        float cutoff, resonance, laterCutoff;
    };
    const Case cases[] {
        { Type::lowpass, 48000.0, 1000.0f, 0.70710677f, 6000.0f },
        { Type::highpass, 48000.0, 30.0f, 0.70710677f, 120.0f },
        { Type::lowpass, 44100.0, 19000.0f, 1.3066f, 200.0f },
        { Type::lowpass, 96000.0, 43000.0f, 0.5412f, 20.0f },
        { Type::highpass, 192000.0, 19900.0f, 0.70710677f, 20.0f },
    };

    std::mt19937 generator (5);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (const auto& c : cases)
    {
        velmora::SvfFilter ours;
        ours.setType (c.type);
        ours.setResonance (c.resonance);
        ours.setCutoffFrequency (c.cutoff);
        // The rate comes after cutoff and resonance, so prepare must leave coefficients that fit
        // this rate.
        ours.prepare (c.sampleRate);

        juce::dsp::StateVariableTPTFilter<float> juce;
        juce.setType (c.type == Type::highpass ? juce::dsp::StateVariableTPTFilterType::highpass
                                               : juce::dsp::StateVariableTPTFilterType::lowpass);
        juce.setResonance (c.resonance);
        juce.setCutoffFrequency (c.cutoff);
        juce.prepare ({ c.sampleRate, 512, 2 });

        for (int n = 0; n < 4000; ++n)
        {
            if (n == 1500)
            {
                // The filter state must survive this change: clearing it would part the outputs at
                // sample 1500.
                ours.setCutoffFrequency (c.laterCutoff);
                juce.setCutoffFrequency (c.laterCutoff);
            }
            if (n == 3000)
            {
                // Only the state is cleared; samples 3000 to 3999 run on with laterCutoff.
                ours.reset();
                juce.reset();
            }
            float left = noise (generator), right = noise (generator);
            // JUCE's results are taken first because processPair overwrites left and right with
            // its output.
            const float expectedLeft = juce.processSample (0, left);
            const float expectedRight = juce.processSample (1, right);
            ours.processPair (left, right);
            ASSERT_EQ (left, expectedLeft) << c.sampleRate << " Hz, cutoff " << c.cutoff << ", sample " << n;
            ASSERT_EQ (right, expectedRight) << c.sampleRate << " Hz, cutoff " << c.cutoff << ", sample " << n;
        }
    }
}
