#include "processor/VelmoraProcessor.h"
#include "processor/StateReader.h"

#include "kit/InstanceAccent.h"
#include "processor/PresetState.h"
#include "processor/StateFormat.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace StateFormat = velmora::StateFormat;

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
} // namespace

void VelmoraProcessor::upgradeState (juce::ValueTree& tree)
{
    const int storedVersion = (int) tree.getProperty (StateFormat::versionProperty, 0);
    if (storedVersion <= 3)
        migratePitch (tree, storedVersion);
    tree.setProperty (StateFormat::versionProperty, StateFormat::currentVersion, nullptr);
}

void VelmoraProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    if (! state.isValid())
        return;
    presets.addTo (state);
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void VelmoraProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto tree = velmora::readStateBlob (data, sizeInBytes);
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // A state without a hue keeps this instance's colour.
    namespace InstanceAccent = vantel::InstanceAccent;
    const auto& hueId = InstanceAccent::propertyId;
    if (! tree.hasProperty (hueId))
    {
        if (apvts.state.hasProperty (hueId))
            tree.setProperty (hueId, apvts.state.getProperty (hueId), nullptr);
        else
            tree.setProperty (hueId, (double) InstanceAccent::randomHue(), nullptr);
    }
    accentHue.store (InstanceAccent::read (tree));

    upgradeState (tree);

    // A preset from the host's browser leaves what presets do not carry, and a locked mix, alone.
    if (velmora::isPresetFileState (tree))
        for (auto child : tree)
            if (child.hasType (StateFormat::parameterType))
            {
                const auto* entry = Parameters::find (child.getProperty (StateFormat::idProperty).toString());
                if (entry == nullptr)
                    continue;
                const auto handle = Parameters::handleOf (*entry);
                if (! Parameters::isPartOfPresets (handle) || (handle == Parameters::Handle::mix && presets.isMixLocked()))
                    child.setProperty (StateFormat::valueProperty, apvts.getRawParameterValue (entry->id)->load(), nullptr);
            }
    // The preset bar's properties live with the preset manager, not in the parameter tree.
    const auto presetProperties = tree.createCopy();
    for (const auto* property : { velmora::PresetProperties::name, velmora::PresetProperties::changed, velmora::PresetProperties::mixLock })
        tree.removeProperty (property, nullptr);

    // A parameter the state does not mention keeps its current value (the
    // parameter tree would otherwise reset it to its default).
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty (StateFormat::idProperty, ranged->paramID).isValid())
                tree.appendChild (juce::ValueTree (StateFormat::parameterType,
                                                   { { StateFormat::idProperty, ranged->paramID },
                                                     { StateFormat::valueProperty, ranged->convertFrom0to1 (ranged->getValue()) } }),
                                  nullptr);

    apvts.replaceState (tree);
    presets.restoreFrom (presetProperties);
}
