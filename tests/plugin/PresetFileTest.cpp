/*
 * Builds preset files in memory, spoils them in known ways and checks that the reader and the
 * library give the right reason for each. One intact sample is the source of most damaged files,
 * and the same list of cases runs twice: straight through the reader, then as files in a folder
 * that the library scans. The remaining tests cover tolerant loading, name rules, and saving,
 * renaming and deleting inside a temporary folder. Expected messages are compared as exact text in
 * most places, so rewording one in the reader or library means changing it here as well.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetName.h"
#include "presets/VstPresetReader.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/StateBlob.h"
#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <unistd.h>

namespace
{
using velmora::PresetLibrary;

// Puts state text into an otherwise well-formed file, so that a refusal can only come from the
// state itself.
juce::MemoryBlock presetWith (const juce::String& stateText)
{
    return velmora::vstPresetFile (velmora::test::stateBlob (stateText), "Test");
}

// Both arguments are pasted in unescaped and must already be valid XML.
juce::String stateText (const juce::String& children, const juce::String& rootAttributes = "stateVersion=\"4\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS " + rootAttributes + ">" + children + "</PARAMETERS>";
}

// Returns a fresh block on each call, which lets every case damage its own copy.
juce::MemoryBlock sampleFile()
{
    return velmora::vstPresetFile (velmora::factoryPresetState (velmora::factoryPresets()[5]), "Sample");
}

// Steinberg's numbers are little-endian.
void putInt64 (juce::MemoryBlock& file, size_t at, juce::int64 value)
{
    // Shifting the unsigned form keeps negative numbers well defined: -8 is written as f8 followed
    // by seven ff bytes. The eight bytes must already lie inside the block, as nothing here grows
    // it.
    for (int i = 0; i < 8; ++i)
        file[at + (size_t) i] = (char) ((juce::uint64) value >> (8 * i));
}

// Unlike replaceWithData, also writes an empty file.
void writeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    // FileOutputStream appends to a file that exists, so the old one has to go first. Opening the
    // stream creates the new file even when no bytes follow.
    file.deleteFile();
    juce::FileOutputStream out (file);
    out.write (data.getData(), data.getSize());
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    // Stays empty if the file is missing, so a comparison with a real preset then fails.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

// The header keeps the position of the chunk list in the eight bytes from 40. The read is
// unchecked and needs a block of at least 48 bytes, so take the offset before cutting the header.
juce::int64 listOffset (const juce::MemoryBlock& file)
{
    return (juce::int64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (file.getData()) + 40);
}

struct DamagedCase
{
    const char* what;
    // A function rather than a block, so the file is built when a test asks for it and not while
    // static objects are being initialised.
    std::function<juce::MemoryBlock()> make;
    const char* problem;
};

// The offsets follow the file's layout: the class ID ends at byte 39, the list offset is at 40 and
// the component state starts at 48. The list has a four-byte ID, a four-byte count, then entries
// from +8, each with a four-byte ID, an eight-byte offset and an eight-byte length. Hence +8 + 4
// is the first entry's offset and +8 + 12 its length. A length equal to the file size, starting at
// 48, ends 48 bytes too far; the largest 64-bit length would overflow if it were simply added to
// the offset.
const DamagedCase damagedCases[] {
    { "empty", [] { return juce::MemoryBlock(); }, "the file is too short" },
    { "truncated header", [] { auto f = sampleFile(); f.setSize (30); return f; }, "the file is too short" },
    { "truncated before the chunk list", [] { auto f = sampleFile(); f.setSize ((size_t) listOffset (f) + 4); return f; }, "its chunk list is damaged" },
    { "truncated inside the chunk list", [] { auto f = sampleFile(); f.setSize (f.getSize() - 5); return f; }, "its chunk list is damaged" },
    { "wrong magic", [] { auto f = sampleFile(); f[0] = 'X'; return f; }, "it is not a VST3 preset" },
    { "another plug-in's class ID", [] { auto f = sampleFile(); f[20] = f[20] == 'A' ? 'B' : 'A'; return f; }, "it belongs to another plug-in" },
    { "class ID with a zero byte", [] { auto f = sampleFile(); f[39] = 0; return f; }, "it belongs to another plug-in" },
    { "list offset past the end", [] { auto f = sampleFile(); putInt64 (f, 40, (juce::int64) f.getSize()); return f; }, "its chunk list is damaged" },
    { "negative list offset", [] { auto f = sampleFile(); putInt64 (f, 40, -8); return f; }, "its chunk list is damaged" },
    { "huge chunk count", [] { auto f = sampleFile(); const auto at = (size_t) listOffset (f) + 4; f[at] = f[at + 1] = f[at + 2] = f[at + 3] = (char) 0xff; return f; }, "its chunk list is damaged" },
    { "chunk length past the end", [] { auto f = sampleFile(); putInt64 (f, (size_t) listOffset (f) + 8 + 12, (juce::int64) f.getSize()); return f; }, "a chunk reaches past the end of the file" },
    { "chunk length overflowing", [] { auto f = sampleFile(); putInt64 (f, (size_t) listOffset (f) + 8 + 12, std::numeric_limits<juce::int64>::max()); return f; }, "a chunk reaches past the end of the file" },
    { "chunk offset past the end", [] { auto f = sampleFile(); putInt64 (f, (size_t) listOffset (f) + 8 + 4, (juce::int64) f.getSize() + 1); return f; }, "a chunk reaches past the end of the file" },
    { "no component chunk", [] { auto f = sampleFile(); f[(size_t) listOffset (f) + 8] = 'X'; return f; }, "it holds no settings" },
    { "component state with another magic", [] { auto f = sampleFile(); f[48] = 'X'; return f; }, "its settings are damaged" },
    { "component state of another plug-in", [] { return velmora::vstPresetFile (velmora::test::stateBlob (juce::String ("<?xml version=\"1.0\"?> <OTHER/>")), "x"); }, "its settings are damaged" },
    { "invalid UTF-8 in the state", [] { return velmora::vstPresetFile (velmora::test::stateBlob (std::string ("<PARAMETERS a=\"\xc3\x28\"/>")), "x"); }, "its settings are damaged" },
    { "a value that is not a number", [] { return presetWith (stateText ("<PARAM id=\"mix\" value=\"loud\"/>")); }, "the value of mix is not a number" },
    { "an infinite value", [] { return presetWith (stateText ("<PARAM id=\"decay\" value=\"1e999\"/>")); }, "the value of decay is not a number" },
};
} // namespace

TEST (VstPresetReader, ReadsEveryValueOfAFactoryPresetFile)
{
    for (const auto& preset : velmora::factoryPresets())
    {
        const auto file = velmora::vstPresetFile (velmora::factoryPresetState (preset), preset.name);
        const auto content = velmora::readVstPreset (file.getData(), file.getSize());
        // Stops at the first refused preset, since its values would mean nothing.
        ASSERT_TRUE (content.ok()) << preset.name << ": " << content.status.message;
        // Compared without tolerance: the values must survive being written into the state and
        // read back exactly.
        EXPECT_EQ (content.values, velmora::factoryPresetValues (preset)) << preset.name;
    }
}

TEST (VstPresetReader, RefusesDamagedFilesWithAReason)
{
    for (const auto& c : damagedCases)
    {
        const auto file = c.make();
        const auto content = velmora::readVstPreset (file.getData(), file.getSize());
        EXPECT_FALSE (content.ok()) << c.what;
        // The whole message must match, so a file refused for the wrong reason fails too.
        EXPECT_EQ (content.status.message, c.problem) << c.what;
    }
}

// A file from a later version names parameters this one does not have; an
// older one misses some. The known values load, the rest keep their defaults.
TEST (VstPresetReader, LoadsTheParametersItKnows)
{
    // The last element names decay but is not a PARAM, so decay must keep its default. An unknown
    // PARAM, sparkle, must not cause a refusal.
    const auto file = presetWith (stateText ("<PARAM id=\"mix\" value=\"77\"/><PARAM id=\"sparkle\" value=\"3\"/>"
                                             "<PARAM id=\"size\" value=\"250\"/><EXTRA id=\"decay\" value=\"9\"/>"));
    const auto content = velmora::readVstPreset (file.getData(), file.getSize());
    ASSERT_TRUE (content.ok()) << content.status.message;
    // Starting from the defaults also checks every parameter that the file leaves out.
    auto expected = velmora::defaultPresetValues();
    expected[Parameters::indexOf (Parameters::Handle::mix)] = 77.0f;
    expected[Parameters::indexOf (Parameters::Handle::size)] = 100.0f; // clamped to its range
    EXPECT_EQ (content.values, expected);
}

TEST (VstPresetReader, MigratesThePitchOfOlderStates)
{
    // Version 1 stored +19 at index 4: two octaves down today.
    const auto file = presetWith (stateText ("<PARAM id=\"pitch\" value=\"4\"/>", "stateVersion=\"1\""));
    const auto content = velmora::readVstPreset (file.getData(), file.getSize());
    ASSERT_TRUE (content.ok());
    // Today's pitch has only the indices 0 and 1. Without the migration, 4 would be clamped to 1,
    // which is -12 rather than -24.
    EXPECT_EQ (content.values[Parameters::indexOf (Parameters::Handle::pitch)], 0.0f);
}

TEST (VstPresetReader, RefusesOversizedFilesBeforeReadingThem)
{
    velmora::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("Huge.vstpreset");
    {
        // The inner block closes the stream, and so flushes it, before truncate extends the file
        // by its path.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        // Real preset bytes at the front leave the size as the only ground for refusing the file.
        out.write (sampleFile().getData(), sampleFile().getSize());
    }
    // 100 MB, sparse: the reader must look at the size, not the bytes.
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), 100 * 1000 * 1000), 0);
    const auto content = velmora::readVstPresetFile (file);
    EXPECT_FALSE (content.ok());
    EXPECT_EQ (content.status.message, "the file is too large");
}

TEST (PresetLibrary, ScanListsGoodPresetsAndNamesWhatIsWrongWithTheRest)
{
    velmora::test::TemporaryFolder temp;
    const PresetLibrary library (temp.folder);
    const auto good = sampleFile();
    temp.folder.getChildFile ("b good.vstpreset").replaceWithData (good.getData(), good.getSize());
    for (size_t i = 0; i < std::size (damagedCases); ++i)
    {
        const auto file = damagedCases[i].make();
        // The first case is an empty file, which is why writeFile is used here.
        writeFile (temp.folder.getChildFile ("damaged " + juce::String (i) + ".vstpreset"), file);
    }
    // truncate only resizes a file that exists, so it is created first.
    temp.folder.getChildFile ("huge.vstpreset").create();
    ASSERT_EQ (truncate (temp.folder.getChildFile ("huge.vstpreset").getFullPathName().toRawUTF8(), 100 * 1000 * 1000), 0);
    // Not presets of this plug-in's list: other files, hidden files, factory copies, folders.
    temp.folder.getChildFile ("notes.txt").replaceWithText ("hello");
    temp.folder.getChildFile (".hidden.vstpreset").replaceWithData (good.getData(), good.getSize());
    // Its content is valid; the name alone, that of a factory preset, keeps it off the list.
    temp.folder.getChildFile ("Snare Plate.vstpreset").replaceWithData (good.getData(), good.getSize());
    temp.folder.getChildFile ("folder.vstpreset").createDirectory();
    // A file name that is not UTF-8.
    const auto rawName = temp.folder.getFullPathName().toStdString() + "/bad \xff\xfe name.vstpreset";
    // Goes through the system call because a juce::String holds Unicode text and could not carry
    // the bytes ff fe into the path.
    const auto fd = ::open (rawName.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE (fd, 0);
    ASSERT_EQ (::write (fd, good.getData(), good.getSize()), (ssize_t) good.getSize());
    ::close (fd);

    const auto presets = library.scan();
    // Looking up a name that was not listed yields an empty string, which matches none of the
    // expected texts. Names that must be absent are checked with count, which inserts nothing.
    std::map<juce::String, juce::String> problems;
    for (const auto& p : presets)
        problems[p.name] = p.content.ok() ? juce::String ("ok") : p.content.status.message;

    EXPECT_EQ (problems["b good"], "ok");
    for (size_t i = 0; i < std::size (damagedCases); ++i)
        EXPECT_EQ (problems["damaged " + juce::String (i)], damagedCases[i].problem) << damagedCases[i].what;
    EXPECT_EQ (problems["huge"], "the file is too large");
    // Each of the two invalid bytes is shown as a question mark.
    EXPECT_EQ (problems["bad ?? name"], "its file name is not valid UTF-8");
    EXPECT_EQ (problems.count ("folder"), 0u);
    EXPECT_EQ (problems.count ("Snare Plate"), 0u);
    EXPECT_EQ (problems.count (".hidden"), 0u);
    // The three besides the damaged ones are "b good", "huge" and the badly named file. The map
    // would merge entries of equal name, so the count is taken from the list itself.
    EXPECT_EQ (presets.size(), std::size (damagedCases) + 3);
    EXPECT_EQ (presets.front().name, "b good") << "sorted by name";
}

TEST (PresetLibrary, NamesThatCannotBeFileNamesAreRefused)
{
    // Three bytes a letter: 81 of them, two more bytes and ".vstpreset" make the 255 a file name can have.
    const auto wide = [] (int letters) { return juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), letters); };
    struct Case
    {
        juce::String name;
        const char* why; // empty for a name that can be a preset's
    };
    // Characters and bytes are limited separately. 81 wide letters and "abc" are only 84
    // characters, but 243 + 3 + 10 = 256 bytes, one too many. 100 wide letters meet the character
    // limit and still fail at 310 bytes.
    const Case cases[] {
        { "My Hall", "" }, { "Hall 2 (dark)", "" }, { juce::String::fromUTF8 ("Caf\xc3\xa9 Room"), "" }, { "a~b", "" },
        { "", "cannot be blank" }, { "   ", "cannot be blank" }, { " leading", "begin or end with a space" },
        { "trailing ", "begin or end with a space" }, { ".hidden", "begin with a dot" }, { "..", "begin with a dot" },
        { "a/b", "cannot contain any of" }, { "a\\b", "cannot contain any of" }, { "a:b", "cannot contain any of" },
        { "what?", "cannot contain any of" }, { "tab\there", "control characters" }, { "two\nlines", "control characters" },
        { "~", "begin with ~" }, { "~x", "begin with ~" },
        { juce::String::repeatedString ("x", 101), "at most 100 characters" }, { juce::String::repeatedString ("x", 100), "" },
        { wide (81) + "ab", "" }, { wide (81) + "abc", "too long for a file name" }, { wide (100), "too long for a file name" },
    };
    for (const auto& [name, why] : cases)
    {
        const auto problem = velmora::PresetName::check (name).message;
        // Needed beside the next check, because every string contains the empty one: a valid name
        // that was refused would pass there.
        EXPECT_EQ (problem.isEmpty(), juce::String (why).isEmpty()) << name;
        EXPECT_TRUE (problem.contains (why)) << name << ": " << problem;
    }
}

TEST (PresetLibrary, SavesRenamesAndDeletesUserPresetsOnly)
{
    velmora::test::TemporaryFolder temp;
    // The folder does not exist yet, so the first save has to create it. The calls below build on
    // one another, and their order matters.
    const PresetLibrary library (temp.folder.getChildFile ("not yet made"));
    const auto first = sampleFile();
    const auto second = velmora::vstPresetFile (velmora::factoryPresetState (velmora::factoryPresets()[0]), "Other");
    using Outcome = velmora::Result::Outcome;

    EXPECT_EQ (library.save ("Mine", first, false).outcome, Outcome::done);
    EXPECT_EQ (contentOf (library.fileFor ("Mine")), first);
    // The last argument allows overwriting. Without it an existing preset is reported and left
    // alone.
    EXPECT_EQ (library.save ("Mine", second, false).outcome, Outcome::exists);
    EXPECT_EQ (contentOf (library.fileFor ("Mine")), first) << "nothing is overwritten without asking";
    EXPECT_EQ (library.save ("Mine", second, true).outcome, Outcome::done);
    EXPECT_EQ (contentOf (library.fileFor ("Mine")), second);

    // Factory names are matched regardless of case, and permission to overwrite does not lift the
    // ban.
    EXPECT_EQ (library.save ("snare plate", first, true).outcome, Outcome::factoryName);
    EXPECT_EQ (library.save ("../escape", first, true).outcome, Outcome::invalidName);
    EXPECT_EQ (library.save ("Other", first, false).outcome, Outcome::done);
    EXPECT_EQ (library.rename ("Mine", "Other").outcome, Outcome::exists);
    EXPECT_EQ (library.rename ("Mine", "Endless Pad Hall").outcome, Outcome::factoryName);
    EXPECT_EQ (library.rename ("Missing", "Anything").outcome, Outcome::missing);
    EXPECT_EQ (library.rename ("Mine", "Renamed").outcome, Outcome::done);
    // Where the file system ignores case, the new name already leads to this same file, which must
    // not count as another preset in the way.
    EXPECT_EQ (library.rename ("Renamed", "RENAMED").outcome, Outcome::done) << "a change of case only";
    EXPECT_EQ (library.remove ("Snare Plate").outcome, Outcome::factoryName);
    EXPECT_EQ (library.remove ("RENAMED").outcome, Outcome::done);
    EXPECT_EQ (library.remove ("RENAMED").outcome, Outcome::missing);

    juce::StringArray names;
    for (const auto& p : library.scan())
        names.add (p.name);
    EXPECT_EQ (names, juce::StringArray ("Other"));
    // Lists the folder directly, since scan would pass over leftovers that are not presets.
    EXPECT_EQ (library.folder().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "no temporary file is left behind";
}

TEST (PresetLibrary, AFolderThatCannotBeWrittenKeepsWhatIsThereAndSaysSo)
{
    velmora::test::TemporaryFolder temp;
    const PresetLibrary library (temp.folder);
    const auto first = sampleFile();
    const auto second = velmora::vstPresetFile (velmora::factoryPresetState (velmora::factoryPresets()[0]), "x");
    ASSERT_EQ (library.save ("Kept", first, false).outcome, velmora::Result::Outcome::done);

    // Writing stops part-way, as on a full disk.
    const auto result = [&]
    {
        // Lives only inside the lambda, so it is destroyed once save has returned and before the
        // results are checked.
        const velmora::test::FileSizeLimit full (100);
        // Overwriting is allowed, so the existing preset cannot be what stops this save.
        return library.save ("Kept", second, true);
    }();
    EXPECT_EQ (result.outcome, velmora::Result::Outcome::cannotWrite);
    EXPECT_TRUE (result.message.contains (temp.folder.getFullPathName())) << result.message;
    EXPECT_TRUE (result.message.contains ("Nothing already saved was changed")) << result.message;
    // The old preset must remain byte for byte, not cut short or mixed with the new one.
    EXPECT_EQ (contentOf (library.fileFor ("Kept")), first);
    // Counted before the next step, which adds a second entry to the folder.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 1)
        << "the part-written file is gone";

    // A preset folder that cannot be created: a file stands where it should be.
    const auto blocked = temp.folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    // Nothing can be created beneath a regular file. The name and the data are valid, leaving the
    // folder as the only cause of failure.
    EXPECT_EQ (PresetLibrary (blocked.getChildFile ("presets")).save ("New", first, false).outcome, velmora::Result::Outcome::cannotWrite);
}
