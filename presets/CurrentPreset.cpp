/*
 * Remembers which preset the sound came from and tells whether it has moved since, with one lock
 * around the shared fields. become() and restoreFrom() snapshot the normalised parameters as the
 * reference, and isChanged() compares the live ones with it. Both must therefore run after the
 * parameters have their new values, or the old sound becomes the reference.
 */
#include "presets/CurrentPreset.h"

#include "presets/PresetName.h"

namespace velmora
{
namespace
{
// A name from a saved state: one line of bounded length.
juce::String sanitisedName (const juce::var& value)
{
    juce::String name;
    // Drops control characters, line breaks among them, and adds nothing past the maximum length.
    // A missing property ends up as an empty name, which means no current preset.
    for (auto c : value.toString())
        if (c >= 0x20 && c != 0x7f && name.length() < PresetProperties::maximumNameLength)
            name += juce::String::charToString (c);
    return name.trim();
}

// Compares as text, so a number 1 and the string "1" read alike. A missing property, or other text
// such as "yes", counts as false.
bool flag (const juce::ValueTree& state, const char* property)
{
    const auto text = state.getProperty (property).toString().trim();
    return text == "1" || text.equalsIgnoreCase ("true");
}
} // namespace

CurrentPreset::CurrentPreset (const PresetParameters& presetParameters) : parameters (presetParameters) {}

juce::String CurrentPreset::name() const
{
    const juce::ScopedLock scope (lock);
    return presetName;
}

juce::String CurrentPreset::category() const
{
    const juce::ScopedLock scope (lock);
    return presetCategory;
}

bool CurrentPreset::isCurrent (const Preset& preset) const
{
    const juce::ScopedLock scope (lock);
    // Not the twin greyed out beside the current preset, whose name differs only in case.
    return preset.loadable() && preset.name.equalsIgnoreCase (presetName) && preset.category == presetCategory;
}

bool CurrentPreset::isChanged() const
{
    const juce::ScopedLock scope (lock);
    if (presetName.isEmpty())
        return false;
    // After a restore the reference holds the restored values, not the preset's own, so an earlier
    // edit can't be found by comparing. The flag keeps it known until become() or the next
    // restore.
    return changedWhenRestored || parameters.movedFrom (reference, mixLocked);
}

bool CurrentPreset::isMixLocked() const
{
    const juce::ScopedLock scope (lock);
    return mixLocked;
}

bool CurrentPreset::setMixLocked (bool locked)
{
    const juce::ScopedLock scope (lock);
    if (mixLocked == locked)
        return false;
    mixLocked = locked;
    return true;
}

void CurrentPreset::become (const juce::String& name, const juce::String& category)
{
    const juce::ScopedLock scope (lock);
    presetName = name;
    presetCategory = category;
    changedWhenRestored = false;
    reference = parameters.normalised();
}

void CurrentPreset::renamed (const juce::String& from, const juce::String& to, const juce::String& category)
{
    const juce::ScopedLock scope (lock);
    // Leaves the reference and the changed flag alone, so an edited sound still counts as edited
    // under its new name.
    if (presetName.equalsIgnoreCase (from) && presetCategory == category)
        presetName = to;
}

void CurrentPreset::removed (const juce::String& name, const juce::String& category)
{
    const juce::ScopedLock scope (lock);
    // Without a name isChanged() returns false, whatever the parameters do.
    if (presetName.equalsIgnoreCase (name) && presetCategory == category)
        presetName = presetCategory = {};
}

void CurrentPreset::addTo (juce::ValueTree& state) const
{
    const auto changed = isChanged();
    const juce::ScopedLock scope (lock);
    if (presetName.isNotEmpty())
        state.setProperty (PresetProperties::name, presetName, nullptr);
    if (presetName.isNotEmpty() && presetCategory.isNotEmpty())
        state.setProperty (PresetProperties::category, presetCategory, nullptr);
    state.setProperty (PresetProperties::changed, changed ? 1 : 0, nullptr);
    state.setProperty (PresetProperties::mixLock, mixLocked ? 1 : 0, nullptr);
}

void CurrentPreset::restoreFrom (const juce::ValueTree& state)
{
    const auto presetFile = isPresetFileState (state);
    const juce::ScopedLock scope (lock);
    presetName = sanitisedName (state.getProperty (PresetProperties::name));
    // Taken whole or not at all: a changed name could be another subfolder's.
    presetCategory = state.getProperty (PresetProperties::category).toString();
    if (PresetName::fault (presetCategory).isNotEmpty())
        presetCategory = {};
    // A preset from the host's browser leaves the lock as it is.
    if (! presetFile)
        mixLocked = flag (state, PresetProperties::mixLock);
    // A preset file is the preset itself, so it starts unchanged even if it carries the property.
    changedWhenRestored = ! presetFile && flag (state, PresetProperties::changed);
    reference = parameters.normalised();
}
} // namespace velmora
