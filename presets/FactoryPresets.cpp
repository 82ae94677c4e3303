/*
 * Holds the built-in presets as short lists of handles and plain values, and expands them to full
 * sets when one is needed. factoryPresetValues() lays a preset's list over the defaults in table
 * order, and factoryPresetState() turns the result into a saved state under the preset's name.
 * checkFactoryPresets() holds the lists against the parameter table, whose ranges and kinds are
 * the rules for the numbers written here.
 */
#include "presets/FactoryPresets.h"

#include "parameters/ParameterTable.h"

#include <cmath>

namespace velmora
{
using Parameters::Handle;

// Choices by index: pitch 0 = -24, 1 = -12; shifter 0 = Grains, 1 = Vocoder;
// freezeMode 0 = Single, 1 = Dual.
const std::vector<FactoryPreset>& factoryPresets()
{
    // A parameter left out follows the table's default, so changing a default there also changes
    // the presets that omit it: "Snare Plate" sets no width and gets 100 %, "Octave Choir" sets no
    // pitch and gets index 1. The name is the look-up key and also goes into the saved state, so
    // renaming a preset means the old name no longer finds it.
    static const std::vector<FactoryPreset> presets {
        { "Endless Pad Hall", "A long shimmering hall that lifts sustained pads into a slowly rising cloud an octave below.",
          { { Handle::preDelay, 40.0f }, { Handle::size, 95.0f }, { Handle::decay, 14.0f }, { Handle::damping, 8000.0f }, { Handle::modulation, 55.0f },
            { Handle::shimmer, 65.0f }, { Handle::lowCut, 120.0f }, { Handle::highCut, 6000.0f }, { Handle::mix, 45.0f }, { Handle::bloom, 1.5f },
            { Handle::width, 130.0f } } },
        { "Bright Vocal Room", "A short bright room that puts air behind a lead vocal without blurring the words.",
          { { Handle::preDelay, 30.0f }, { Handle::size, 35.0f }, { Handle::decay, 1.2f }, { Handle::damping, 14000.0f }, { Handle::modulation, 20.0f },
            { Handle::shimmer, 0.0f }, { Handle::lowCut, 250.0f }, { Handle::highCut, 12000.0f }, { Handle::mix, 20.0f }, { Handle::width, 110.0f } } },
        { "Dark Two-Octave Swell", "A dark swell two octaves down that blooms slowly under sparse piano or guitar notes.",
          { { Handle::size, 85.0f }, { Handle::decay, 10.0f }, { Handle::damping, 3000.0f }, { Handle::pitch, 0.0f }, { Handle::shimmer, 75.0f },
            { Handle::lowCut, 40.0f }, { Handle::highCut, 2500.0f }, { Handle::mix, 40.0f }, { Handle::shifter, 1.0f }, { Handle::bloom, 3.0f } } },
        { "Drone Bed (Dual Freeze)", "Set for Dual freeze: press Freeze over a held chord and it rings on as a drone while you play over it.",
          { { Handle::size, 90.0f }, { Handle::decay, 8.0f }, { Handle::damping, 7000.0f }, { Handle::shimmer, 40.0f }, { Handle::lowCut, 60.0f },
            { Handle::highCut, 5000.0f }, { Handle::mix, 50.0f }, { Handle::freezeMode, 1.0f }, { Handle::width, 120.0f } } },
        { "Ducked Guitar Shimmer", "A shimmer for lead guitar that ducks while you play and swells up in the gaps between phrases.",
          { { Handle::preDelay, 60.0f }, { Handle::size, 75.0f }, { Handle::decay, 6.0f }, { Handle::shimmer, 55.0f }, { Handle::lowCut, 200.0f },
            { Handle::highCut, 7000.0f }, { Handle::mix, 40.0f }, { Handle::bloom, 0.8f }, { Handle::duck, 70.0f } } },
        { "Snare Plate", "A short dense plate that gives a snare or percussion a bright, tight tail.",
          { { Handle::preDelay, 10.0f }, { Handle::size, 50.0f }, { Handle::decay, 1.8f }, { Handle::damping, 10000.0f }, { Handle::modulation, 10.0f },
            { Handle::shimmer, 0.0f }, { Handle::lowCut, 300.0f }, { Handle::highCut, 9000.0f }, { Handle::mix, 25.0f } } },
        { "Octave Choir", "A clean vocoder octave below a vocal or lead line, like a choir singing under it.",
          { { Handle::size, 70.0f }, { Handle::decay, 7.0f }, { Handle::shimmer, 70.0f }, { Handle::lowCut, 150.0f }, { Handle::highCut, 8000.0f },
            { Handle::mix, 35.0f }, { Handle::shifter, 1.0f }, { Handle::bloom, 1.0f } } },
        { "Piano Cathedral", "A large, barely shimmering space for solo piano and strings.",
          { { Handle::preDelay, 60.0f }, { Handle::size, 100.0f }, { Handle::decay, 9.0f }, { Handle::damping, 6000.0f }, { Handle::modulation, 30.0f },
            { Handle::shimmer, 15.0f }, { Handle::lowCut, 80.0f }, { Handle::highCut, 9000.0f }, { Handle::mix, 30.0f } } },
        { "Wide Keys Wash", "A wide, strongly modulated wash that spreads electric piano and synth chords across the stereo field.",
          { { Handle::size, 80.0f }, { Handle::decay, 6.0f }, { Handle::modulation, 70.0f }, { Handle::shimmer, 50.0f }, { Handle::highCut, 6000.0f },
            { Handle::mix, 55.0f }, { Handle::width, 150.0f } } },
        { "Sparkle Send", "Fully wet for an effect send: a moderate shimmer tail that sits behind a whole mix.",
          { { Handle::size, 65.0f }, { Handle::decay, 4.0f }, { Handle::shimmer, 35.0f }, { Handle::lowCut, 200.0f }, { Handle::highCut, 5000.0f },
            { Handle::mix, 100.0f } } },
        { "Infinite Cloud", "The longest tail, two octaves deep and slowly blooming: ambient beds from a single note.",
          { { Handle::size, 100.0f }, { Handle::decay, 20.0f }, { Handle::modulation, 60.0f }, { Handle::pitch, 0.0f }, { Handle::shimmer, 80.0f },
            { Handle::highCut, 3500.0f }, { Handle::mix, 50.0f }, { Handle::bloom, 4.0f } } },
        { "Tight Slapback Room", "A very short small room with a late pre-delay: a slapback for rhythm guitar and drums.",
          { { Handle::preDelay, 80.0f }, { Handle::size, 15.0f }, { Handle::decay, 0.5f }, { Handle::modulation, 5.0f }, { Handle::shimmer, 0.0f },
            { Handle::lowCut, 200.0f }, { Handle::highCut, 9000.0f }, { Handle::mix, 25.0f } } },
    };
    return presets;
}

// Scans in list order, so if a handle were listed twice the first value would win. A value of 0
// counts as set: "Snare Plate" gives shimmer 0, not the fallback.
float FactoryPreset::valueOr (Parameters::Handle parameter, float fallback) const
{
    for (const auto& [handle, value] : values)
        if (handle == parameter)
            return value;
    return fallback;
}

const FactoryPreset* findFactoryPreset (const juce::String& name)
{
    // Only the name asked for is trimmed, so " snare plate " finds "Snare Plate", but a stored
    // name must not begin or end with a space. The pointer leads into the static list and stays
    // valid while the program runs.
    for (const auto& preset : factoryPresets())
        if (name.trim().equalsIgnoreCase (preset.name))
            return &preset;
    return nullptr;
}

// Goes on after a problem, so one run reports them all. A handle listed twice in one preset is not
// among the things it looks for.
juce::StringArray checkFactoryPresets()
{
    juce::StringArray problems;
    juce::StringArray names;
    for (const auto& preset : factoryPresets())
    {
        // Ignores case as findFactoryPreset() does, since of two names that differ only in case
        // the look-up would never reach the second. The test comes before the add, or each name
        // would match itself.
        if (names.contains (preset.name, true))
            problems.add (juce::String (preset.name) + ": name used twice");
        names.add (preset.name);
        for (const auto& [handle, value] : preset.values)
        {
            const auto& entry = Parameters::entry (handle);
            const auto* id = entry.id;
            const auto range = entry.range;
            // Written as "not inside" rather than "below or above" so that NaN, which fails both
            // comparisons, is reported too; the ends of the range are allowed. Values inside it
            // then have to be whole numbers unless the parameter is continuous, toggles and
            // triggers included: a pitch of 0.5 is reported, a size of 0.5 is not.
            if (! (value >= range.min && value <= range.max))
                problems.add (juce::String (preset.name) + ": " + id + " = " + juce::String (value) + " is outside "
                              + juce::String (range.min) + " ... " + juce::String (range.max));
            else if (entry.kind != ParameterEntry::Kind::continuous && value != std::round (value))
                problems.add (juce::String (preset.name) + ": " + id + " = " + juce::String (value) + " is not a choice index");
        }
    }
    return problems;
}

juce::MemoryBlock factoryPresetState (const FactoryPreset& preset)
{
    // Passes the expanded set rather than the preset's short list, so parameters the preset leaves
    // out are stated with their defaults instead of being missing.
    return presetState (factoryPresetValues (preset), preset.name);
}

PresetValues factoryPresetValues (const FactoryPreset& preset)
{
    auto values = defaultPresetValues();
    const auto& table = Parameters::table();
    // The index i means the same parameter in the table, in handleAt() and in the values, so the
    // three must keep one order. The default already at i is the fallback: for "Tight Slapback
    // Room" size goes from 70 to 15, while output, which it does not list, stays at 0.
    for (size_t i = 0; i < table.size(); ++i)
        values[i] = preset.valueOr (Parameters::handleAt (i), values[i]);
    return values;
}
} // namespace velmora
