/*
 * Checks where presets and settings belong on Windows, then takes one preset through a save, a
 * scan and a find. The first three tests compare paths: each builds its expectation from an
 * environment variable, and a missing variable ends the test before the comparison. The last test
 * writes to a temporary folder instead of the user's presets.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/PresetFolders.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetState.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>

// Windows' preset and settings places (presets/windows/PresetFolders.cpp), read
// against the environment Windows (or Wine) gives every program.
namespace
{
// An unset variable gives an empty File, which the tests' ASSERT_NE turns into a failure that
// names the variable.
juce::File fromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::File (juce::String::fromUTF8 (value)) : juce::File();
}

juce::String pathOf (const juce::File& file)
{
    return file.getFullPathName();
}
} // namespace

TEST (PresetFoldersWindows, UserPresetsAreInDocumentsWhereVst3HostsLook)
{
    const auto profile = fromEnvironment ("USERPROFILE");
    ASSERT_NE (profile, juce::File()) << "no USERPROFILE";
    const auto folder = velmora::PresetFolders::user();
    // Documents may sit deeper than directly under the profile, so the two checks pin the start
    // and the end of the path and leave the middle open.
    EXPECT_TRUE (folder.isAChildOf (profile)) << pathOf (folder);
    EXPECT_TRUE (pathOf (folder).endsWith ("\\Documents\\VST3 Presets\\Vantel\\Velmora")) << pathOf (folder);
    EXPECT_EQ (velmora::PresetLibrary::defaultFolder(), folder);
}

TEST (PresetFoldersWindows, FactoryPresetsAreInProgramData)
{
    const auto programData = fromEnvironment ("PROGRAMDATA");
    ASSERT_NE (programData, juce::File()) << "no PROGRAMDATA";
    EXPECT_EQ (velmora::PresetFolders::factory(), programData.getChildFile ("VST3 Presets\\Vantel\\Velmora"));
}

// The app keeps JUCE's Standalone settings options (the project sets none of
// its own): on Windows, under the user's roaming application data.
TEST (PresetFoldersWindows, TheAppSettingsAreInAppData)
{
    const auto appData = fromEnvironment ("APPDATA");
    ASSERT_NE (appData, juce::File()) << "no APPDATA";
    juce::PropertiesFile::Options options;
    options.applicationName = "Velmora";
    options.filenameSuffix = ".settings";
    options.folderName = "";
    EXPECT_EQ (options.getDefaultFile(), appData.getChildFile ("Velmora\\Velmora.settings"));
}

TEST (PresetFoldersWindows, APresetInANonAsciiFolderSavesListsAndLoads)
{
    velmora::test::TemporaryFolder temp;
    // Two nested levels, each with multi-byte UTF-8 in its name: createDirectory has to make both,
    // and every later step has to pass through both.
    const auto folder = temp.folder.getChildFile (juce::String::fromUTF8 ("Zo\xc3\xab"))
                            .getChildFile (juce::String::fromUTF8 ("\xd0\x9f\xd1\x80\xd0\xb5\xd1\x81\xd0\xb5\xd1\x82\xd1\x8b"));
    ASSERT_TRUE (folder.createDirectory().wasOk()) << pathOf (folder);
    const velmora::PresetLibrary library (folder);

    const auto name = juce::String::fromUTF8 ("Zo\xc3\xab \xd0\xbf\xd0\xb0\xd0\xb4");
    // These values are the reference for the comparison after loading; index 2 needs at least
    // three factory presets.
    const auto values = velmora::factoryPresetValues (velmora::factoryPresets()[2]);
    ASSERT_EQ (library.save (name, velmora::vstPresetFile (velmora::presetState (values, name), name), false).outcome,
               velmora::Result::Outcome::done);

    const auto listed = library.scan();
    // Fatal, because the lines below index listed[0].
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, name);
    EXPECT_TRUE (listed[0].file.existsAsFile()) << pathOf (listed[0].file);
    EXPECT_EQ (listed[0].file.getParentDirectory(), folder);

    const auto loaded = library.find (name);
    ASSERT_TRUE (loaded.has_value());
    ASSERT_TRUE (loaded->loadable()) << loaded->content.status.message;
    EXPECT_EQ (loaded->content.values, values);
    EXPECT_EQ (loaded->content.name, name);
}
