#include "presets/PresetManager.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/PresetName.h"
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

// No category, or a subfolder's name that cannot lead out of the preset folder.
bool isCategory (const juce::String& category)
{
    return category.isEmpty() || velmora::PresetName::check (category).wasOk();
}

velmora::Result noSuchPreset()
{
    return velmora::Result::fail (velmora::Result::Outcome::missing, "There is no preset of that name.");
}

velmora::Preset factoryRecord (const velmora::FactoryPreset& preset)
{
    velmora::Preset record;
    record.kind = velmora::PresetKind::factory;
    record.name = preset.name;
    record.purpose = preset.purpose;
    record.content.values = velmora::factoryPresetValues (preset);
    record.content.name = preset.name;
    return record;
}

bool flag (const juce::ValueTree& state, const char* property)
{
    const auto text = state.getProperty (property).toString().trim();
    return text == "1" || text.equalsIgnoreCase ("true");
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::File userFolder)
    : apvts (state), userPresets (std::move (userFolder)),
      catalog (userPresets, [this] (const velmora::UserPresets& presets) { install (presets); })
{
    for (const auto& preset : velmora::factoryPresets())
        list.push_back (factoryRecord (preset));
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

std::vector<velmora::Preset> PresetManager::refresh()
{
    install (velmora::PresetCatalog::scan (userPresets));
    return list;
}

void PresetManager::install (const velmora::UserPresets& presets)
{
    list.erase (std::remove_if (list.begin(), list.end(), [] (const velmora::Preset& e) { return ! e.isFactory(); }), list.end());
    list.insert (list.end(), presets.begin(), presets.end());
    sendSynchronousChangeMessage();
}

// After the folder's presets of the same category, sorted as a scan sorts them.
void PresetManager::place (const juce::String& presetName, const juce::String& presetCategory)
{
    forget (presetName, presetCategory);
    auto at = std::find_if (list.begin(), list.end(), [&] (const velmora::Preset& e)
                            {
                                if (e.isFactory())
                                    return false;
                                const auto byCategory = e.category.compareNatural (presetCategory);
                                return byCategory != 0 ? byCategory > 0 : e.name.compareNatural (presetName) > 0;
                            });
    velmora::Preset placed;
    placed.kind = presetCategory.isEmpty() ? velmora::PresetKind::user : velmora::PresetKind::category;
    placed.name = presetName;
    placed.category = presetCategory;
    placed.file = libraryFor (presetCategory).fileFor (presetName);
    list.insert (at, placed);
    catalog.rescan();
    sendSynchronousChangeMessage();
}

void PresetManager::forget (const juce::String& presetName, const juce::String& presetCategory)
{
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const velmora::Preset& e)
                                { return ! e.isFactory() && e.category == presetCategory && e.name.equalsIgnoreCase (presetName); }),
                list.end());
    catalog.rescan();
    sendSynchronousChangeMessage();
}

velmora::PresetLibrary PresetManager::libraryFor (const juce::String& presetCategory) const
{
    return presetCategory.isEmpty() ? userPresets : userPresets.category (presetCategory);
}

velmora::Result PresetManager::loadPreset (const juce::String& presetName, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isCategory (presetCategory))
        return noSuchPreset();
    if (const auto* factory = presetCategory.isEmpty() ? velmora::findFactoryPreset (presetName) : nullptr)
        return loadPreset (factoryRecord (*factory));

    // Found as the browser lists it, so a listed preset loads or says why not.
    return loadUserPreset (libraryFor (presetCategory).find (presetName));
}

velmora::Result PresetManager::loadPreset (const velmora::Preset& preset)
{
    if (preset.isFactory())
    {
        apply (preset.content.values);
        becomeCurrent (preset.name);
        return velmora::Result::ok();
    }
    if (! isCategory (preset.category))
        return noSuchPreset();
    return loadUserPreset (libraryFor (preset.category).findListed (preset.name));
}

velmora::Result PresetManager::loadUserPreset (const std::optional<velmora::Preset>& preset)
{
    if (! preset.has_value())
        return noSuchPreset();
    if (! preset->loadable())
        return velmora::Result::fail (preset->content.status.outcome, "Velmora cannot load the preset " + velmora::quoted (preset->name) + ": "
                                                                          + preset->content.status.message + ".");
    apply (preset->content.values);
    becomeCurrent (preset->name, preset->category);
    return velmora::Result::ok();
}

bool PresetManager::isCurrent (const velmora::Preset& preset) const
{
    const juce::ScopedLock scope (lock);
    // Not the twin greyed out beside the current preset, whose name differs only in case.
    return preset.loadable() && preset.name.equalsIgnoreCase (name) && preset.category == category;
}

velmora::Result PresetManager::mayEditCurrent (velmora::PresetLibrary::Edit edit) const
{
    const auto current = currentName();
    if (const auto refusal = velmora::PresetLibrary::mayEdit (current, edit); refusal.failed())
        return refusal;
    const auto listed = std::any_of (list.begin(), list.end(), [this] (const velmora::Preset& p) { return ! p.isFactory() && isCurrent (p); });
    if (listed)
        return velmora::Result::ok();
    return velmora::Result::fail (velmora::Result::Outcome::missing, current.isEmpty() || current == defaultsName
                                                                          ? juce::String ("No preset of yours is loaded.")
                                                                          : "The preset " + velmora::quoted (current) + " is not in the preset folder.");
}

// Through the list as last read, as the browser shows it.
velmora::Result PresetManager::step (int delta)
{
    const auto count = (int) list.size();
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
        if (isCurrent (list[(size_t) i]))
            index = i;
    // From no preset, forwards starts at the first and backwards at the last.
    if (index < 0)
        index = delta > 0 ? -1 : count;

    for (int tried = 0; tried < count; ++tried)
    {
        index = ((index + (delta > 0 ? 1 : -1)) % count + count) % count;
        const auto entry = list[(size_t) index];
        if (entry.loadable())
            if (const auto result = loadPreset (entry); result.wasOk())
                return result;
    }
    return velmora::Result::fail (velmora::Result::Outcome::missing, "There is no preset to load.");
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

void PresetManager::becomeCurrent (const juce::String& presetName, const juce::String& presetCategory)
{
    {
        const juce::ScopedLock scope (lock);
        name = presetName;
        category = presetCategory;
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

juce::String PresetManager::currentCategory() const
{
    const juce::ScopedLock scope (lock);
    return category;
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

velmora::Result PresetManager::saveAs (const juce::String& presetName, bool overwrite)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto file = velmora::vstPresetFile (velmora::presetState (currentValues(), presetName), presetName);
    const auto result = userPresets.save (presetName, file, overwrite);
    if (result.failed())
        return result;
    place (presetName, {});
    becomeCurrent (presetName);
    return result;
}

velmora::Result PresetManager::rename (const juce::String& from, const juce::String& to, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto result = libraryFor (presetCategory).rename (from, to);
    if (result.failed())
        return result;
    forget (from, presetCategory);
    place (to, presetCategory);
    {
        const juce::ScopedLock scope (lock);
        if (name.equalsIgnoreCase (from) && category == presetCategory)
            name = to;
    }
    sendChangeMessage();
    return result;
}

velmora::Result PresetManager::remove (const juce::String& presetName, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto result = libraryFor (presetCategory).remove (presetName);
    if (result.failed())
        return result;
    forget (presetName, presetCategory);
    {
        const juce::ScopedLock scope (lock);
        if (name.equalsIgnoreCase (presetName) && category == presetCategory)
            name = category = {};
    }
    sendChangeMessage();
    return result;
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
    if (name.isNotEmpty() && category.isNotEmpty())
        state.setProperty (velmora::PresetProperties::category, category, nullptr);
    state.setProperty (velmora::PresetProperties::changed, changed ? 1 : 0, nullptr);
    state.setProperty (velmora::PresetProperties::mixLock, mixLocked ? 1 : 0, nullptr);
}

void PresetManager::restoreFrom (const juce::ValueTree& state)
{
    const auto presetFile = velmora::isPresetFileState (state);
    {
        const juce::ScopedLock scope (lock);
        name = sanitisedName (state.getProperty (velmora::PresetProperties::name));
        // Taken whole or not at all: a changed name could be another subfolder's.
        category = state.getProperty (velmora::PresetProperties::category).toString();
        if (! isCategory (category))
            category = {};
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
