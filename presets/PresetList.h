#pragma once

#include "presets/PresetCatalog.h"

#include <functional>
#include <vector>

namespace velmora
{
// Every preset the bar and the browser offer: the factory table in its order,
// then the user's (see UserPresets), kept fresh by the catalog while watched.
// Message thread only; changed is told at once of every new list.
class PresetList
{
public:
    PresetList (const PresetLibrary& library, std::function<void()> changed);

    // A copy, as last read.
    const std::vector<Preset>& entries() const noexcept { return list; }
    const std::vector<Preset>& view() const noexcept { return list; }
    // Read again from the folder now.
    void refresh();
    // While an editor shows the list.
    void watch (bool shouldWatch) { catalog.watch (shouldWatch); }

    // Keeps the list right at once after a write of our own, until the next reading confirms it.
    void place (const Preset&);
    void forget (const juce::String& name, const juce::String& category);

private:
    void install (const UserPresets&);

    PresetLibrary library;
    std::function<void()> changed;
    std::vector<Preset> list;
    // Last: its scans call back into the members above.
    PresetCatalog catalog;

    JUCE_DECLARE_NON_COPYABLE (PresetList)
};
} // namespace velmora
