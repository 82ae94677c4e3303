/*
 * Builds the single table of parameters and derives from it the host's layout, the default
 * settings, the look-ups by handle or ID and the decoding of live values. A row's position is its
 * handle's number, and that shared index ties the parts together: References caches the tree's
 * atomics in the same order, so read() can pass the value at i to the write function of row i. The
 * tree must be built from createLayout() before in() or References looks anything up in it.
 */
#include "parameters/ParameterTable.h"

#include <cmath>

namespace
{
using Kind = ParameterEntry::Kind;
using Unit = ParameterEntry::Unit;
using velmora::Settings;

// Takes the number at the start and ignores what follows, so the unit may stay in: "35 %" gives
// 35. Text that does not begin with a number gives 0.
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
    // The plus needs a little more than zero, so float noise around 0 dB gets none: 0.00001 prints
    // "0.0 dB" and 0.1 prints "+0.1 dB".
    return (value > 0.04f ? "+" : "") + juce::String (value, 1) + " dB";
}

// Shortest form with up to six significant digits and no trailing zeros
// (20 -> "20", 12.5 -> "12.5"), for the 10 ... 20 kHz this is used for;
// JUCE's formatting is locale-independent, unlike printf's.
juce::String generalNumber (float value)
{
    // The zeros must go before the point, which stops the trimming from eating into the whole
    // number: "20.0000" becomes "20." and then "20", not "2".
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
    return lower.containsChar ('k') ? number * 1000.0f : number;
}

// The order of the list matters: the parameter's value is an index into these texts, and
// writeChoice casts the same index to the enum, so text n must belong to the enumerator of value
// n.
juce::StringArray pitchChoices()
{
    juce::StringArray texts;
    for (const auto& interval : velmora::pitchIntervals)
        texts.add (interval.hostText);
    return texts;
}

juce::StringArray noteChoices()
{
    juce::StringArray texts;
    for (const auto& note : velmora::noteValues)
        texts.add (note.text);
    return texts;
}

juce::StringArray shifterChoices() { return { "Grains", "Vocoder" }; }
juce::StringArray freezeModeChoices() { return { "Single", "Dual" }; }

template <float Settings::*field>
void writeNumber (Settings& settings, float plain)
{
    settings.*field = plain;
}

// The handle leads to the range that limits the index, by a look-up in table() at each call. The
// table's initialiser may take this function's address but must not call it, as that would
// re-enter a static still being built.
template <typename Choice, Choice Settings::*field, Parameters::Handle handle>
void writeChoice (Settings& settings, float plain)
{
    settings.*field = (Choice) Parameters::choiceIndex (handle, plain);
}

template <bool Settings::*field>
void writeSwitch (Settings& settings, float plain)
{
    settings.*field = Parameters::isOn (plain);
}

// A trigger's step becomes a request of the processor's, not a setting.
void writeNothing (Settings&, float) {}

float linearCentre (velmora::Range r) { return (r.min + r.max) * 0.5f; }
// The geometric mean of the range.
float geometricCentre (velmora::Range r) { return std::sqrt (r.min * r.max); }

ParameterEntry percent (const char* id, const char* name, float defaultValue, ParameterEntry::Write write)
{
    const auto r = Settings::percentRange;
    return { id, name, Kind::continuous, r, 0.1f, linearCentre (r), defaultValue, Unit::percent, percentText, numberValue, nullptr, write };
}

// The range's minimum must be above zero: with 0 the geometric centre would fall on the minimum
// itself and skew() would take the logarithm of 0. For 100 ... 10000 the centre is 1000, so each
// decade gets half the travel.
ParameterEntry frequency (const char* id, const char* name, velmora::Range r, float defaultValue, ParameterEntry::Write write)
{
    return { id, name, Kind::continuous, r, 0.0f, geometricCentre (r), defaultValue, Unit::hertz, hzText, hzValue, nullptr, write };
}

// Has writeNothing rather than a null pointer because read() and defaults() call write on each row
// without checking.
ParameterEntry trigger (const char* id, const char* name)
{
    return { id, name, Kind::trigger, Settings::twoWayRange, 1.0f, 0.5f, 0.0f, Unit::none, nullptr, nullptr, nullptr, writeNothing };
}

ParameterEntry choice (const char* id, const char* name, velmora::Range r, float defaultIndex, ParameterEntry::Choices choices, ParameterEntry::Write write)
{
    return { id, name, Kind::choice, r, 1.0f, linearCentre (r), defaultIndex, Unit::none, nullptr, nullptr, choices, write };
}
} // namespace

const char* ParameterEntry::label() const noexcept
{
    switch (unit)
    {
        case Unit::milliseconds: return "ms";
        case Unit::seconds: return "s";
        case Unit::percent: return "%";
        case Unit::decibels: return "dB";
        case Unit::hertz:
        case Unit::none: break;
    }
    return "";
}

// JUCE raises a value's proportion of the range to the skew, so this solves for the power that
// turns the centre's proportion into 0.5. In a range of 0 ... 500 with centre 100 the proportion
// is 0.2 and the skew about 0.43. The centre must lie strictly between the two ends.
float ParameterEntry::skew() const noexcept
{
    return std::log (0.5f) / std::log ((centre - range.min) / (range.max - range.min));
}

namespace Parameters
{
// Built once, on the first call, and kept until the program ends. handleOf() and find() rely on
// that, as they work with the addresses of these very elements.
const std::array<ParameterEntry, count>& table()
{
    static const auto entries = []
    {
        std::array<ParameterEntry, count> rows {};
        // Placed by handle, so the order of the calls below does not matter. A handle without a
        // row would keep a null write, which read() and defaults() would call; a new handle
        // therefore needs a row here.
        const auto row = [&rows] (Handle handle, const ParameterEntry& values) { rows[indexOf (handle)] = values; };
        // 100 ms at mid-travel.
        row (Handle::preDelay, { "preDelay", "Pre-Delay", Kind::continuous, Settings::preDelayRange, 1.0f, 100.0f, 20.0f, Unit::milliseconds, millisecondsText, numberValue, nullptr, writeNumber<&Settings::preDelayMs> });
        row (Handle::size, percent ("size", "Size", 70.0f, writeNumber<&Settings::sizePercent>));
        row (Handle::decay, { "decay", "Decay", Kind::continuous, Settings::decayRange, 0.01f, geometricCentre (Settings::decayRange), 5.0f, Unit::seconds, secondsText, numberValue, nullptr, writeNumber<&Settings::decaySeconds> });
        row (Handle::damping, frequency ("damping", "Damping", Settings::dampingRange, 9000.0f, writeNumber<&Settings::dampingHz>));
        row (Handle::modulation, percent ("modulation", "Modulation", 40.0f, writeNumber<&Settings::modulationPercent>));
        row (Handle::pitch, choice ("pitch", "Pitch", Settings::pitchRange, 1.0f, pitchChoices, writeChoice<velmora::Interval, &Settings::pitch, Handle::pitch>));
        row (Handle::shimmer, percent ("shimmer", "Shimmer", 60.0f, writeNumber<&Settings::shimmerPercent>));
        row (Handle::lowCut, frequency ("lowCut", "Low Cut", Settings::lowCutRange, 150.0f, writeNumber<&Settings::lowCutHz>));
        row (Handle::highCut, frequency ("highCut", "High Cut", Settings::highCutRange, 4500.0f, writeNumber<&Settings::highCutHz>));
        row (Handle::mix, percent ("mix", "Mix", 35.0f, writeNumber<&Settings::mixPercent>));
        row (Handle::output, { "output", "Output", Kind::continuous, Settings::outputRange, 0.1f, linearCentre (Settings::outputRange), 0.0f, Unit::decibels, decibelText, numberValue, nullptr, writeNumber<&Settings::outputDb> });
        row (Handle::shifter, choice ("shifter", "Mode", Settings::twoWayRange, 0.0f, shifterChoices, writeChoice<velmora::Shifter, &Settings::shifter, Handle::shifter>));
        row (Handle::freeze, { "freeze", "Freeze", Kind::toggle, Settings::twoWayRange, 1.0f, 0.5f, 0.0f, Unit::none, nullptr, nullptr, nullptr, writeSwitch<&Settings::freeze> });
        row (Handle::freezeMode, choice ("freezeMode", "Freeze Mode", Settings::twoWayRange, 0.0f, freezeModeChoices, writeChoice<velmora::FreezeMode, &Settings::freezeMode, Handle::freezeMode>));
        row (Handle::bloom, { "bloom", "Bloom", Kind::continuous, Settings::bloomRange, 0.01f, linearCentre (Settings::bloomRange), 0.0f, Unit::seconds, secondsText, numberValue, nullptr, writeNumber<&Settings::bloomSeconds> });
        row (Handle::duck, percent ("duck", "Duck", 0.0f, writeNumber<&Settings::duckPercent>));
        // Width reaches 150 % and shows the percent texts.
        row (Handle::width, { "width", "Width", Kind::continuous, Settings::widthRange, 0.1f, linearCentre (Settings::widthRange), 100.0f, Unit::percent, percentText, numberValue, nullptr, writeNumber<&Settings::widthPercent> });
        row (Handle::clear, trigger ("clear", "Clear"));
        row (Handle::preDelaySync, { "preDelaySync", "Pre-Delay Sync", Kind::toggle, Settings::twoWayRange, 1.0f, 0.5f, 0.0f, Unit::none, nullptr, nullptr, nullptr, writeSwitch<&Settings::preDelaySync> });
        row (Handle::preDelayNote, choice ("preDelayNote", "Pre-Delay Note", Settings::noteRange, (float) velmora::NoteValue::sixteenth, noteChoices,
                                           writeChoice<velmora::NoteValue, &Settings::preDelayNote, Handle::preDelayNote>));
        // FREEZE pressed while frozen: Dual's new layer.
        row (Handle::newLayer, trigger ("newLayer", "New Layer"));
        return rows;
    }();
    return entries;
}

const ParameterEntry& entry (Handle handle)
{
    return table()[indexOf (handle)];
}

Handle handleOf (const ParameterEntry& e)
{
    jassert (&e >= table().data() && &e < table().data() + count);
    // The distance from the first row is the index, so the reference must be to the table's own
    // element; a copy of an entry has an unrelated address.
    return handleAt ((size_t) (&e - table().data()));
}

const ParameterEntry* find (juce::StringRef id)
{
    for (const auto& entry : table())
        if (id == juce::StringRef (entry.id))
            return &entry;
    return nullptr;
}

int choiceIndex (velmora::Range range, float plain) noexcept
{
    // Clamping comes first, so the rounding never meets a number too large for an int. With 0 ...
    // 1, 3.7 gives 1 and 0.4 gives 0.
    return juce::roundToInt (range.clamp (plain));
}

bool isTrigger (Handle handle)
{
    return entry (handle).kind == Kind::trigger;
}

int choiceIndex (Handle handle, float plain) noexcept
{
    return choiceIndex (entry (handle).range, plain);
}

// Needs a tree made from createLayout(), where each ID of the table exists; the pointer is
// dereferenced even where the assertion is compiled out.
juce::RangedAudioParameter& in (juce::AudioProcessorValueTreeState& state, Handle handle)
{
    auto* parameter = state.getParameter (entry (handle).id);
    jassert (parameter != nullptr);
    return *parameter;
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
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, entry.name, juce::NormalisableRange<float> { entry.range.min, entry.range.max, entry.step, entry.skew() },
                    entry.defaultValue,
                    juce::AudioParameterFloatAttributes().withLabel (entry.label()).withStringFromValueFunction (entry.toText).withValueFromStringFunction (entry.fromText)));
                break;
            case Kind::choice:
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, entry.name, entry.choices(), (int) entry.defaultValue));
                break;
            case Kind::toggle:
            case Kind::trigger:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, entry.name, isOn (entry.defaultValue)));
                break;
        }
    }
    return layout;
}

velmora::Settings defaults()
{
    velmora::Settings settings;
    // Defaults pass through the same write functions as live values, so both are decoded alike:
    // freeze's 0.0 becomes false, pitch's 1.0 the Interval of value 1.
    for (const auto& entry : table())
        entry.write (settings, entry.defaultValue);
    return settings;
}

juce::String frequencyText (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";

    const float kilohertz = hz / 1000.0f;
    return (hz < 10000.0f ? juce::String (kilohertz, 1) : generalNumber (kilohertz)) + " kHz";
}

// Keeps pointers to atomics that the tree owns, so the tree must outlive this object. An ID the
// tree lacks would leave a null that read() and isOn() dereference.
References::References (juce::AudioProcessorValueTreeState& state)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = state.getRawParameterValue (table()[i].id);
        jassert (values[i] != nullptr);
    }
}

// Takes no lock. Each value is atomic by itself but the set is not a snapshot, so a call during
// automation can see one parameter new and another still old.
velmora::Settings References::read() const noexcept
{
    const auto& entries = table();
    velmora::Settings settings;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // A value that is not a number (a misbehaving host) reads as 0, which the engine then clamps.
        const float value = values[i]->load (std::memory_order_relaxed);
        entries[i].write (settings, std::isfinite (value) ? value : 0.0f);
    }
    return settings;
}

bool References::isOn (Handle handle) const noexcept
{
    // Reads the atomic directly, because a trigger's write leaves no trace in the Settings that
    // read() returns. NaN compares false and so counts as off.
    return Parameters::isOn (values[indexOf (handle)]->load (std::memory_order_relaxed));
}
} // namespace Parameters
