/*
 * Opens the plug-in's editor against a settings file in a temporary config folder and checks which
 * size it takes: the host's scale first, then the size remembered in the file, then the design's
 * 730 by 547. The fixture points XDG_CONFIG_HOME at that folder; the tests then write the file,
 * resize or rescale an editor, and often open another to see what was kept. Damaged files must
 * leave the default size. The last two tests call the settings' parsing, formatting and saving
 * directly, without an editor.
 */
#include <gtest/gtest.h>

#include "editor/EditorSettings.h"
#include "editor/VelmoraEditor.h"
#include "processor/VelmoraProcessor.h"
#include "tests/support/TemporaryFolder.h"

#include <sys/stat.h>

#include <cstdlib>

namespace
{
using velmora::test::TemporaryFolder;

// The user's config folder for the test alone, restored afterwards.
struct EditorScaleTest : testing::Test
{
    TemporaryFolder config;
    // Members are initialised before the constructor's body runs, so this holds the value from
    // before the test changes it.
    juce::String previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    VelmoraProcessor processor;

    EditorScaleTest() { ::setenv ("XDG_CONFIG_HOME", config.folder.getFullPathName().toRawUTF8(), 1); }
    ~EditorScaleTest() override { ::setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1); }

    juce::File settingsFile() const { return EditorSettings::folder().getChildFile (EditorSettings::fileName); }

    void writeSettings (const juce::String& text)
    {
        EditorSettings::folder().createDirectory();
        // A failed ASSERT leaves only this helper, not the test that called it. The null line
        // ending writes newlines as given, which matters because the reader refuses "\r\n".
        ASSERT_TRUE (settingsFile().replaceWithText (text, false, false, nullptr));
    }

    // Used as *open(), the editor lives only to the end of that statement, so it is closed before
    // the next step.
    std::unique_ptr<VelmoraEditor> open() { return std::make_unique<VelmoraEditor> (processor); }

    // Local bounds start at 0, 0, so comparisons look at width and height alone.
    static juce::Rectangle<int> sizeOf (const juce::Component& c) { return c.getLocalBounds(); }
};

struct HostScaleCase
{
    float hostScale;
    int width, height;
};

class HostScale : public EditorScaleTest, public testing::WithParamInterface<HostScaleCase> {};

TEST_P (HostScale, OpensAtTheHostsScaleWithinTheDesignsRange)
{
    const auto [scale, width, height] = GetParam();
    auto editor = open();
    editor->setScaleFactor (scale);

    EXPECT_EQ (sizeOf (*editor), juce::Rectangle<int> (width, height)) << scale;
    EXPECT_EQ (editor->getTransform(), juce::AffineTransform()) << "the size carries the scale, not a transform";
    // The factor follows the whole-pixel width: a host scale of 1.25 gives 913 pixels, so the
    // panel is scaled by 913 / 730, about 1.2507.
    EXPECT_FLOAT_EQ (editor->getPanel().getTransform().mat00, (float) width / 730.0f);
    EXPECT_FALSE (editor->getBadge().isVisible()) << "the host's scale is no resize of the user's";
}

// Scales of 2.5 and 3 stop at the size for 2, and 0.5 stops at the smallest size, 547 by 410.
INSTANTIATE_TEST_SUITE_P (Scales, HostScale,
                          testing::Values (HostScaleCase { 2.0f, 1460, 1094 }, HostScaleCase { 1.25f, 913, 684 },
                                           HostScaleCase { 1.5f, 1095, 820 }, HostScaleCase { 1.75f, 1278, 958 },
                                           HostScaleCase { 2.5f, 1460, 1094 }, HostScaleCase { 3.0f, 1460, 1094 },
                                           HostScaleCase { 0.5f, 547, 410 }));

TEST_F (EditorScaleTest, OneBeforeAnyHostScaleIsNoHostScale)
{
    writeSettings ("scale=1.5\n");
    auto editor = open();
    // JUCE's VST3 client passes 1 as it opens the editor, whatever the host has said.
    editor->setScaleFactor (1.0f);
    EXPECT_EQ (sizeOf (*editor), juce::Rectangle<int> (1095, 820));

    // After a real host scale, the second 1 must give the design's size and not fall back to the
    // 1095 by 820 remembered in the file.
    editor->setScaleFactor (2.0f);
    editor->setScaleFactor (1.0f);
    EXPECT_EQ (sizeOf (*editor), juce::Rectangle<int> (730, 547)) << "once the host has a scale, 1 is one";
}

TEST_F (EditorScaleTest, RememberedSizeWinsOverNothingAndTheHostWinsOverIt)
{
    EXPECT_EQ (sizeOf (*open()), juce::Rectangle<int> (730, 547));

    // The processor already exists here, so this passes only if the file is read when an editor
    // opens.
    writeSettings ("scale=1.5\n");
    auto editor = open();
    EXPECT_EQ (sizeOf (*editor), juce::Rectangle<int> (1095, 820));
    EXPECT_FALSE (editor->getBadge().isVisible());

    editor->setScaleFactor (1.25f);
    EXPECT_EQ (sizeOf (*editor), juce::Rectangle<int> (913, 684));
}

TEST_F (EditorScaleTest, SizeTheUserPicksIsThereNextTime)
{
    struct Pick
    {
        const char* how;
        std::function<void (VelmoraEditor&)> pick;
        juce::Rectangle<int> expected;
    };
    // The settings file carries over between rows, so each editor starts at the size the row
    // before it left. The last row asks for 100 by 100 and is held at the smallest size.
    const Pick picks[] = {
        { "by the corner", [] (VelmoraEditor& e) { e.setBoundsConstrained ({ 0, 0, 1095, 820 }); }, { 1095, 820 } },
        { "by the host's window", [] (VelmoraEditor& e) { e.setBounds (0, 0, 1460, 1094); }, { 1460, 1094 } },
        { "by the logo", [] (VelmoraEditor& e) { e.getPanel().onResetSize(); }, { 730, 547 } },
        { "at the smallest", [] (VelmoraEditor& e) { e.setBoundsConstrained ({ 0, 0, 100, 100 }); }, { 547, 410 } },
    };

    for (const auto& pick : picks)
    {
        {
            // The inner scope closes this editor before the next one opens, so the size has to be
            // saved by then.
            auto editor = open();
            editor->setBounds (0, 0, 900, 674); // a size before the pick, so the pick changes it
            pick.pick (*editor);
        }
        EXPECT_EQ (sizeOf (*open()), pick.expected) << pick.how;
    }
}

TEST_F (EditorScaleTest, HostsScaleIsNotRememberedAsTheUsersChoice)
{
    writeSettings ("scale=1.5\n");
    {
        auto editor = open();
        editor->setScaleFactor (2.0f);
    }
    // Compared as text, so even the same scale rewritten in another form would fail.
    EXPECT_EQ (settingsFile().loadFileAsString(), "scale=1.5\n");
    EXPECT_EQ (sizeOf (*open()), juce::Rectangle<int> (1095, 820));
}

// JUCE's VST3 client, given a new scale, sets the editor's scale and then
// puts back the size the editor had before it.
TEST_F (EditorScaleTest, HostsScaleStandsOverTheClientsRestore)
{
    auto editor = open();
    const auto before = editor->getBounds();
    editor->setScaleFactor (2.0f);
    // An outside setBounds counts as the user's pick in the test above. This one repeats the 730
    // by 547 from before the new scale and must not undo it.
    editor->setBounds (before);

    EXPECT_EQ (sizeOf (*editor), juce::Rectangle<int> (1460, 1094));
    EXPECT_FALSE (editor->getBadge().isVisible());
}

struct DamagedFile
{
    // Also becomes the test's name, so it must stay unique after the filtering at the end of the
    // list.
    const char* what;
    std::function<void (const juce::File&)> make;
};

class DamagedSettings : public EditorScaleTest, public testing::WithParamInterface<DamagedFile> {};

TEST_P (DamagedSettings, ChangeNothing)
{
    // Only the folder is made here; the file is left to each case, since some put a pipe, a folder
    // or a link in its place.
    EditorSettings::folder().createDirectory();
    GetParam().make (settingsFile());

    // The time covers the whole opening: a plain read would block on a pipe without a writer and
    // find no end in /dev/zero.
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (sizeOf (*open()), juce::Rectangle<int> (730, 547)) << GetParam().what;
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u) << "never waits on the file";
}

void text (const juce::File& f, const juce::String& content) { f.replaceWithText (content, false, false, nullptr); }

// A remembered 0.5 or 2.5 is refused outright, while the same scale from a host is brought into
// the range.
INSTANTIATE_TEST_SUITE_P (
    Files, DamagedSettings,
    testing::Values (
        DamagedFile { "empty", [] (const juce::File& f) { text (f, ""); } },
        DamagedFile { "no value", [] (const juce::File& f) { text (f, "scale=\n"); } },
        DamagedFile { "another key", [] (const juce::File& f) { text (f, "zoom=1.5\n"); } },
        DamagedFile { "a second line", [] (const juce::File& f) { text (f, "scale=1.5\nscale=2\n"); } },
        DamagedFile { "blanks", [] (const juce::File& f) { text (f, "scale= 1.5\n"); } },
        DamagedFile { "negative", [] (const juce::File& f) { text (f, "scale=-1.5\n"); } },
        DamagedFile { "too small", [] (const juce::File& f) { text (f, "scale=0.5\n"); } },
        DamagedFile { "too large", [] (const juce::File& f) { text (f, "scale=2.5\n"); } },
        DamagedFile { "not a number", [] (const juce::File& f) { text (f, "scale=nan\n"); } },
        DamagedFile { "an exponent", [] (const juce::File& f) { text (f, "scale=1e0\n"); } },
        DamagedFile { "a comma", [] (const juce::File& f) { text (f, "scale=1,5\n"); } },
        DamagedFile { "many digits", [] (const juce::File& f) { text (f, "scale=1.50000000000000000000001\n"); } },
        DamagedFile { "a NUL inside", [] (const juce::File& f) { f.replaceWithData ("scale=1.\0" "5\n", 10); } },
        DamagedFile { "binary", [] (const juce::File& f) { f.replaceWithData ("\xff\xfe\x00\x01", 4); } },
        DamagedFile { "huge", [] (const juce::File& f) {
                         juce::FileOutputStream out (f);
                         out.writeText ("scale=1.5\n", false, false, nullptr);
                         // The first line alone would be valid; the 64 MiB of spaces after it must
                         // make the whole file count as damaged.
                         out.writeRepeatedByte (' ', 64 << 20);
                     } },
        DamagedFile { "a pipe", [] (const juce::File& f) { ::mkfifo (f.getFullPathName().toRawUTF8(), 0600); } },
        DamagedFile { "a folder", [] (const juce::File& f) { f.createDirectory(); } },
        DamagedFile { "a broken link", [] (const juce::File& f) { f.getSiblingFile ("gone").createSymbolicLink (f, true); } },
        DamagedFile { "a device", [] (const juce::File& f) { juce::File ("/dev/zero").createSymbolicLink (f, true); } }),
    [] (const testing::TestParamInfo<DamagedFile>& param) {
        // GoogleTest accepts only letters, digits and underscores in these names. Capitals other
        // than N, U and L are dropped, so "a NUL inside" becomes "a_NUL_inside".
        return juce::String (param.param.what).replaceCharacter (' ', '_').retainCharacters ("abcdefghijklmnopqrstuvwxyzNUL_").toStdString();
    });

TEST_F (EditorScaleTest, SettingsReadOnlyTheirOneStrictLine)
{
    // One final newline is optional, and both ends of the range, 0.75 and 2, are accepted.
    const struct
    {
        const char* text;
        std::optional<float> scale;
    } cases[] = {
        { "scale=1.5\n", 1.5f }, { "scale=1.5", 1.5f }, { "scale=2\n", 2.0f }, { "scale=0.75\n", 0.75f },
        { "scale=1.2500\n", 1.25f }, { "scale=.5\n", std::nullopt }, { "scale=1.5\r\n", std::nullopt },
        { "scale=1.5\n\n", std::nullopt }, { "Scale=1.5\n", std::nullopt }, { " scale=1.5\n", std::nullopt },
        { "scale=1..5\n", std::nullopt }, { "scale=+1.5\n", std::nullopt },
    };
    for (const auto& c : cases)
    {
        const juce::MemoryBlock bytes (c.text, std::strlen (c.text));
        EXPECT_EQ (EditorSettings::parse (bytes), c.scale) << c.text;
    }
    // Whatever format writes, parse must accept. 1.2507 is the scale of a 913-pixel width, so its
    // fourth decimal has to survive within the tolerance.
    for (const auto scale : { 0.75f, 1.0f, 1.25f, 1.5f, 1.2507f, 2.0f })
    {
        const auto written = EditorSettings::format (scale);
        const juce::MemoryBlock bytes (written.toRawUTF8(), written.getNumBytesAsUTF8());
        // Has to be an ASSERT: the next check dereferences the optional.
        ASSERT_TRUE (EditorSettings::parse (bytes).has_value()) << written;
        EXPECT_NEAR (*EditorSettings::parse (bytes), scale, 1.0e-4f);
    }
}

TEST_F (EditorScaleTest, RememberingWritesTheFileWhole)
{
    EditorSettings::remember (1.5f);
    EXPECT_EQ (settingsFile().loadFileAsString(), EditorSettings::format (1.5f));
    // Nothing else left beside it: the write went through a temporary file.
    EXPECT_EQ (EditorSettings::folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}
} // namespace
