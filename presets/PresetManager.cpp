#include "presets/PresetManager.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/Quoted.h"
#include "state/StateFormat.h"

#include <algorithm>
#include <cmath>

namespace
{

const auto& table() { return Parameters::table(); }

bool leftAlone (size_t index, bool mixLocked)
{
    return ! velmora::presetChanges (Parameters::handleAt (index), mixLocked);
}

// A name from a saved state: one line of bounded length.
juce::String sanitisedName (const juce::var& value)
{
    juce::String name;
    for (auto c : value.toString())
        if (c >= 0x20 && c != 0x7f && name.length() < velmora::PresetProperties::maximumNameLength)
            name += juce::String::charToString (c);
    return name.trim();
}

bool flag (const juce::ValueTree& state, const char* property)
{
    const auto text = state.getProperty (property).toString().trim();
    return text == "1" || text.equalsIgnoreCase ("true");
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::File userFolder)
    : apvts (state), userPresets (std::move (userFolder))
{
    for (const auto& preset : velmora::factoryPresets())
        list.push_back ({ preset.name, preset.purpose, {}, true });
    for (size_t i = 0; i < table().size(); ++i)
        Parameters::in (apvts, Parameters::handleAt (i)).addListener (this);
}

PresetManager::~PresetManager()
{
    for (size_t i = 0; i < table().size(); ++i)
        Parameters::in (apvts, Parameters::handleAt (i)).removeListener (this);
}

// May run on the audio thread: there it only counts, without locking or
// allocating (existsAndIsCurrentThread would take a mutex; this check does not).
void PresetManager::parameterValueChanged (int, float)
{
    parameterChanges.fetch_add (1, std::memory_order_relaxed);
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        sendSynchronousChangeMessage();
}

const std::vector<PresetManager::Entry>& PresetManager::refresh()
{
    list.erase (std::remove_if (list.begin(), list.end(), [] (const Entry& e) { return ! e.factory; }), list.end());
    for (const auto& preset : userPresets.scan())
        list.push_back ({ preset.name, {}, preset.content.problem, false });
    return list;
}

bool PresetManager::isFactoryPreset (const juce::String& presetName) const
{
    return velmora::findFactoryPreset (presetName) != nullptr;
}

juce::Result PresetManager::loadPreset (const juce::String& presetName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (const auto* factory = velmora::findFactoryPreset (presetName))
    {
        apply (velmora::factoryPresetValues (*factory));
        becomeCurrent (factory->name);
        return juce::Result::ok();
    }

    // Found as the menu lists it, so a listed preset loads or says why not.
    const auto preset = userPresets.find (presetName);
    if (! preset.has_value())
        return juce::Result::fail ("There is no preset of that name.");
    if (! preset->content.ok)
        return juce::Result::fail ("Velmora cannot load the preset " + velmora::quoted (preset->name) + ": " + preset->content.problem + ".");
    apply (preset->content.values);
    becomeCurrent (preset->name);
    return juce::Result::ok();
}

juce::Result PresetManager::step (int delta)
{
    refresh();
    const auto count = (int) list.size();
    const auto current = currentName();
    int index = -1;
    // The loadable entry: one whose name differs only in case is greyed out beside it.
    for (int i = 0; i < count && index < 0; ++i)
        if (list[(size_t) i].problem.isEmpty() && list[(size_t) i].name.equalsIgnoreCase (current))
            index = i;
    // From no preset, forwards starts at the first and backwards at the last.
    if (index < 0)
        index = delta > 0 ? -1 : count;

    for (int tried = 0; tried < count; ++tried)
    {
        index = ((index + (delta > 0 ? 1 : -1)) % count + count) % count;
        const auto& entry = list[(size_t) index];
        if (entry.problem.isEmpty())
            if (const auto result = loadPreset (entry.name); result.wasOk())
                return result;
    }
    return juce::Result::fail ("There is no preset to load.");
}

void PresetManager::resetToDefaults()
{
    JUCE_ASSERT_MESSAGE_THREAD
    apply (velmora::defaultPresetValues());
    becomeCurrent (defaultsName);
}

void PresetManager::apply (const velmora::PresetValues& values)
{
    const auto locked = isMixLocked();
    for (size_t i = 0; i < table().size(); ++i)
    {
        if (leftAlone (i, locked))
            continue;
        auto& parameter = Parameters::in (apvts, Parameters::handleAt (i));
        const auto normalised = parameter.convertTo0to1 (values[i]);
        if (parameter.getValue() == normalised)
            continue;
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }
}

void PresetManager::becomeCurrent (const juce::String& presetName)
{
    {
        const juce::ScopedLock scope (lock);
        name = presetName;
        changedWhenRestored = false;
        for (size_t i = 0; i < table().size(); ++i)
            reference[i] = Parameters::in (apvts, Parameters::handleAt (i)).getValue();
    }
    sendChangeMessage();
}

velmora::PresetValues PresetManager::currentValues() const
{
    velmora::PresetValues values {};
    for (size_t i = 0; i < table().size(); ++i)
        values[i] = apvts.getRawParameterValue (table()[i].id)->load();
    return values;
}

juce::String PresetManager::currentName() const
{
    const juce::ScopedLock scope (lock);
    return name;
}

bool PresetManager::isChanged() const
{
    const juce::ScopedLock scope (lock);
    if (name.isEmpty())
        return false;
    if (changedWhenRestored)
        return true;
    for (size_t i = 0; i < table().size(); ++i)
        if (! leftAlone (i, mixLocked) && std::abs (Parameters::in (apvts, Parameters::handleAt (i)).getValue() - reference[i]) > 1.0e-6f)
            return true;
    return false;
}

bool PresetManager::isMixLocked() const
{
    const juce::ScopedLock scope (lock);
    return mixLocked;
}

void PresetManager::setMixLocked (bool locked)
{
    {
        const juce::ScopedLock scope (lock);
        if (mixLocked == locked)
            return;
        mixLocked = locked;
    }
    sendChangeMessage();
}

juce::Result PresetManager::saveAs (const juce::String& presetName, bool overwrite, velmora::PresetLibrary::Outcome* outcome)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto file = velmora::vstPresetFile (velmora::presetState (currentValues(), presetName), presetName);
    const auto result = userPresets.save (presetName, file, overwrite);
    if (outcome != nullptr)
        *outcome = result.outcome;
    if (result.outcome != velmora::PresetLibrary::Outcome::done)
        return juce::Result::fail (result.message);
    refresh();
    becomeCurrent (presetName);
    return juce::Result::ok();
}

juce::Result PresetManager::rename (const juce::String& from, const juce::String& to)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isFactoryPreset (from))
        return juce::Result::fail (velmora::quoted (from) + " is a factory preset and cannot be renamed. Use Save As to keep a copy under another name.");
    const auto result = userPresets.rename (from, to);
    if (result.outcome != velmora::PresetLibrary::Outcome::done)
        return juce::Result::fail (result.message);
    refresh();
    {
        const juce::ScopedLock scope (lock);
        if (name.equalsIgnoreCase (from))
            name = to;
    }
    sendChangeMessage();
    return juce::Result::ok();
}

juce::Result PresetManager::remove (const juce::String& presetName)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto result = userPresets.remove (presetName);
    if (result.outcome != velmora::PresetLibrary::Outcome::done)
        return juce::Result::fail (result.message);
    refresh();
    {
        const juce::ScopedLock scope (lock);
        if (name.equalsIgnoreCase (presetName))
            name = {};
    }
    sendChangeMessage();
    return juce::Result::ok();
}

void PresetManager::keepWhatPresetsLeave (juce::ValueTree& state) const
{
    if (! velmora::isPresetFileState (state))
        return;
    const auto locked = isMixLocked();
    for (auto child : state)
    {
        if (! child.hasType (velmora::StateFormat::parameterType))
            continue;
        const auto* entry = Parameters::find (child.getProperty (velmora::StateFormat::idProperty).toString());
        if (entry != nullptr && ! velmora::presetChanges (Parameters::handleOf (*entry), locked))
            child.setProperty (velmora::StateFormat::valueProperty, apvts.getRawParameterValue (entry->id)->load(), nullptr);
    }
}

void PresetManager::addTo (juce::ValueTree& state) const
{
    const auto changed = isChanged();
    const juce::ScopedLock scope (lock);
    if (name.isNotEmpty())
        state.setProperty (velmora::PresetProperties::name, name, nullptr);
    state.setProperty (velmora::PresetProperties::changed, changed ? 1 : 0, nullptr);
    state.setProperty (velmora::PresetProperties::mixLock, mixLocked ? 1 : 0, nullptr);
}

void PresetManager::restoreFrom (const juce::ValueTree& state)
{
    const auto presetFile = velmora::isPresetFileState (state);
    {
        const juce::ScopedLock scope (lock);
        name = sanitisedName (state.getProperty (velmora::PresetProperties::name));
        // A preset from the host's browser leaves the lock as it is.
        if (! presetFile)
        {
            mixLocked = flag (state, velmora::PresetProperties::mixLock);
            changedWhenRestored = flag (state, velmora::PresetProperties::changed);
        }
        else
            changedWhenRestored = false;
        for (size_t i = 0; i < table().size(); ++i)
            reference[i] = Parameters::in (apvts, Parameters::handleAt (i)).getValue();
    }
    sendChangeMessage();
}
