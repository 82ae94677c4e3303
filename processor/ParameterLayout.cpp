/*
 * Builds the processor's host parameters, with their ranges, defaults and the conversions between
 * value and text. Small helpers cover the repeated shapes: floatParam wires up the text functions,
 * while percentParam and hzParam add a fixed range or a computed skew on top of it.
 * createParameterLayout then lists the parameters one by one. Ids are the keys by which values are
 * looked up, and choices are handled by index, so both the ids and the order of the choice texts
 * have to stay stable.
 */
#include "processor/VelmoraProcessor.h"

#include <cmath>

namespace
{
using Attributes = juce::AudioParameterFloatAttributes;

// Reads the leading number and ignores what follows, so "35 %" gives 35; text without a number
// gives 0.
float numberValue (const juce::String& text)
{
    return text.getFloatValue();
}

// The unnamed int is the maximum text length that JUCE passes in, which these functions ignore.
// Rounding affects the display only: with steps of 0.1, 35.4 is kept but shown as "35 %".
juce::String percentText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + " %";
}

juce::String millisecondsText (float value, int)
{
    return juce::String (juce::roundToInt (value)) + " ms";
}

juce::String secondsText (float value, int)
{
    return juce::String (value, 1) + " s";
}

juce::String decibelText (float value, int)
{
    // Values up to 0.04 print as 0.0 at one decimal, so they get no plus sign.
    return (value > 0.04f ? "+" : "") + juce::String (value, 1) + " dB";
}

// Shortest form with up to six significant digits and no trailing zeros
// (20 -> "20", 12.5 -> "12.5"), for the 10 ... 20 kHz this is used for;
// JUCE's formatting is locale-independent, unlike printf's.
juce::String generalNumber (float value)
{
    // The zeros must go before the point: "20.0000" becomes "20." and then "20". Trimming both at
    // once would eat into the whole number and leave "2".
    return juce::String (value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String hzText (float value, int)
{
    return VelmoraProcessor::frequencyText (value);
}

float hzValue (const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();
    const float number = lower.getFloatValue();
    // The text is lower-cased first, so "4.5 kHz" and "4.5K" both give 4500, while "4500 Hz" has
    // no k and is taken as it is.
    return lower.containsChar ('k') ? number * 1000.0f : number;
}

juce::ParameterID id (const char* name)
{
    // The 1 is JUCE's version hint for the parameter.
    return { name, 1 };
}

using ToText = juce::String (*) (float, int);
using FromText = float (*) (const juce::String&);

std::unique_ptr<juce::AudioParameterFloat> floatParam (const char* paramId, const char* name,
                                                       juce::NormalisableRange<float> range, float defaultValue,
                                                       const char* label, ToText toText, FromText fromText)
{
    return std::make_unique<juce::AudioParameterFloat> (id (paramId), name, range, defaultValue,
                                                        Attributes().withLabel (label)
                                                                    .withStringFromValueFunction (toText)
                                                                    .withValueFromStringFunction (fromText));
}

std::unique_ptr<juce::AudioParameterFloat> percentParam (const char* paramId, const char* name, float defaultValue)
{
    return floatParam (paramId, name, { 0.0f, 100.0f, 0.1f, 1.0f }, defaultValue, "%", percentText, numberValue);
}

// The skew puts the geometric mean of the range at mid-travel.
std::unique_ptr<juce::AudioParameterFloat> hzParam (const char* paramId, const char* name,
                                                    float minHz, float maxHz, float defaultHz)
{
    // JUCE maps a value to its share of the range raised to the skew, so the skew that sends the
    // centre to 0.5 is log 0.5 / log share. For 1000 to 20000 Hz the centre is about 4472, its
    // share 0.183 and the skew about 0.41. minHz must be above 0 and below maxHz for this to work.
    const float centre = std::sqrt (minHz * maxHz);
    const float skew = std::log (0.5f) / std::log ((centre - minHz) / (maxHz - minHz));
    // An interval of 0 means no snapping to steps.
    return floatParam (paramId, name, { minHz, maxHz, 0.0f, skew }, defaultHz, "", hzText, hzValue);
}
} // namespace

juce::String VelmoraProcessor::frequencyText (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    const float kilohertz = hz / 1000.0f;
    // Below 10 kHz one decimal is always shown, as in "4.5 kHz" or "2.0 kHz"; from there on
    // trailing zeros are dropped, as in "20 kHz".
    return (hz < 10000.0f ? juce::String (kilohertz, 1) : generalNumber (kilohertz)) + " kHz";
}

juce::AudioProcessorValueTreeState::ParameterLayout VelmoraProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // 0.43067655 puts 100 ms at mid-travel; 0.3480996 puts sqrt(10) s there.
    layout.add (floatParam ("preDelay", "Pre-Delay", { 0.0f, 500.0f, 1.0f, 0.43067655f }, 20.0f, "ms", millisecondsText, numberValue));
    layout.add (percentParam ("size", "Size", 70.0f));
    layout.add (floatParam ("decay", "Decay", { 0.5f, 20.0f, 0.01f, 0.3480996f }, 5.0f, "s", secondsText, numberValue));
    layout.add (hzParam ("damping", "Damping", 1000.0f, 20000.0f, 9000.0f));
    layout.add (percentParam ("modulation", "Modulation", 40.0f));
    // The last argument is an index, so the default is "-12".
    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("pitch"), "Pitch", juce::StringArray { "-24", "-12" }, 1));
    layout.add (percentParam ("shimmer", "Shimmer", 60.0f));
    layout.add (hzParam ("lowCut", "Low Cut", 20.0f, 19900.0f, 150.0f));
    layout.add (hzParam ("highCut", "High Cut", 100.0f, 20000.0f, 4500.0f));
    layout.add (percentParam ("mix", "Mix", 35.0f));
    layout.add (floatParam ("output", "Output", { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f, "dB", decibelText, numberValue));
    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("shifter"), "Mode", juce::StringArray { "Grains", "Vocoder" }, 0));
    layout.add (std::make_unique<juce::AudioParameterBool> (id ("freeze"), "Freeze", false));
    // resetFreezeEngine and runFreezeStateMachine compare this index with 1 for Dual, so the order
    // of the texts matters.
    layout.add (std::make_unique<juce::AudioParameterChoice> (id ("freezeMode"), "Freeze Mode", juce::StringArray { "Single", "Dual" }, 0));
    layout.add (floatParam ("bloom", "Bloom", { 0.0f, 4.0f, 0.01f, 1.0f }, 0.0f, "s", secondsText, numberValue));
    layout.add (percentParam ("duck", "Duck", 0.0f));
    // Width reaches 150 % and uses the percent texts without the percent helper's range.
    layout.add (floatParam ("width", "Width", { 0.0f, 150.0f, 0.1f, 1.0f }, 100.0f, "%", percentText, numberValue));
    return layout;
}
