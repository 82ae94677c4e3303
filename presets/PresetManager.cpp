/*
 * Connects the plug-in's parameters, the preset files, the list on show and the record of which
 * preset is current. A load finds the preset, applies its values and only then makes it current;
 * an edit goes to the disk first and reaches the list and the current preset only if that worked.
 * Listeners hear of it all through change messages, sent at once for list changes and for
 * parameter changes on the message thread, and posted for later otherwise. Loads and edits belong
 * on the message thread.
 */
#include "presets/PresetManager.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/PresetName.h"
#include "presets/Quoted.h"

#include <algorithm>

namespace velmora
{
namespace
{
const auto& table() { return Parameters::table(); }

// No category, or a subfolder's name that cannot lead out of the preset folder.
bool isCategory (const juce::String& category)
{
    return category.isEmpty() || PresetName::check (category).wasOk();
}

Result noSuchPreset()
{
    return Result::fail (Result::Outcome::missing, "There is no preset of that name.");
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::File userFolder)
    : apvts (state), userPresets (std::move (userFolder)), parameters (state), current (parameters),
      list (userPresets, [this] { sendSynchronousChangeMessage(); })
{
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
    // Counted before the message goes out, so a listener called from here already sees the new
    // count. Relaxed order will do for a plain counter that guards no other data.
    parameterChanges.fetch_add (1, std::memory_order_relaxed);
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        sendSynchronousChangeMessage();
}

std::vector<Preset> PresetManager::refresh()
{
    list.refresh();
    return list.entries();
}

void PresetManager::place (const juce::String& presetName, const juce::String& presetCategory)
{
    // The content is left unread. Loading such an entry goes through findListed(), which reads the
    // file, so the empty values here are never applied.
    Preset placed;
    placed.kind = presetCategory.isEmpty() ? PresetKind::user : PresetKind::category;
    placed.name = presetName;
    placed.category = presetCategory;
    // Asked after the write, so it gives the file as it is now spelled on disk.
    placed.file = libraryFor (presetCategory).fileFor (presetName);
    list.place (placed);
}

PresetLibrary PresetManager::libraryFor (const juce::String& presetCategory) const
{
    return presetCategory.isEmpty() ? userPresets : userPresets.category (presetCategory);
}

// Without a category a factory name wins, in any letter case, in keeping with the library, which
// never lists a user's file of that name.
Result PresetManager::loadPreset (const juce::String& presetName, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isCategory (presetCategory))
        return noSuchPreset();
    if (presetCategory.isEmpty() && findFactoryPreset (presetName) != nullptr)
        for (const auto& preset : list.view())
            if (preset.isFactory() && preset.name.equalsIgnoreCase (presetName))
                return loadPreset (preset);

    // Found as the browser lists it, so a listed preset loads or says why not.
    return loadUserPreset (libraryFor (presetCategory).find (presetName));
}

Result PresetManager::loadPreset (const Preset& preset)
{
    if (preset.isFactory())
    {
        parameters.apply (preset.content.values, isMixLocked());
        becomeCurrent (preset.name);
        return Result::ok();
    }
    // The record may come from outside the list, so its category is checked before it becomes part
    // of a path.
    if (! isCategory (preset.category))
        return noSuchPreset();
    return loadUserPreset (libraryFor (preset.category).findListed (preset.name));
}

// Both refusals come before the first parameter is touched, so a failed load leaves the sound and
// the current preset as they were.
Result PresetManager::loadUserPreset (const std::optional<Preset>& preset)
{
    if (! preset.has_value())
        return noSuchPreset();
    if (! preset->loadable())
        return Result::fail (preset->content.status.outcome,
                             "Velmora cannot load the preset " + quoted (preset->name) + ": " + preset->content.status.message + ".");
    parameters.apply (preset->content.values, isMixLocked());
    becomeCurrent (preset->name, preset->category);
    return Result::ok();
}

// Answers from the list as last read, without touching the disk. The library's own checks still
// decide when the edit is carried out.
Result PresetManager::mayEditCurrent (PresetLibrary::Edit edit) const
{
    const auto name = currentName();
    if (const auto refusal = PresetLibrary::mayEdit (name, edit); refusal.failed())
        return refusal;
    const auto& presets = list.view();
    if (std::any_of (presets.begin(), presets.end(), [this] (const Preset& p) { return ! p.isFactory() && isCurrent (p); }))
        return Result::ok();
    return Result::fail (Result::Outcome::missing, name.isEmpty() || name == defaultsName
                                                       ? juce::String ("No preset of yours is loaded.")
                                                       : "The preset " + quoted (name) + " is not in the preset folder.");
}

// Through the list as last read, as the browser shows it.
Result PresetManager::step (int delta)
{
    const auto count = (int) list.entries().size();
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i)
        if (isCurrent (list.entries()[(size_t) i]))
            index = i;
    // From no preset, forwards starts at the first and backwards at the last.
    if (index < 0)
        index = delta > 0 ? -1 : count;

    // One try per entry at most, so the search ends even if nothing loads. Starting from a listed
    // preset, the last try is that preset itself.
    for (int tried = 0; tried < count; ++tried)
    {
        // Wraps at both ends. With five presets, backwards from 0 gives -1, then 4; forwards from
        // no preset goes from -1 to 0, and backwards from 5 to 4. Adding count is needed because %
        // keeps the minus sign.
        index = ((index + (delta > 0 ? 1 : -1)) % count + count) % count;
        // A failed load may patch the list: each try reads it afresh, and loads a copy.
        const auto& presets = list.entries();
        // If the list has grown or shrunk, index no longer stands for the same place.
        if ((int) presets.size() != count)
            break;
        // Presets known to be unreadable are passed over, and one that fails only now is skipped
        // too, so a broken file does not stop the arrows.
        if (presets[(size_t) index].loadable())
            if (const auto result = loadPreset (Preset (presets[(size_t) index])); result.wasOk())
                return result;
    }
    return Result::fail (Result::Outcome::missing, "There is no preset to load.");
}

void PresetManager::resetToDefaults()
{
    JUCE_ASSERT_MESSAGE_THREAD
    parameters.apply (defaultPresetValues(), isMixLocked());
    becomeCurrent (defaultsName);
}

void PresetManager::becomeCurrent (const juce::String& presetName, const juce::String& presetCategory)
{
    current.become (presetName, presetCategory);
    // Posted rather than sent at once, so listeners run after the caller has finished; several
    // posted close together arrive as one.
    sendChangeMessage();
}

void PresetManager::setMixLocked (bool locked)
{
    // Setting the lock to what it already is sends no message.
    if (current.setMixLocked (locked))
        sendChangeMessage();
}

Result PresetManager::saveAs (const juce::String& presetName, bool overwrite)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto file = vstPresetFile (presetState (parameters.plainValues(), presetName), presetName);
    const auto result = userPresets.save (presetName, file, overwrite);
    // This includes the case where the name is taken and overwrite is false: neither the list nor
    // the current preset has changed, and the caller may try again.
    if (result.failed())
        return result;
    place (presetName, {});
    becomeCurrent (presetName);
    return result;
}

Result PresetManager::rename (const juce::String& from, const juce::String& to, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto result = libraryFor (presetCategory).rename (from, to);
    if (result.failed())
        return result;
    // The old name has to be taken out separately, since place() only replaces an entry with the
    // new name. Without this both would show until the next scan.
    list.forget (from, presetCategory);
    place (to, presetCategory);
    // The category goes along because the same name in another category is a different preset.
    current.renamed (from, to, presetCategory);
    sendChangeMessage();
    return result;
}

Result PresetManager::remove (const juce::String& presetName, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto result = libraryFor (presetCategory).remove (presetName);
    if (result.failed())
        return result;
    list.forget (presetName, presetCategory);
    // The parameters are not touched: deleting the loaded preset leaves its sound playing.
    current.removed (presetName, presetCategory);
    sendChangeMessage();
    return result;
}

void PresetManager::restoreFrom (const juce::ValueTree& state)
{
    current.restoreFrom (state);
    sendChangeMessage();
}
} // namespace velmora
