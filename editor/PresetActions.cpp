/*
 * Carries out the preset commands and turns failed results into messages. Save, rename and delete
 * ask first and act inside the answer callback, which may run after the command has returned; load
 * and step act at once. The answers hold a weak reference, so one that comes after this object is
 * gone does nothing.
 */
#include "editor/PresetActions.h"

#include "presets/Quoted.h"

using Edit = velmora::PresetLibrary::Edit;

PresetActions::PresetActions (velmora::PresetManager& manager) : presets (manager) {}

void PresetActions::report (const velmora::Result& result)
{
    // tell may stay unset, and failures then go unseen. askForName and askToConfirm are called
    // unchecked, so they must be set before a save, rename or delete.
    if (result.failed() && tell)
        tell (result.message);
}

void PresetActions::saveAs()
{
    const auto suggestion = canRenameCurrent() ? presets.currentName() : juce::String();
    juce::WeakReference<PresetActions> self (this);
    askForName (dialogTitle, "Save the current sound as a preset named:", suggestion, [self] (const juce::String& name)
                {
                    // A blank name is refused by the library, which says why.
                    if (self != nullptr)
                        self->saveAs (name.trim());
                });
}

void PresetActions::saveAs (const juce::String& name)
{
    // The first try passes false for replacing. Only the outcome `exists` leads to the question
    // below, and only a yes repeats the save with true.
    const auto result = presets.saveAs (name, false);
    if (result.outcome != velmora::Result::Outcome::exists)
        return report (result);

    juce::WeakReference<PresetActions> self (this);
    askToConfirm (dialogTitle, result.message, "Replace", [self, name] (bool replace)
                  {
                      if (self != nullptr && replace)
                          self->report (self->presets.saveAs (name, true));
                  });
}

void PresetActions::renameCurrent()
{
    // Checked before the dialog opens, so the user isn't asked for a name that could not be used.
    if (const auto refusal = presets.mayEditCurrent (Edit::rename); refusal.failed())
        return report (refusal);
    const auto current = presets.currentName();
    const auto category = presets.currentCategory();
    juce::WeakReference<PresetActions> self (this);
    askForName (dialogTitle, "Rename the preset " + velmora::quoted (current) + " to:", current, [self, current, category] (const juce::String& name)
                {
                    // Name and category were copied when the question was asked, so the answer
                    // applies to that preset even if another is current by now. Confirming "Pad "
                    // for "Pad" does nothing.
                    if (self != nullptr && name.trim() != current)
                        self->report (self->presets.rename (current, name.trim(), category));
                });
}

void PresetActions::deleteCurrent()
{
    if (const auto refusal = presets.mayEditCurrent (Edit::remove); refusal.failed())
        return report (refusal);
    // Copied before the question, so a yes deletes the preset it named.
    const auto current = presets.currentName();
    const auto category = presets.currentCategory();
    juce::WeakReference<PresetActions> self (this);
    askToConfirm (dialogTitle, "Delete the preset " + velmora::quoted (current) + "? Its file is removed from the preset folder.", "Delete",
                  [self, current, category] (bool confirmed)
                  {
                      if (self != nullptr && confirmed)
                          self->report (self->presets.remove (current, category));
                  });
}

void PresetActions::reset()
{
    presets.resetToDefaults();
}

void PresetActions::toggleMixLock()
{
    presets.setMixLocked (! presets.isMixLocked());
}

void PresetActions::setMixLocked (bool locked)
{
    presets.setMixLocked (locked);
}

void PresetActions::load (const velmora::Preset& preset)
{
    report (presets.loadPreset (preset));
}

void PresetActions::step (int delta)
{
    report (presets.step (delta));
}

bool PresetActions::canRenameCurrent() const
{
    // The same check renameCurrent() starts with, so a button that follows this agrees with the
    // command.
    return presets.mayEditCurrent (Edit::rename).wasOk();
}

bool PresetActions::canDeleteCurrent() const
{
    return presets.mayEditCurrent (Edit::remove).wasOk();
}

bool PresetActions::isMixLocked() const
{
    return presets.isMixLocked();
}
