/*
 * Compares what a host sees of each parameter with a table written out here by hand, so a change
 * to an ID, a range or a default has to be made on both sides. The fixture owns one processor, and
 * its two helpers turn plain values into display text and typed text back into plain values. The
 * tests then cover the table itself, the shape of the skewed ranges, the texts shown and the texts
 * accepted. Array position carries meaning: row i of the table describes the parameter at host
 * index i.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "processor/VelmoraProcessor.h"

namespace
{
using Parameters::Handle;

// The row's position is the expected host index, so rows may not be sorted or grouped for looks.
struct ExpectedParameter
{
    Handle handle;
    const char* id;
    const char* name;
    // In plain units. A step of 0 stands for a continuous range, as the three frequencies have.
    float min, max, step, defaultValue;
    // Empty for the frequencies too, although their texts do carry a unit: that unit changes
    // between Hz and kHz, see ValueToText.
    const char* label;
};

// The parameter table in host order.
const ExpectedParameter parameterTable[] {
    { Handle::preDelay, "preDelay", "Pre-Delay", 0.0f, 500.0f, 1.0f, 20.0f, "ms" },
    { Handle::size, "size", "Size", 0.0f, 100.0f, 0.1f, 70.0f, "%" },
    { Handle::decay, "decay", "Decay", 0.5f, 20.0f, 0.01f, 5.0f, "s" },
    { Handle::damping, "damping", "Damping", 1000.0f, 20000.0f, 0.0f, 9000.0f, "" },
    { Handle::modulation, "modulation", "Modulation", 0.0f, 100.0f, 0.1f, 40.0f, "%" },
    { Handle::pitch, "pitch", "Pitch", 0.0f, 1.0f, 1.0f, 1.0f, "" },
    { Handle::shimmer, "shimmer", "Shimmer", 0.0f, 100.0f, 0.1f, 60.0f, "%" },
    { Handle::lowCut, "lowCut", "Low Cut", 20.0f, 19900.0f, 0.0f, 150.0f, "" },
    { Handle::highCut, "highCut", "High Cut", 100.0f, 20000.0f, 0.0f, 4500.0f, "" },
    { Handle::mix, "mix", "Mix", 0.0f, 100.0f, 0.1f, 35.0f, "%" },
    { Handle::output, "output", "Output", -24.0f, 24.0f, 0.1f, 0.0f, "dB" },
    { Handle::shifter, "shifter", "Mode", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { Handle::freeze, "freeze", "Freeze", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { Handle::freezeMode, "freezeMode", "Freeze Mode", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { Handle::bloom, "bloom", "Bloom", 0.0f, 4.0f, 0.01f, 0.0f, "s" },
    { Handle::duck, "duck", "Duck", 0.0f, 100.0f, 0.1f, 0.0f, "%" },
    { Handle::width, "width", "Width", 0.0f, 150.0f, 0.1f, 100.0f, "%" },
    { Handle::clear, "clear", "Clear", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { Handle::preDelaySync, "preDelaySync", "Pre-Delay Sync", 0.0f, 1.0f, 1.0f, 0.0f, "" },
    { Handle::preDelayNote, "preDelayNote", "Pre-Delay Note", 0.0f, 17.0f, 1.0f, 7.0f, "" },
    { Handle::newLayer, "newLayer", "New Layer", 0.0f, 1.0f, 1.0f, 0.0f, "" },
};

// GoogleTest constructs a new fixture for each test, so every test starts from a processor at its
// defaults.
class ParameterTest : public ::testing::Test
{
protected:
    VelmoraProcessor processor;

    juce::RangedAudioParameter& parameter (const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Hosts show texts of normalised values; take the first normalised value that
    // reaches `value`, so the boundary cases land on their side of it.
    juce::String text (const char* id, float value)
    {
        auto& p = parameter (id);
        // The trip to a normalised value and back can land just under `value`: 1000 Hz returning
        // as 999.9999 would read "1000 Hz" instead of "1.0 kHz". The loop climbs one float at a
        // time and gives up at 1, the top of the range.
        float normalised = p.convertTo0to1 (value);
        while (p.convertFrom0to1 (normalised) < value && normalised < 1.0f)
            normalised = std::nextafter (normalised, 2.0f);
        return p.getText (normalised, 1024);
    }

    float parse (const char* id, const juce::String& typed)
    {
        auto& p = parameter (id);
        // The parameter answers with a normalised value; converting it back also snaps it to the
        // parameter's step.
        return p.convertFrom0to1 (p.getValueForText (typed));
    }
};
} // namespace

TEST_F (ParameterTest, HostSeesTwentyOneParametersInTableOrderWithTheirDefaults)
{
    const auto& params = processor.getParameters();
    // Has to stop the test on a mismatch, because the loop indexes the table with the host's
    // count.
    ASSERT_EQ (params.size(), 21);

    for (int i = 0; i < params.size(); ++i)
    {
        const auto& expected = parameterTable[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_STREQ (Parameters::entry (expected.handle).id, expected.id);
        // Handle order, table order and host order must agree, and the handle must lead to the
        // very same object, hence the comparison of addresses.
        EXPECT_EQ (Parameters::indexOf (expected.handle), (size_t) i);
        EXPECT_EQ (&Parameters::in (processor.apvts, expected.handle), p);
        EXPECT_EQ (p->getName (100), expected.name);
        EXPECT_EQ (p->getLabel(), expected.label);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.min);
        EXPECT_FLOAT_EQ (range.end, expected.max);
        EXPECT_FLOAT_EQ (range.interval, expected.step);
        // getDefaultValue is normalised, while the raw value below is already in plain units.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (expected.id)->load(), expected.defaultValue);
    }
}

TEST_F (ParameterTest, SkewsPutTheDesignedValuesAtMidTravel)
{
    // A tolerance of 0 selects the comparison after snapping. For decay, 0.5 + 19.5 * 0.5^(1 /
    // 0.3481) is about 3.162, which the 0.01 step turns into 3.16. The frequencies have no step,
    // so their centres are compared within 0.5 Hz.
    struct Case { const char* id; float skew; float centre; float tolerance; };
    const Case cases[] {
        { "preDelay", 0.43067655f, 100.0f, 0.0f },
        { "decay", 0.3480996f, 3.16f, 0.0f },
        { "damping", 0.40781f, 4472.1f, 0.5f },
        { "lowCut", 0.19903f, 630.87f, 0.5f },
        { "highCut", 0.25507f, 1414.2f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& p = parameter (c.id);
        const auto& range = p.getNormalisableRange();
        EXPECT_NEAR (range.skew, c.skew, 1.0e-5f);
        if (c.tolerance > 0.0f)
            EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.centre, c.tolerance);
        else
            EXPECT_FLOAT_EQ (p.convertFrom0to1 (0.5f), c.centre); // snapped to the step
    }
}

TEST_F (ParameterTest, ValueToText)
{
    // The unit follows the value, not the rounded text: 999.6 shows as "1000 Hz", and kHz begins
    // at 1000. Size 99.96 snaps to 100 before it is shown.
    struct Case { const char* id; float value; const char* text; };
    const Case cases[] {
        { "size", 35.0f, "35 %" },
        { "size", 99.96f, "100 %" },
        { "mix", 0.0f, "0 %" },
        { "width", 150.0f, "150 %" },
        { "preDelay", 20.0f, "20 ms" },
        { "decay", 5.0f, "5.0 s" },
        { "bloom", 0.0f, "0.0 s" },
        { "output", 3.5f, "+3.5 dB" },
        { "output", 0.0f, "0.0 dB" },
        { "output", 0.1f, "+0.1 dB" },
        { "output", -6.0f, "-6.0 dB" },
        { "lowCut", 150.0f, "150 Hz" },
        { "lowCut", 999.6f, "1000 Hz" },
        { "lowCut", 1000.0f, "1.0 kHz" },
        { "highCut", 4500.0f, "4.5 kHz" },
        { "damping", 9000.0f, "9.0 kHz" },
        { "highCut", 10000.0f, "10 kHz" },
        { "damping", 12500.0f, "12.5 kHz" },
        { "highCut", 20000.0f, "20 kHz" },
        { "pitch", 0.0f, "-24" },
        { "pitch", 1.0f, "-12" },
        { "shifter", 0.0f, "Grains" },
        { "shifter", 1.0f, "Vocoder" },
        { "freezeMode", 0.0f, "Single" },
        { "freezeMode", 1.0f, "Dual" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text (c.id, c.value), c.text) << c.id << " " << c.value;
}

TEST_F (ParameterTest, TextToValueIsParsedThenClampedBySnappingParameter)
{
    // Out-of-range numbers stop at the nearest end, so 9000 ms gives 500. Text without a number
    // gives the minimum, not the default: 20 for lowCut, whose default is 150.
    struct Case { const char* id; const char* typed; float value; };
    const Case cases[] {
        { "preDelay", "250", 250.0f },
        { "preDelay", "250 ms", 250.0f },
        { "preDelay", "9000", 500.0f },
        { "decay", "2.5 s", 2.5f },
        { "decay", "0.1", 0.5f },
        { "output", "-6 dB", -6.0f },
        { "output", "+3.5", 3.5f },
        { "bloom", "1.25s", 1.25f },
        { "size", "42 %", 42.0f },
        { "width", "120", 120.0f },
        { "lowCut", "250 Hz", 250.0f },
        { "lowCut", "2K", 2000.0f },
        { "highCut", "4.5k", 4500.0f },
        { "highCut", " 4.5 kHz ", 4500.0f },
        { "highCut", "4500", 4500.0f },
        { "lowCut", "no number", 20.0f },
        { "damping", "", 1000.0f },
        { "pitch", "-24", 0.0f },
        { "shifter", "Vocoder", 1.0f },
    };
    // The margin absorbs float error from the normalised round trip, which skewed ranges without a
    // step do not snap away.
    for (const auto& c : cases)
        EXPECT_NEAR (parse (c.id, c.typed), c.value, 0.01f) << c.id << " '" << c.typed << "'";
}
