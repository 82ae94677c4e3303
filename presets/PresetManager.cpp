/*
 * Keeps one list of factory and user presets and tracks which of them the parameters came from. A
 * load finds the preset, moves the parameters with apply() and then calls becomeCurrent(), which
 * records the resulting values; isChanged() later compares the parameters with that record. That
 * order matters, because the record is taken from the parameters themselves. The list is replaced
 * by folder readings through install() and patched by place() and forget() after a write. The lock
 * guards the name, category, record and flags, but not the list, and is released before listeners
 * are told.
 */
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
    // Decides by the mix lock as passed in, so a loop over the table works with one answer even if
    // the lock is switched meanwhile.
    return ! velmora::presetChanges (Parameters::handleAt (index), mixLocked);
}

// A name from a saved state: one line of bounded length.
juce::String sanitisedName (const juce::var& value)
{
    // Unwanted characters are dropped and those beyond the limit cut off, not refused. A missing
    // property reads as an empty text, which means there is no current preset.
    juce::String name;
    for (auto c : value.toString())
        if (c >= 0x20 && c != 0x7f && name.length() < velmora::PresetProperties::maximumNameLength)
            name += juce::String::charToString (c);
    return name.trim();
}

// No category, or a subfolder's name that cannot lead out of the preset folder.
bool isCategory (const juce::String& category)
{
    return category.isEmpty() || velmora::PresetLibrary::nameProblem (category).isEmpty();
}

bool flag (const juce::ValueTree& state, const char* property)
{
    // addTo() writes 1 or 0, which may come back as text. A missing property is false.
    const auto text = state.getProperty (property).toString().trim();
    return text == "1" || text.equalsIgnoreCase ("true");
}
} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, juce::File userFolder)
    : apvts (state), userPresets (std::move (userFolder)),
      catalog (userPresets, [this] (const velmora::UserPresets& presets) { install (presets); })
{
    // Factory entries go in once and stay at the front. User presets appear with the first
    // reading, which refresh() or the catalog delivers through install().
    for (const auto& preset : velmora::factoryPresets())
        list.push_back ({ preset.name, preset.purpose, {}, true, {} });
    for (size_t i = 0; i < table().size(); ++i)
        Parameters::in (apvts, Parameters::handleAt (i)).addListener (this);
}

PresetManager::~PresetManager()
{
    // The parameters belong to the processor's state and can outlive this object, so they must not
    // keep a pointer to it.
    for (size_t i = 0; i < table().size(); ++i)
        Parameters::in (apvts, Parameters::handleAt (i)).removeListener (this);
}

// May run on the audio thread: there it only counts, without locking or
// allocating (existsAndIsCurrentThread would take a mutex; this check does not).
void PresetManager::parameterValueChanged (int, float)
{
    // Relaxed order is enough because the count announces no other data; a reader only needs to
    // see that it has moved.
    parameterChanges.fetch_add (1, std::memory_order_relaxed);
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
        sendSynchronousChangeMessage();
}

const std::vector<PresetManager::Entry>& PresetManager::refresh()
{
    // Reads the folder on the calling thread, and listeners have been told by the time this
    // returns. The next reading replaces the user entries, so references to them should not be
    // kept.
    install (velmora::PresetCatalog::scan (userPresets));
    return list;
}

void PresetManager::install (const velmora::UserPresets& presets)
{
    list.erase (std::remove_if (list.begin(), list.end(), [] (const Entry& e) { return ! e.factory; }), list.end());
    for (const auto& user : presets)
        list.push_back ({ user.preset.name, {}, user.preset.content.problem, false, user.category });
    // At once: the browser's rows point into the list.
    sendSynchronousChangeMessage();
}

// After the folder's presets of the same category, sorted as a scan sorts them.
void PresetManager::place (const juce::String& presetName, const juce::String& presetCategory)
{
    // Removed first so that saving "Pad" over "pad" leaves one entry, in the new spelling.
    forget (presetName, presetCategory);
    // Finds the first user entry that sorts after the new one, by category and then by name: "Pad
    // 2" goes in before "Pad 10". Factory entries never match, so the place is behind them all, at
    // the end if nothing sorts later.
    auto at = std::find_if (list.begin(), list.end(), [&] (const Entry& e)
                            {
                                if (e.factory)
                                    return false;
                                const auto byCategory = e.category.compareNatural (presetCategory);
                                return byCategory != 0 ? byCategory > 0 : e.name.compareNatural (presetName) > 0;
                            });
    list.insert (at, { presetName, {}, {}, false, presetCategory });
    catalog.rescan();
    sendSynchronousChangeMessage();
}

void PresetManager::forget (const juce::String& presetName, const juce::String& presetCategory)
{
    // A second file whose name differs only in case drops out of the list too. If it is still in
    // the folder, the rescan brings it back.
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const Entry& e)
                                { return ! e.factory && e.category == presetCategory && e.name.equalsIgnoreCase (presetName); }),
                list.end());
    catalog.rescan();
    sendSynchronousChangeMessage();
}

velmora::PresetLibrary PresetManager::libraryFor (const juce::String& presetCategory) const
{
    return presetCategory.isEmpty() ? userPresets : userPresets.category (presetCategory);
}

bool PresetManager::isFactoryPreset (const juce::String& presetName) const
{
    return velmora::findFactoryPreset (presetName) != nullptr;
}

juce::Result PresetManager::loadPreset (const juce::String& presetName, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isCategory (presetCategory))
        return juce::Result::fail ("There is no preset of that name.");
    // Factory presets have no category, so a name inside a subfolder is never looked up in the
    // factory table.
    if (const auto* factory = presetCategory.isEmpty() ? velmora::findFactoryPreset (presetName) : nullptr)
    {
        apply (velmora::factoryPresetValues (*factory));
        // Takes the table's spelling of the name, whatever case the caller used.
        becomeCurrent (factory->name);
        return juce::Result::ok();
    }

    // Found as the browser lists it, so a listed preset loads or says why not.
    return loadUserPreset (libraryFor (presetCategory).find (presetName), presetCategory);
}

juce::Result PresetManager::loadPreset (const Entry& entry)
{
    if (entry.factory)
        return loadPreset (entry.name);
    if (! isCategory (entry.category))
        return juce::Result::fail ("There is no preset of that name.");
    return loadUserPreset (libraryFor (entry.category).findListed (entry.name), entry.category);
}

juce::Result PresetManager::loadUserPreset (const std::optional<velmora::PresetLibrary::Preset>& preset, const juce::String& presetCategory)
{
    // Both failures return before apply(), so the sound and the current preset stay as they were.
    if (! preset.has_value())
        return juce::Result::fail ("There is no preset of that name.");
    if (! preset->content.ok)
        return juce::Result::fail ("Velmora cannot load the preset " + velmora::quoted (preset->name) + ": " + preset->content.problem + ".");
    apply (preset->content.values);
    becomeCurrent (preset->name, presetCategory);
    return juce::Result::ok();
}

bool PresetManager::isCurrent (const Entry& entry) const
{
    const juce::ScopedLock scope (lock);
    // Not the twin greyed out beside the current preset, whose name differs only in case.
    return entry.problem.isEmpty() && entry.name.equalsIgnoreCase (name) && entry.category == category;
}

bool PresetManager::currentIsUserPreset() const
{
    // Answers from the list, so a current preset whose file was deleted elsewhere still counts
    // until the folder is read again.
    return std::any_of (list.begin(), list.end(), [this] (const Entry& entry) { return ! entry.factory && isCurrent (entry); });
}

// Through the list as last read, as the browser shows it.
juce::Result PresetManager::step (int delta)
{
    // With an empty list the loop below does not run, so the remainder by count is never taken
    // with zero.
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
        // The second remainder brings a negative index back into range. With five entries, going
        // back from 0 gives -1, then 4; the start value -1 going forwards gives 0, and the start
        // value 5 going backwards gives 4.
        index = ((index + (delta > 0 ? 1 : -1)) % count + count) % count;
        const auto& entry = list[(size_t) index];
        // Entries with a known problem are passed over, and so is one whose file has become
        // unreadable since it was listed. Each entry is tried at most once, the current one last,
        // so a sole loadable preset is loaded again.
        if (entry.problem.isEmpty())
            if (const auto result = loadPreset (entry); result.wasOk())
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
    // Read once, and the lock is not held during the loop: setting a parameter calls listeners,
    // which may ask this object for its state.
    const auto locked = isMixLocked();
    for (size_t i = 0; i < table().size(); ++i)
    {
        if (leftAlone (i, locked))
            continue;
        auto& parameter = Parameters::in (apvts, Parameters::handleAt (i));
        const auto normalised = parameter.convertTo0to1 (values[i]);
        // A parameter already at its value is skipped, so the host receives no empty gesture for
        // it.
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
        // The record comes from the parameters and not from the preset's values. A parameter the
        // preset left alone, or one that rounded its value, therefore does not count as a change
        // straight after loading.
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
    // These are values in the parameters' own units, as apply() expects them before it converts to
    // the 0 to 1 range.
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
    // Set only by a restored session that had been changed when saved. The record then holds the
    // changed values, so comparing could not show the difference; the flag stays until another
    // preset becomes current or another state is restored.
    if (changedWhenRestored)
        return true;
    // Compares normalised values, with a tolerance for rounding: a difference of 0.0000005 is
    // none, one of 0.01 is a change. While the mix is locked it takes no part.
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
    // Goes into the folder itself even when the current preset is from a category, which is why
    // the category is empty below.
    const auto result = userPresets.save (presetName, file, overwrite);
    // Set on success and on failure, so a caller can tell a name that exists, where it may ask and
    // retry with overwrite, from other errors.
    if (outcome != nullptr)
        *outcome = result.outcome;
    if (result.outcome != velmora::PresetLibrary::Outcome::done)
        return juce::Result::fail (result.message);
    place (presetName, {});
    becomeCurrent (presetName);
    return juce::Result::ok();
}

juce::Result PresetManager::rename (const juce::String& from, const juce::String& to, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presetCategory.isEmpty() && isFactoryPreset (from))
        return juce::Result::fail (velmora::quoted (from) + " is a factory preset and cannot be renamed. Use Save As to keep a copy under another name.");
    const auto result = libraryFor (presetCategory).rename (from, to);
    if (result.outcome != velmora::PresetLibrary::Outcome::done)
        return juce::Result::fail (result.message);
    forget (from, presetCategory);
    place (to, presetCategory);
    {
        const juce::ScopedLock scope (lock);
        // Only the name moves. The file was rewritten from its own content and not from the
        // parameters, so the record and any unsaved change remain as they were.
        if (name.equalsIgnoreCase (from) && category == presetCategory)
            name = to;
    }
    sendChangeMessage();
    return juce::Result::ok();
}

juce::Result PresetManager::remove (const juce::String& presetName, const juce::String& presetCategory)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto result = libraryFor (presetCategory).remove (presetName);
    if (result.outcome != velmora::PresetLibrary::Outcome::done)
        return juce::Result::fail (result.message);
    forget (presetName, presetCategory);
    {
        const juce::ScopedLock scope (lock);
        // Name and category are cleared together, while the parameters keep their values. Without
        // a name isChanged() is false.
        if (name.equalsIgnoreCase (presetName) && category == presetCategory)
            name = category = {};
    }
    sendChangeMessage();
    return juce::Result::ok();
}

void PresetManager::keepWhatPresetsLeave (juce::ValueTree& state) const
{
    // A session's own state is restored complete; only a preset file's state is adjusted.
    if (! velmora::isPresetFileState (state))
        return;
    const auto locked = isMixLocked();
    for (auto child : state)
    {
        if (! child.hasType (velmora::StateFormat::parameterType))
            continue;
        const auto* entry = Parameters::find (child.getProperty (velmora::StateFormat::idProperty).toString());
        // The child is a handle to shared data, so this edits the caller's tree. It has to happen
        // before the tree is restored, while the parameters still hold the values to keep. Ids not
        // in the table are passed over.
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
    // A category means nothing without a name, so it is written only beside one. restoreFrom()
    // reads missing properties as empty.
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
        // Checked because libraryFor() later makes a folder path from it.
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
        // Runs after the parameters took the restored state, so the record describes that state.
        // For a preset file this makes the preset count as unchanged.
        for (size_t i = 0; i < table().size(); ++i)
            reference[i] = Parameters::in (apvts, Parameters::handleAt (i)).getValue();
    }
    sendChangeMessage();
}
