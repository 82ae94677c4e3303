/*
 * Describes each parameter once, in a table row that joins its id, range, default and text
 * functions to the Settings field it fills. createLayout turns the rows into JUCE parameters,
 * defaults writes their default values into a Settings, and References reads the current values
 * into one. Row order is shared: slot i in References belongs to row i of the table. The state
 * given to References must already contain the ids in the table and must outlive it, because the
 * reader keeps pointers to the state's values.
 */
#include "processor/ParameterTable.h"

#include <cmath>

namespace
{
using Kind = ParameterSpec::Kind;
using velmora::Settings;

// Parses only the leading number, so a typed unit does no harm; text without a number gives 0.
float numberValue (const juce::String& text)
{
    return text.getFloatValue();
}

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
    // At one decimal 0.04 prints as 0.0, so the plus sign starts above it.
    return (value > 0.04f ? "+" : "") + juce::String (value, 1) + " dB";
}

// Shortest form with up to six significant digits and no trailing zeros
// (20 -> "20", 12.5 -> "12.5"), for the 10 ... 20 kHz this is used for;
// JUCE's formatting is locale-independent, unlike printf's.
juce::String generalNumber (float value)
{
    // Two separate trims, zeros first: "20.0000" turns into "20." and then "20", whereas trimming
    // both characters together would leave "2".
    return juce::String (value, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String hzText (float value, int)
{
    return Parameters::frequencyText (value);
}

// "4.5k", "4.5 kHz" and "4500" all read 4500.
float hzValue (const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();
    const float number = lower.getFloatValue();
    // A k anywhere in the lower-cased text scales by 1000, so the space and "Hz" need no parsing.
    return lower.containsChar ('k') ? number * 1000.0f : number;
}

// The texts come from pitchIntervals, so the index of the pitch parameter is a position in that
// list, and reordering it changes what a stored index selects.
juce::StringArray pitchChoices()
{
    juce::StringArray texts;
    for (const auto& interval : velmora::pitchIntervals)
        texts.add (interval.hostText);
    return texts;
}

// The order fixes the index: 0 is Grains and 1 is Vocoder.
juce::StringArray shifterChoices() { return { "Grains", "Vocoder" }; }
juce::StringArray freezeModeChoices() { return { "Single", "Dual" }; }

// Used as the centre, this gives a skew of 1, an even travel.
float linearCentre (velmora::Range r) { return (r.min + r.max) * 0.5f; }
// The geometric mean of the range.
float geometricCentre (velmora::Range r) { return std::sqrt (r.min * r.max); }

// The member pointer names the Settings field that this row reads and writes, which is how
// defaults and References::read can fill a Settings by looping over the table.
ParameterSpec percent (const char* id, const char* name, float defaultValue, float Settings::*setting)
{
    const auto r = Settings::percentRange;
    return { id, name, Kind::continuous, r, 0.1f, linearCentre (r), defaultValue, "%", percentText, numberValue, nullptr, setting };
}

ParameterSpec frequency (const char* id, const char* name, velmora::Range r, float defaultValue, float Settings::*setting)
{
    // A step of 0 leaves the value unsnapped. The geometric centre gives equal ratios about equal
    // travel near the middle, and it needs a minimum above 0.
    return { id, name, Kind::continuous, r, 0.0f, geometricCentre (r), defaultValue, "", hzText, hzValue, nullptr, setting };
}

ParameterSpec choice (const char* id, const char* name, velmora::Range r, float defaultIndex, ParameterSpec::Choices choices, float Settings::*setting)
{
    // The text functions are null because createLayout uses them for continuous rows only; a
    // choice takes its texts from the choices function instead.
    return { id, name, Kind::choice, r, 1.0f, linearCentre (r), defaultIndex, "", nullptr, nullptr, choices, setting };
}
} // namespace

// Solves share^skew = 0.5, where share is the centre's position in the range. For a range of 0 to
// 500 with centre 100 the share is 0.2 and the skew about 0.4307. The centre must lie strictly
// between the limits, or the logarithm gives no usable result.
float ParameterSpec::skew() const noexcept
{
    return std::log (0.5f) / std::log ((centre - range.min) / (range.max - range.min));
}

namespace Parameters
{
const std::array<ParameterSpec, count>& table()
{
    // The array size is fixed by count, so a new row needs count raised with it: one row too many
    // does not compile, and one too few leaves a default-filled entry at the end.
    // factoryPresetValues also relies on this order.
    static const std::array<ParameterSpec, count> specs { {
        // 100 ms at mid-travel.
        { "preDelay", "Pre-Delay", Kind::continuous, Settings::preDelayRange, 1.0f, 100.0f, 20.0f, "ms", millisecondsText, numberValue, nullptr, &Settings::preDelayMs },
        percent ("size", "Size", 70.0f, &Settings::sizePercent),
        { "decay", "Decay", Kind::continuous, Settings::decayRange, 0.01f, geometricCentre (Settings::decayRange), 5.0f, "s", secondsText, numberValue, nullptr, &Settings::decaySeconds },
        frequency ("damping", "Damping", Settings::dampingRange, 9000.0f, &Settings::dampingHz),
        percent ("modulation", "Modulation", 40.0f, &Settings::modulationPercent),
        choice ("pitch", "Pitch", Settings::pitchRange, 1.0f, pitchChoices, &Settings::pitch),
        percent ("shimmer", "Shimmer", 60.0f, &Settings::shimmerPercent),
        frequency ("lowCut", "Low Cut", Settings::lowCutRange, 150.0f, &Settings::lowCutHz),
        frequency ("highCut", "High Cut", Settings::highCutRange, 4500.0f, &Settings::highCutHz),
        percent ("mix", "Mix", 35.0f, &Settings::mixPercent),
        { "output", "Output", Kind::continuous, Settings::outputRange, 0.1f, linearCentre (Settings::outputRange), 0.0f, "dB", decibelText, numberValue, nullptr, &Settings::outputDb },
        choice ("shifter", "Mode", Settings::twoWayRange, 0.0f, shifterChoices, &Settings::shifter),
        { "freeze", "Freeze", Kind::toggle, Settings::twoWayRange, 1.0f, 0.5f, 0.0f, "", nullptr, nullptr, nullptr, &Settings::freeze },
        choice ("freezeMode", "Freeze Mode", Settings::twoWayRange, 0.0f, freezeModeChoices, &Settings::freezeMode),
        { "bloom", "Bloom", Kind::continuous, Settings::bloomRange, 0.01f, linearCentre (Settings::bloomRange), 0.0f, "s", secondsText, numberValue, nullptr, &Settings::bloomSeconds },
        percent ("duck", "Duck", 0.0f, &Settings::duckPercent),
        // Width reaches 150 % and shows the percent texts.
        { "width", "Width", Kind::continuous, Settings::widthRange, 0.1f, linearCentre (Settings::widthRange), 100.0f, "%", percentText, numberValue, nullptr, &Settings::widthPercent },
    } };
    return specs;
}

// Matches the id exactly, including case. The pointer leads into the static table, so it can be
// kept; null means that the id is unknown.
const ParameterSpec* find (juce::StringRef id)
{
    for (const auto& entry : table())
        if (id == juce::StringRef (entry.id))
            return &entry;
    return nullptr;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& entry : table())
    {
        const juce::ParameterID id { entry.id, 1 };
        switch (entry.kind)
        {
            case Kind::continuous:
                // Range, step and skew matter to JUCE for this kind only; the choice and toggle
                // parameters below take just a default from the row.
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, entry.name, juce::NormalisableRange<float> { entry.range.min, entry.range.max, entry.step, entry.skew() },
                    entry.defaultValue,
                    juce::AudioParameterFloatAttributes().withLabel (entry.label).withStringFromValueFunction (entry.toText).withValueFromStringFunction (entry.fromText)));
                break;
            case Kind::choice:
                // choices is called here, so the text list is built when the layout is. The
                // default is stored as a float and cast to the index, which is why it must be a
                // whole number.
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, entry.name, entry.choices(), (int) entry.defaultValue));
                break;
            case Kind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, entry.name, entry.defaultValue > 0.5f));
                break;
        }
    }
    return layout;
}

velmora::Settings defaults()
{
    velmora::Settings settings;
    // Fields without a table row keep whatever Settings itself initialises them to.
    for (const auto& entry : table())
        settings.*entry.setting = entry.defaultValue;
    return settings;
}

juce::String frequencyText (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    const float kilohertz = hz / 1000.0f;
    return (hz < 10000.0f ? juce::String (kilohertz, 1) : generalNumber (kilohertz)) + " kHz";
}

References::References (juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Looks up each id once, so that read needs no text search. The result is null for an id
        // that the state doesn't have, which the assertion catches in debug builds.
        values[i] = state.getRawParameterValue (table()[i].id);
        jassert (values[i] != nullptr);
    }
}

// Takes no lock and allocates nothing in the loop. Each value is loaded atomically, but the set is
// not: a change made by another thread during the loop can show up in some fields and not yet in
// others.
velmora::Settings References::read() const noexcept
{
    const auto& specs = table();
    velmora::Settings settings;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A value that is not a number (a misbehaving host) reads as 0, which the engine then clamps.
        const float value = values[i]->load (std::memory_order_relaxed);
        // The index and member access bind before .*, so this writes the field named by row i.
        // Infinity is replaced by 0 here too.
        settings.*specs[i].setting = std::isfinite (value) ? value : 0.0f;
    }
    return settings;
}
} // namespace Parameters
