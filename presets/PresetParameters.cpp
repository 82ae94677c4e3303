/*
 * Moves preset values between plain arrays in table order and the live parameters of the tree
 * state. Index i means the same parameter in every array here, the one at row i of the table.
 * apply, movedFrom and keepWhatPresetsLeave all ask presetChanges what a preset may touch, so what
 * a load skips is also never counted as a change.
 */
#include "presets/PresetParameters.h"

#include "state/StateFormat.h"

#include <cmath>

namespace velmora
{
namespace
{
const auto& table() { return Parameters::table(); }

bool leftAlone (size_t index, bool mixLocked)
{
    return ! presetChanges (Parameters::handleAt (index), mixLocked);
}
} // namespace

PresetParameters::PresetParameters (juce::AudioProcessorValueTreeState& state) : apvts (state) {}

void PresetParameters::apply (const PresetValues& values, bool mixLocked)
{
    for (size_t i = 0; i < table().size(); ++i)
    {
        if (leftAlone (i, mixLocked))
            continue;
        auto& parameter = Parameters::in (apvts, Parameters::handleAt (i));
        const auto normalised = parameter.convertTo0to1 (values[i]);
        // A parameter already at its target is skipped, so the host gets no gesture for something
        // that did not move.
        if (parameter.getValue() == normalised)
            continue;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }
}

PresetValues PresetParameters::plainValues() const
{
    // In the table's plain units, and including what presets leave alone; normalised() gives the
    // same rows as 0 to 1.
    PresetValues values {};
    for (size_t i = 0; i < table().size(); ++i)
        values[i] = apvts.getRawParameterValue (table()[i].id)->load();
    return values;
}

PresetParameters::Normalised PresetParameters::normalised() const
{
    Normalised values {};
    for (size_t i = 0; i < table().size(); ++i)
        values[i] = Parameters::in (apvts, Parameters::handleAt (i)).getValue();
    return values;
}

bool PresetParameters::movedFrom (const Normalised& reference, bool mixLocked) const
{
    // The tolerance is on the 0 to 1 scale: from 0.5 to 0.5000005 is no move, to 0.50001 is one.
    for (size_t i = 0; i < table().size(); ++i)
        if (! leftAlone (i, mixLocked) && std::abs (Parameters::in (apvts, Parameters::handleAt (i)).getValue() - reference[i]) > 1.0e-6f)
            return true;
    return false;
}

void PresetParameters::keepWhatPresetsLeave (juce::ValueTree& state, bool mixLocked) const
{
    // Any other state passes through untouched and restores its own values.
    if (! isPresetFileState (state))
        return;
    for (auto child : state)
    {
        if (! child.hasType (StateFormat::parameterType))
            continue;
        const auto* entry = Parameters::find (child.getProperty (StateFormat::idProperty).toString());
        // Writes the live value into the tree, so restoring that tree sets the parameter to what
        // it already is. Ids the table does not know are left as they are.
        if (entry != nullptr && ! presetChanges (Parameters::handleOf (*entry), mixLocked))
            child.setProperty (StateFormat::valueProperty, apvts.getRawParameterValue (entry->id)->load(), nullptr);
    }
}
} // namespace velmora
