#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "processor/VelmoraProcessor.h"
#include "tests/support/TemporaryFolder.h"

#include <atomic>
#include <random>
#include <thread>

// The user's preset folder changing under an open editor: another program
// adds, rewrites and deletes presets in the folder and a subfolder while the
// background scans run and the message thread browses, steps, saves and
// deletes. Under ThreadSanitizer (scripts/test-threads.sh) every access is
// checked; in any build the list settles on what the folder holds.
namespace
{
juce::StringArray userEntries (const velmora::PresetManager& presets)
{
    juce::StringArray names;
    for (const auto& entry : presets.entries())
        if (! entry.isFactory())
            names.add (entry.category + "/" + entry.name + (entry.loadable() ? "" : " !"));
    return names;
}

void otherProgram (const juce::File& folder, const juce::MemoryBlock& preset, const std::atomic<bool>& stop)
{
    std::mt19937 random (7);
    const juce::File places[] { folder, folder.getChildFile ("Pads") };
    while (! stop.load())
    {
        const auto& place = places[random() % 2];
        const auto file = place.getChildFile ("Other " + juce::String ((int) (random() % 40)) + ".vstpreset");
        if (random() % 3 == 0)
            file.deleteFile();
        else if (random() % 5 == 0)
            file.replaceWithText ("damaged");
        else
            file.replaceWithData (preset.getData(), preset.getSize());
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}
} // namespace

TEST (PresetCatalogStress, AFolderChangingUnderTheBrowserSettlesOnWhatItHolds)
{
    velmora::test::TemporaryFolder temp;
    ASSERT_TRUE (temp.folder.getChildFile ("Pads").createDirectory());
    VelmoraProcessor processor { temp.folder };
    auto& presets = processor.presets;
    const auto preset = velmora::vstPresetFile (velmora::factoryPresetState (velmora::factoryPresets()[3]), "x");

    presets.watchFolder (true);
    std::atomic<bool> stop { false };
    std::thread writer (otherProgram, temp.folder, preset, std::cref (stop));
    const auto until = juce::Time::getMillisecondCounter() + 3000;
    for (int round = 0; juce::Time::getMillisecondCounter() < until; ++round)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        presets.step (round % 3 == 0 ? -1 : 1);
        if (round % 10 == 0)
            presets.saveAs ("Mine " + juce::String (round % 4), true);
        if (round % 10 == 5)
            presets.remove ("Mine " + juce::String (round % 4));
    }
    stop = true;
    writer.join();

    // Within ten seconds of the last change the list is what a fresh reading finds.
    juce::StringArray listed, fresh;
    for (int tries = 0; tries < 200 && (listed.isEmpty() || listed != fresh); ++tries)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        listed = userEntries (presets);
        VelmoraProcessor reader { temp.folder };
        reader.presets.refresh();
        fresh = userEntries (reader.presets);
    }
    EXPECT_EQ (listed.joinIntoString ("\n"), fresh.joinIntoString ("\n"));
    EXPECT_GT (fresh.size(), 0);
    presets.watchFolder (false);
}
