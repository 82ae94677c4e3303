#include "state/StateMigration.h"

#include "engine/PitchIntervals.h"
#include "parameters/ParameterTable.h"
#include "state/StateFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velmora
{
namespace
{
// Item lists the pitch choice has had, by the state version that stored it.
const std::vector<int>& pitchItemsForVersion (int version)
{
    static const std::vector<int> upToVersion1 { -12, -7, 7, 12, 19, 24 };
    static const std::vector<int> version2 { -24, -19, -12, -7, 7, 12, 19, 24 };
    static const std::vector<int> version3 { -24, -19, -12, -7 };
    if (version <= 1)
        return upToVersion1;
    return version == 2 ? version2 : version3;
}

// The current interval nearest in size to an old one, ties going to the smaller
// shift: anything up to 18 semitones either way becomes "-12", larger ones "-24".
int nearestInterval (int semitones)
{
    const auto distance = [semitones] (int index) { return std::abs (std::abs (semitones) - std::abs (velmora::pitchIntervals[index].semitones)); };
    const auto size = [] (int index) { return std::abs (velmora::pitchIntervals[index].semitones); };
    int best = 0;
    for (int index = 1; index < velmora::numPitchIntervals; ++index)
        if (distance (index) < distance (best) || (distance (index) == distance (best) && size (index) < size (best)))
            best = index;
    return best;
}

void migratePitch (juce::ValueTree& tree, int storedVersion)
{
    const auto& items = pitchItemsForVersion (storedVersion);
    for (auto child : tree)
    {
        if (! child.hasType (StateFormat::parameterType)
            || child.getProperty (StateFormat::idProperty).toString() != Parameters::entry (Parameters::Handle::pitch).id)
            continue;
        // Clamped before rounding, which would overflow on huge values: NaN and
        // negatives take the first item, huge values and infinity the last.
        const double stored = child.getProperty (StateFormat::valueProperty, 0);
        const double index = stored > 0.0 ? std::min (stored, (double) items.size() - 1.0) : 0.0;
        const int semitones = items[(size_t) juce::roundToInt (index)];
        child.setProperty (StateFormat::valueProperty, (double) nearestInterval (semitones), nullptr);
    }
}
// Sets a parameter's stored value, adding its child when the state has none.
void store (juce::ValueTree& tree, Parameters::Handle handle, float plain)
{
    const auto* id = Parameters::entry (handle).id;
    auto child = tree.getChildWithProperty (StateFormat::idProperty, id);
    if (! child.isValid())
    {
        child = juce::ValueTree (StateFormat::parameterType);
        child.setProperty (StateFormat::idProperty, id, nullptr);
        tree.appendChild (child, nullptr);
    }
    child.setProperty (StateFormat::valueProperty, (double) plain, nullptr);
}

// Before version 5 the pre-delay was in milliseconds only and CLEAR and the
// new layer were no controls: such a state plays unsynced, at the default note,
// with both triggers off.
void addTempoSync (juce::ValueTree& tree)
{
    using Parameters::Handle;
    for (const auto handle : { Handle::preDelaySync, Handle::preDelayNote, Handle::clear, Handle::newLayer })
        store (tree, handle, Parameters::entry (handle).defaultValue);
}
} // namespace

// Version by version: up to 3 the pitch choice had other items; up to 4 there
// was no tempo sync and no trigger.
void upgradeState (juce::ValueTree& tree)
{
    const int storedVersion = (int) tree.getProperty (StateFormat::versionProperty, 0);
    if (storedVersion <= 3)
        migratePitch (tree, storedVersion);
    if (storedVersion <= 4)
        addTempoSync (tree);
    tree.setProperty (StateFormat::versionProperty, StateFormat::currentVersion, nullptr);
}
} // namespace velmora
