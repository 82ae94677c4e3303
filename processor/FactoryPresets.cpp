/*
 * Keeps the built-in sounds and turns one into a full set of parameter values or a saved state. A
 * preset lists just the parameters it changes; factoryPresetValues lays those over the defaults in
 * parameter table order, and factoryPresetState passes the result on with the preset's name.
 * Lookups hand out pointers into one constant list that is built on first use. checkFactoryPresets
 * holds that list against the parameter table and returns a text for each mismatch.
 */
#include "processor/FactoryPresets.h"

#include "processor/ParameterTable.h"
#include "processor/VelmoraProcessor.h"

#include <cmath>

namespace velmora
{
// Choices by index: pitch 0 = -24, 1 = -12; shifter 0 = Grains, 1 = Vocoder;
// freezeMode 0 = Single, 1 = Dual.
const std::vector<FactoryPreset>& factoryPresets()
{
    // Values are in the parameter's own units, or an index for the choices, and an id left out
    // keeps its default: Snare Plate names no bloom. No entry sets freeze or output. Names are the
    // lookup keys of findFactoryPreset and the source of presetSlug, so renaming a preset changes
    // both.
    static const std::vector<FactoryPreset> presets {
        { "Endless Pad Hall", "A long shimmering hall that lifts sustained pads into a slowly rising cloud an octave below.",
          { { "preDelay", 40.0f }, { "size", 95.0f }, { "decay", 14.0f }, { "damping", 8000.0f }, { "modulation", 55.0f },
            { "shimmer", 65.0f }, { "lowCut", 120.0f }, { "highCut", 6000.0f }, { "mix", 45.0f }, { "bloom", 1.5f },
            { "width", 130.0f } } },
        { "Bright Vocal Room", "A short bright room that puts air behind a lead vocal without blurring the words.",
          { { "preDelay", 30.0f }, { "size", 35.0f }, { "decay", 1.2f }, { "damping", 14000.0f }, { "modulation", 20.0f },
            { "shimmer", 0.0f }, { "lowCut", 250.0f }, { "highCut", 12000.0f }, { "mix", 20.0f }, { "width", 110.0f } } },
        { "Dark Two-Octave Swell", "A dark swell two octaves down that blooms slowly under sparse piano or guitar notes.",
          { { "size", 85.0f }, { "decay", 10.0f }, { "damping", 3000.0f }, { "pitch", 0.0f }, { "shimmer", 75.0f },
            { "lowCut", 40.0f }, { "highCut", 2500.0f }, { "mix", 40.0f }, { "shifter", 1.0f }, { "bloom", 3.0f } } },
        { "Drone Bed (Dual Freeze)", "Set for Dual freeze: press Freeze over a held chord and it rings on as a drone while you play over it.",
          { { "size", 90.0f }, { "decay", 8.0f }, { "damping", 7000.0f }, { "shimmer", 40.0f }, { "lowCut", 60.0f },
            { "highCut", 5000.0f }, { "mix", 50.0f }, { "freezeMode", 1.0f }, { "width", 120.0f } } },
        { "Ducked Guitar Shimmer", "A shimmer for lead guitar that ducks while you play and swells up in the gaps between phrases.",
          { { "preDelay", 60.0f }, { "size", 75.0f }, { "decay", 6.0f }, { "shimmer", 55.0f }, { "lowCut", 200.0f },
            { "highCut", 7000.0f }, { "mix", 40.0f }, { "bloom", 0.8f }, { "duck", 70.0f } } },
        { "Snare Plate", "A short dense plate that gives a snare or percussion a bright, tight tail.",
          { { "preDelay", 10.0f }, { "size", 50.0f }, { "decay", 1.8f }, { "damping", 10000.0f }, { "modulation", 10.0f },
            { "shimmer", 0.0f }, { "lowCut", 300.0f }, { "highCut", 9000.0f }, { "mix", 25.0f } } },
        { "Octave Choir", "A clean vocoder octave below a vocal or lead line, like a choir singing under it.",
          { { "size", 70.0f }, { "decay", 7.0f }, { "shimmer", 70.0f }, { "lowCut", 150.0f }, { "highCut", 8000.0f },
            { "mix", 35.0f }, { "shifter", 1.0f }, { "bloom", 1.0f } } },
        { "Piano Cathedral", "A large, barely shimmering space for solo piano and strings.",
          { { "preDelay", 60.0f }, { "size", 100.0f }, { "decay", 9.0f }, { "damping", 6000.0f }, { "modulation", 30.0f },
            { "shimmer", 15.0f }, { "lowCut", 80.0f }, { "highCut", 9000.0f }, { "mix", 30.0f } } },
        { "Wide Keys Wash", "A wide, strongly modulated wash that spreads electric piano and synth chords across the stereo field.",
          { { "size", 80.0f }, { "decay", 6.0f }, { "modulation", 70.0f }, { "shimmer", 50.0f }, { "highCut", 6000.0f },
            { "mix", 55.0f }, { "width", 150.0f } } },
        { "Sparkle Send", "Fully wet for an effect send: a moderate shimmer tail that sits behind a whole mix.",
          { { "size", 65.0f }, { "decay", 4.0f }, { "shimmer", 35.0f }, { "lowCut", 200.0f }, { "highCut", 5000.0f },
            { "mix", 100.0f } } },
        { "Infinite Cloud", "The longest tail, two octaves deep and slowly blooming: ambient beds from a single note.",
          { { "size", 100.0f }, { "decay", 20.0f }, { "modulation", 60.0f }, { "pitch", 0.0f }, { "shimmer", 80.0f },
            { "highCut", 3500.0f }, { "mix", 50.0f }, { "bloom", 4.0f } } },
        { "Tight Slapback Room", "A very short small room with a late pre-delay: a slapback for rhythm guitar and drums.",
          { { "preDelay", 80.0f }, { "size", 15.0f }, { "decay", 0.5f }, { "modulation", 5.0f }, { "shimmer", 0.0f },
            { "lowCut", 200.0f }, { "highCut", 9000.0f }, { "mix", 25.0f } } },
    };
    return presets;
}

// The first entry with this id wins, and case matters. A misspelt id in a preset never matches, so
// its value goes unused here and only checkFactoryPresets reports it.
float FactoryPreset::valueOr (const juce::String& parameterId, float fallback) const
{
    for (const auto& [id, value] : values)
        if (parameterId == id)
            return value;
    return fallback;
}

// Outer spaces and letter case don't matter, so " snare plate " finds Snare Plate. The pointer
// leads into the static list and is null when no name matches.
const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    for (const auto& preset : factoryPresets())
        if (name.trim().equalsIgnoreCase (preset.name))
            return &preset;
    return nullptr;
}

juce::StringArray checkFactoryPresets()
{
    juce::StringArray problems;
    juce::StringArray names;
    for (const auto& preset : factoryPresets())
    {
        // The test comes before the add, or each name would match itself. It ignores case because
        // findFactoryPreset does: of two names differing only in case, the second could never be
        // found.
        if (names.contains (preset.name, true))
            problems.add (juce::String (preset.name) + ": name used twice");
        names.add (preset.name);
        for (const auto& [id, value] : preset.values)
        {
            const auto* entry = Parameters::find (id);
            if (entry == nullptr)
            {
                problems.add (juce::String (preset.name) + ": no parameter " + id);
                // The checks below read the entry, so an unknown id has to stop here.
                continue;
            }
            const auto range = entry->range;
            // The negated form also reports a value that is not a number, since both comparisons
            // are then false. Only a value in range reaches the whole-number test: 0.5 for
            // freezeMode lies between 0 and 1 but rounds to 1, so it is no index.
            if (! (value >= range.min && value <= range.max))
                problems.add (juce::String (preset.name) + ": " + id + " = " + juce::String (value) + " is outside "
                              + juce::String (range.min) + " ... " + juce::String (range.max));
            else if (entry->kind != ParameterEntry::Kind::continuous && value != std::round (value))
                problems.add (juce::String (preset.name) + ": " + id + " = " + juce::String (value) + " is not a choice index");
        }
    }
    return problems;
}

juce::MemoryBlock factoryPresetState (const FactoryPreset& preset)
{
    return presetState (factoryPresetValues (preset), preset.name);
}

PresetValues factoryPresetValues (const FactoryPreset& preset)
{
    auto values = defaultPresetValues();
    const auto& table = Parameters::table();
    // Slot i belongs to row i of the table, so defaultPresetValues must follow the same order. For
    // Snare Plate the mix slot becomes 25, while the bloom slot falls back to the default already
    // in it.
    for (size_t i = 0; i < table.size(); ++i)
        values[i] = preset.valueOr (table[i].id, values[i]);
    return values;
}

// A run of other characters becomes one hyphen, with none at either end: "Drone Bed (Dual Freeze)"
// gives "drone-bed-dual-freeze".
juce::String presetSlug (const FactoryPreset& preset)
{
    juce::String slug;
    for (auto c : juce::String (preset.name).toLowerCase())
        if (juce::CharacterFunctions::isLetterOrDigit (c))
            slug << juce::String::charToString (c);
        else if (slug.isNotEmpty() && ! slug.endsWithChar ('-'))
            slug << "-";
    return slug.trimCharactersAtEnd ("-");
}
} // namespace velmora
