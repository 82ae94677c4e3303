/*
 * Keeps one vector with the factory presets in front and the user's behind them, and tells its
 * owner of each change. Whole readings from the catalog replace the user's part, while place() and
 * forget() patch it right after a write.
 */
#include "presets/PresetList.h"

#include "presets/FactoryPresets.h"

#include <algorithm>

namespace velmora
{
namespace
{
Preset factoryRecord (const FactoryPreset& preset)
{
    Preset record;
    record.kind = PresetKind::factory;
    record.name = preset.name;
    record.purpose = preset.purpose;
    record.content.values = factoryPresetValues (preset);
    record.content.name = preset.name;
    return record;
}
} // namespace

PresetList::PresetList (const PresetLibrary& userPresets, std::function<void()> onChange)
    : library (userPresets), changed (std::move (onChange)),
      catalog (library, [this] (const UserPresets& presets) { install (presets); })
{
    // The user's part stays empty until refresh() or a scan fills it.
    for (const auto& preset : factoryPresets())
        list.push_back (factoryRecord (preset));
}

void PresetList::refresh()
{
    install (PresetCatalog::scan (library));
}

void PresetList::install (const UserPresets& presets)
{
    list.erase (std::remove_if (list.begin(), list.end(), [] (const Preset& e) { return ! e.isFactory(); }), list.end());
    list.insert (list.end(), presets.begin(), presets.end());
    changed();
}

// After the folder's presets of the same category, sorted as a scan sorts them.
void PresetList::place (const Preset& preset)
{
    // Dropping an old entry first prevents duplicates when a preset is overwritten. It also means
    // changed runs twice, first without the preset and then with it.
    forget (preset.name, preset.category);
    auto at = std::find_if (list.begin(), list.end(), [&] (const Preset& e)
                            {
                                if (e.isFactory())
                                    return false;
                                const auto byCategory = e.category.compareNatural (preset.category);
                                return byCategory != 0 ? byCategory > 0 : e.name.compareNatural (preset.name) > 0;
                            });
    // With nothing sorting later, this is the end of the list.
    list.insert (at, preset);
    catalog.rescan();
    changed();
}

void PresetList::forget (const juce::String& name, const juce::String& category)
{
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const Preset& e)
                                { return ! e.isFactory() && e.category == category && e.name.equalsIgnoreCase (name); }),
                list.end());
    // The new request number makes the catalog discard a scan begun before this edit, which could
    // bring the removed entry back.
    catalog.rescan();
    changed();
}
} // namespace velmora
