#include "processor/VelmoraProcessor.h"
#include "processor/StateReader.h"

#include "processor/AccentHue.h"
#include "processor/PresetState.h"

#include <algorithm>
#include <cmath>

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
        if (! child.hasType ("PARAM") || child.getProperty ("id").toString() != "pitch")
            continue;
        // Clamped before rounding, which would overflow on huge values: NaN and
        // negatives take the first item, huge values and infinity the last.
        const double stored = child.getProperty ("value", 0);
        const double index = stored > 0.0 ? std::min (stored, (double) items.size() - 1.0) : 0.0;
        const int semitones = items[(size_t) juce::roundToInt (index)];
        child.setProperty ("value", (double) nearestInterval (semitones), nullptr);
    }
}
} // namespace

void VelmoraProcessor::upgradeState (juce::ValueTree& tree)
{
    const int storedVersion = (int) tree.getProperty ("stateVersion", 0);
    if (storedVersion <= 3)
        migratePitch (tree, storedVersion);
    tree.setProperty ("stateVersion", currentStateVersion, nullptr);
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
    const auto& hueId = AccentHue::propertyId;
    if (! tree.hasProperty (hueId))
    {
        if (apvts.state.hasProperty (hueId))
            tree.setProperty (hueId, apvts.state.getProperty (hueId), nullptr);
        else
            tree.setProperty (hueId, (double) AccentHue::random(), nullptr);
    }
    accentHue.store (AccentHue::read (tree));

    upgradeState (tree);

    // A preset from the host's browser never switches freeze, and leaves a locked mix alone.
    if (velmora::isPresetFileState (tree))
        for (auto child : tree)
            if (child.hasType ("PARAM"))
            {
                const auto id = child.getProperty ("id").toString();
                if (id == "freeze" || (id == "mix" && presets.isMixLocked()))
                    child.setProperty ("value", apvts.getRawParameterValue (id)->load(), nullptr);
            }
    // The preset bar's properties live with the preset manager, not in the parameter tree.
    const auto presetProperties = tree.createCopy();
    for (const auto* property : { velmora::PresetProperties::name, velmora::PresetProperties::changed, velmora::PresetProperties::mixLock })
        tree.removeProperty (property, nullptr);

    // A parameter the state does not mention keeps its current value (the
    // parameter tree would otherwise reset it to its default).
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (! tree.getChildWithProperty ("id", ranged->paramID).isValid())
                tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                              { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                                  nullptr);

    apvts.replaceState (tree);
    presets.restoreFrom (presetProperties);
}
