/*
 * Runs a preset library against real folders on disk and checks what it lists, finds, saves,
 * renames and deletes. Helpers build preset files from factory values and write them straight to a
 * path, since the tests need names the library itself would refuse. Scans that could block go
 * through withinAMinute on a thread of their own, while the name test compares snapshots of the
 * folders from before and after each operation. Tables pair folder entries with the expected
 * problem, and names with the expected outcome of each operation. The tests need POSIX calls such
 * as mkfifo, symlink and fork, the /proc folder, and a file system that tells Pad from pad.
 */
#include <gtest/gtest.h>

#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"
#include "presets/PresetCatalog.h"
#include "presets/PresetLibrary.h"
#include "tests/support/TemporaryFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using velmora::PresetLibrary;
using Outcome = velmora::Result::Outcome;

// The name goes in twice, into the state and into the file around it. factoryIndex chooses whose
// values the preset carries, so tests that must see which write won pass different indexes.
juce::MemoryBlock presetNamed (const juce::String& name, size_t factoryIndex = 3)
{
    const auto values = velmora::factoryPresetValues (velmora::factoryPresets()[factoryIndex]);
    return velmora::vstPresetFile (velmora::presetState (values, name), name);
}

// Not getChildFile, which takes a name beginning with ~ for a home folder.
juce::File in (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + "/" + name);
}

// Straight to the file: replaceWithData's temporary file is named through getChildFile.
void put (const juce::File& file, const juce::MemoryBlock& data)
{
    // juce::FileOutputStream opens an existing file at its end, so without the delete the new data
    // would be appended to the old.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk() && out.write (data.getData(), data.getSize())) << file.getFullPathName();
}

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::StringArray entryNames (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    // Case counts in this sort: capitals come before small letters, and expected lists have to be
    // written in that order.
    names.sort (false);
    return names;
}

// Every file and folder below, with what each file holds.
std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder)
{
    // Folders are kept with an empty block, so a folder and an empty file look alike here. An
    // entry that appears, vanishes or changes its bytes makes two snapshots differ.
    std::map<juce::String, juce::MemoryBlock> entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        entries[f.getRelativePathFrom (folder)] = f.existsAsFile() ? contentOf (f) : juce::MemoryBlock();
    return entries;
}

// The work runs on a thread of its own, and a minute without an answer fails
// the test instead of stopping the run; a hung thread is left behind.
template <typename Work>
auto withinAMinute (Work work) -> std::optional<decltype (work())>
{
    // Shared by this function and the detached thread, so the task outlives whichever ends first.
    // After a time-out the work may still be running when the test is gone, which is why callers
    // capture the library by value.
    auto task = std::make_shared<std::packaged_task<decltype (work())()>> (std::move (work));
    auto answer = task->get_future();
    std::thread ([task] { (*task)(); }).detach();
    if (answer.wait_for (std::chrono::minutes (1)) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

std::map<juce::String, juce::String> problemsByName (const std::vector<velmora::Preset>& presets)
{
    std::map<juce::String, juce::String> problems;
    for (const auto& p : presets)
        problems[p.name] = p.content.ok() ? juce::String ("ok") : p.content.status.message;
    return problems;
}

// The target is stored as given and read relative to the folder the link stands in: "." is that
// folder, the link's own name makes a loop, and a name that does not exist is accepted.
void link (const juce::File& at, const char* target)
{
    ASSERT_EQ (::symlink (target, at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

struct FolderEntryCase
{
    const char* fileName;
    std::function<void (const juce::File&)> make;
    const char* problem; // "ok" for a preset that loads; null for an entry that is not listed
};

// Opening a pipe for reading waits for a writer, and /dev/zero never reaches an end, so a scan
// that simply read every entry would not return. Pad and pad stand side by side to show that one
// of them loads and the other names it as the reason for not loading.
const FolderEntryCase folderEntryCases[] {
    { "pipe.vstpreset", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0); }, "it is a named pipe, not a file" },
    { "zero.vstpreset", [] (const juce::File& f) { link (f, "/dev/zero"); }, "it is a device, not a file" },
    // A regular file the file system reports empty, with megabytes to read: the kernel's symbols.
    { "symbols.vstpreset", [] (const juce::File& f) { link (f, "/proc/kallsyms"); }, "the file is too large" },
    { "loop.vstpreset", [] (const juce::File& f) { link (f, "loop.vstpreset"); }, "it is a link that leads round in a loop" },
    { "dangling.vstpreset", [] (const juce::File& f) { link (f, "nowhere.vstpreset"); }, "it is a link to a file that is not there" },
    { "sparse.vstpreset", [] (const juce::File& f)
      {
          put (f, presetNamed ("sparse"));
          // The cast binds before the shift, so the size is worked out as off_t: 8 times
          // 1073741824 is 8589934592 bytes, too many for a 32-bit int. The front of the file is
          // still a valid preset, so size alone is the reason to refuse it.
          ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) 8 << 30), 0);
      }, "the file is too large" },
    { "folder.vstpreset", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory().wasOk()); }, nullptr },
    { "folder link.vstpreset", [] (const juce::File& f) { link (f, "."); }, nullptr },
    { "Upper.VSTPRESET", [] (const juce::File& f) { put (f, presetNamed ("Upper")); }, "ok" },
    { "linked.vstpreset", [] (const juce::File& f) { link (f, "../elsewhere.vstpreset"); }, "ok" },
    { "Pad.vstpreset", [] (const juce::File& f) { put (f, presetNamed ("Pad")); }, "ok" },
    { "pad.vstpreset", [] (const juce::File& f) { put (f, presetNamed ("pad")); },
      "the file \xe2\x80\x9cPad.vstpreset\xe2\x80\x9d has the same name" },
    { "two\nlines.vstpreset", [] (const juce::File& f) { put (f, presetNamed ("x")); }, "its name cannot contain control characters such as a line break" },
    { "a: b.vstpreset", [] (const juce::File& f) { put (f, presetNamed ("x")); }, "its name cannot contain any of  / \\ : * ? \" < > |" },
    { " leading.vstpreset", [] (const juce::File& f) { put (f, presetNamed ("x")); }, "its name cannot begin or end with a space" },
    { "~home.vstpreset", [] (const juce::File& f) { put (f, presetNamed ("x")); }, "its name cannot begin with ~" },
};

juce::String stemOf (const char* fileName)
{
    return juce::String::fromUTF8 (fileName).upToLastOccurrenceOf (".", false, false);
}
} // namespace

TEST (PresetFolder, EveryEntryLoadsOrSaysWhyNotAndNoneHangsTheScan)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = in (temp.folder, "presets");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    put (in (temp.folder, "elsewhere.vstpreset"), presetNamed ("elsewhere"));
    // Long names of two-byte letters: within the file system's 255 bytes, past the browser's 100 letters.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 101);
    // 101 letters of two bytes and the ten of .vstpreset make 212 bytes, so the file can be
    // created and only the limit on letters refuses it.
    put (in (folder, longName + ".vstpreset"), presetNamed ("x"));
    for (const auto& c : folderEntryCases)
        c.make (in (folder, juce::String::fromUTF8 (c.fileName)));

    const PresetLibrary library (folder);
    const auto presets = withinAMinute ([library] { return library.scan(); });
    ASSERT_TRUE (presets.has_value()) << "the scan hangs";
    auto problems = problemsByName (*presets);

    for (const auto& c : folderEntryCases)
    {
        const auto name = stemOf (c.fileName);
        // Counting first tells an entry that is not listed from one listed with the wrong reason.
        // It also stops the test before problems[name] below, which would add a missing name with
        // an empty text.
        ASSERT_EQ (problems.count (name), c.problem != nullptr ? 1u : 0u) << c.fileName;
        if (c.problem != nullptr)
        {
            EXPECT_EQ (problems[name], juce::String::fromUTF8 (c.problem)) << c.fileName;
        }
    }
    EXPECT_EQ (problems[longName], "its name can have at most 100 characters");
    // With 16 rows in the table this is 15. A new row with a null problem needs the 2 raised as
    // well.
    EXPECT_EQ (presets->size(), std::size (folderEntryCases) - 2 + 1) << "two folders left out, the long name in";

    // Looked up by name, each listed entry is the one the browser shows.
    for (const auto& listed : *presets)
    {
        const auto found = withinAMinute ([library, name = listed.name] { return library.find (name); });
        ASSERT_TRUE (found.has_value()) << listed.name;
        ASSERT_TRUE (found->has_value()) << listed.name;
        // Looking up pad ignores case and prefers the file that loads, so it gives Pad.vstpreset
        // and not the entry listed as a duplicate.
        const auto expected = listed.name == "pad" ? juce::String ("ok") : problems[listed.name];
        EXPECT_EQ (found->value().content.ok() ? juce::String ("ok") : found->value().content.status.message, expected) << listed.name;
    }
}

TEST (PresetFolder, AFolderOfThousandsIsListedWholeAndInOrder)
{
    velmora::test::TemporaryFolder temp;
    // Every file holds the same bytes with the name "many" inside, so the names checked below can
    // come only from the file names.
    const auto file = presetNamed ("many");
    // Four digits keep alphabetical and numeric order the same: p0010 follows p0009, whereas p10
    // would sort before p2.
    for (int i = 0; i < 5000; ++i)
        put (in (temp.folder, "p" + juce::String (i).paddedLeft ('0', 4) + ".vstpreset"), file);

    const PresetLibrary library (temp.folder);
    const auto presets = withinAMinute ([library] { return library.scan(); });
    ASSERT_TRUE (presets.has_value()) << "the scan hangs";
    ASSERT_EQ ((int) presets->size(), 5000);
    for (int i = 0; i < 5000; ++i)
    {
        EXPECT_EQ ((*presets)[(size_t) i].name, "p" + juce::String (i).paddedLeft ('0', 4));
        EXPECT_TRUE ((*presets)[(size_t) i].content.ok()) << (*presets)[(size_t) i].content.status.message;
    }
}

namespace
{
// A folder of presets and one beside it, where "~" and relative paths lead
// while it lives: a name that escaped the preset folder would land there.
struct Surroundings
{
    // Has to be declared first: members are initialised in this order, and the two folders and the
    // library are built from root.
    velmora::test::TemporaryFolder root;
    juce::File presets = in (root.folder, "presets");
    juce::File elsewhere = in (root.folder, "elsewhere");
    PresetLibrary library { presets };

    Surroundings()
    {
        presets.createDirectory();
        elsewhere.createDirectory();
        put (in (presets, "Pad.vstpreset"), presetNamed ("Pad"));
        put (in (presets, "Other.vstpreset"), presetNamed ("Other", 4));
        // Bait for names that lead out: ~/x and ../elsewhere/x would reach x, and ~/Pad would
        // reach Pad. An escaping delete would then find a real file to remove instead of reporting
        // it missing.
        for (const auto* name : { "x.vstpreset", "Pad.vstpreset", "~.vstpreset", "Other.vstpreset" })
            put (in (elsewhere, name), presetNamed ("elsewhere"));
    }
};

// Points HOME and the working directory at a folder for as long as the object lives, then puts
// both back. They belong to the whole process, so anything else that runs meanwhile sees them too.
class LeadingElsewhere
{
public:
    explicit LeadingElsewhere (const juce::File& folder)
    {
        // The old values are already saved at this point, because the initialisers of home and
        // workingDirectory run before this body.
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        folder.setAsCurrentWorkingDirectory();
    }
    ~LeadingElsewhere()
    {
        setenv ("HOME", home.toRawUTF8(), 1);
        workingDirectory.setAsCurrentWorkingDirectory();
    }
    LeadingElsewhere (const LeadingElsewhere&) = delete;
    LeadingElsewhere& operator= (const LeadingElsewhere&) = delete;

private:
    juce::String home { juce::SystemStats::getEnvironmentVariable ("HOME", "/") };
    juce::File workingDirectory { juce::File::getCurrentWorkingDirectory() };
};

// Three bytes a letter: 81 of them and two more bytes make, with ".vstpreset", the 255 a file name can have.
juce::String bytesLong (int bytes)
{
    // 243 bytes of letters and 10 of extension leave 2 for bytesLong (255) and 3 for bytesLong
    // (256). That is 83 and 84 characters, below the limit of 100, so only the byte length
    // decides. bytes has to be at least 253, or the count of a's goes negative.
    return juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), 81) + juce::String::repeatedString ("a", bytes - 243 - 10);
}

struct NameCase
{
    juce::String name;
    Outcome save, rename, remove;
};

// Save and rename refuse a name that may not be created, while delete only reports that no such
// preset is there. PAD and pad match the Pad already in the folder, so creating them collides and
// deleting them works. The space in " Pad" is not trimmed away, so that name does not reach Pad.
const NameCase nameCases[] {
    { "~", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "~/x", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "~/Pad", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "PAD", Outcome::exists, Outcome::exists, Outcome::done },
    { "pad", Outcome::exists, Outcome::exists, Outcome::done },
    { "two\nlines", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { bytesLong (255), Outcome::done, Outcome::done, Outcome::missing },
    { bytesLong (256), Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "a/b", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "a\\b", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "../elsewhere/x", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "..", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { "   ", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
    { " Pad", Outcome::invalidName, Outcome::invalidName, Outcome::missing },
};

struct Operation
{
    const char* what;
    // Points to the column of NameCase that holds this operation's answer. The test also compares
    // it to tell which operation is running, so two operations must not share a column.
    Outcome NameCase::*expected;
    std::function<Outcome (const PresetLibrary&, const juce::String&)> run;
};

const Operation operations[] {
    { "save", &NameCase::save, [] (const PresetLibrary& l, const juce::String& name) { return l.save (name, presetNamed (name), false).outcome; } },
    { "rename", &NameCase::rename, [] (const PresetLibrary& l, const juce::String& name) { return l.rename ("Other", name).outcome; } },
    { "delete", &NameCase::remove, [] (const PresetLibrary& l, const juce::String& name) { return l.remove (name).outcome; } },
};
} // namespace

TEST (PresetFolder, NoNameLeadsOutOfTheFolder)
{
    for (const auto& c : nameCases)
    {
        for (const auto& operation : operations)
        {
            SCOPED_TRACE (juce::String (operation.what) + " \"" + c.name + "\"");
            // A fresh set of folders for each of the 45 pairs of name and operation, so no outcome
            // depends on what an earlier pair left behind.
            Surroundings place;
            const auto presetsBefore = snapshot (place.presets);
            const auto elsewhereBefore = snapshot (place.elsewhere);
            // Called on the spot so that away lives only while the operation runs. The checks
            // below then work with HOME and the working directory back as they were.
            const auto outcome = [&]
            {
                const LeadingElsewhere away (place.elsewhere);
                return operation.run (place.library, c.name);
            }();

            EXPECT_EQ ((int) outcome, (int) (c.*operation.expected));
            EXPECT_EQ (snapshot (place.elsewhere), elsewhereBefore);
            // Catches a file that lands beside the two folders, where neither snapshot looks.
            EXPECT_EQ (entryNames (place.root.folder), juce::StringArray ("elsewhere", "presets"));
            if (outcome != Outcome::done)
            {
                EXPECT_EQ (snapshot (place.presets), presetsBefore);
            }
            else if (operation.expected == &NameCase::remove)
            {
                EXPECT_FALSE (place.library.find (c.name).has_value());
            }
            else
            {
                const auto saved = place.library.find (c.name);
                ASSERT_TRUE (saved.has_value());
                EXPECT_TRUE (saved->content.ok()) << saved->content.status.message;
                EXPECT_EQ (saved->content.name, c.name) << "the name inside the file";
                EXPECT_EQ (saved->file.getParentDirectory(), place.presets);
                // Other is still there after a save, and gone after a rename, which turned it into
                // the new preset.
                EXPECT_EQ (place.library.find ("Other").has_value(), operation.expected == &NameCase::save);
            }
        }
    }
}

// Names equal but for letter case are one preset: never two files, never one replacing another unasked.
TEST (PresetFolder, NamesEqualButForCaseAreOnePreset)
{
    velmora::test::TemporaryFolder temp;
    const PresetLibrary library (temp.folder);
    ASSERT_EQ (library.save ("Pad", presetNamed ("Pad", 1), false).outcome, Outcome::done);
    ASSERT_EQ (library.save ("Other", presetNamed ("Other", 2), false).outcome, Outcome::done);

    struct Step
    {
        const char* what;
        std::function<velmora::Result()> run;
        Outcome outcome;
        juce::StringArray files; // after the step
        const char* padName; // as Pad's file names it inside
    };
    // The steps run in order, each on the files the one before left. A refused step leaves the
    // files and the name inside untouched. A rename that meets only the preset itself is allowed,
    // so pad becomes PAD and then Pad.
    const Step steps[] {
        { "save asks", [&] { return library.save ("pad", presetNamed ("pad", 5), false); }, Outcome::exists,
          { "Other.vstpreset", "Pad.vstpreset" }, "Pad" },
        { "save replaces", [&] { return library.save ("pad", presetNamed ("pad", 5), true); }, Outcome::done,
          { "Other.vstpreset", "pad.vstpreset" }, "pad" },
        { "rename onto another", [&] { return library.rename ("Other", "PAD"); }, Outcome::exists,
          { "Other.vstpreset", "pad.vstpreset" }, "pad" },
        { "rename changing case", [&] { return library.rename ("pad", "PAD"); }, Outcome::done,
          { "Other.vstpreset", "PAD.vstpreset" }, "PAD" },
        { "rename onto itself", [&] { return library.rename ("PAD", "Pad"); }, Outcome::done,
          { "Other.vstpreset", "Pad.vstpreset" }, "Pad" },
    };
    for (const auto& step : steps)
    {
        const auto result = step.run();
        EXPECT_EQ ((int) result.outcome, (int) step.outcome) << step.what << ": " << result.message;
        EXPECT_EQ (entryNames (temp.folder), step.files) << step.what;
        const auto pad = library.find ("PAD");
        ASSERT_TRUE (pad.has_value() && pad->content.ok()) << step.what;
        EXPECT_EQ (pad->content.name, step.padName) << step.what;
    }
    // The message quotes the preset as stored, not OTHER as typed. The empty block shows that a
    // name already taken is reported whatever the content.
    EXPECT_TRUE (library.save ("OTHER", {}, false).message.contains ("\xe2\x80\x9cOther\xe2\x80\x9d already exists"));
    EXPECT_EQ (library.find ("Pad")->content.values, velmora::factoryPresetValues (velmora::factoryPresets()[5])) << "what the replacing save wrote";
}

TEST (PresetFolder, RenameWritesTheNewNameIntoTheFileAndKeepsEveryValue)
{
    velmora::test::TemporaryFolder temp;
    const PresetLibrary library (temp.folder);
    ASSERT_EQ (library.save ("Old Unusual Name", presetNamed ("Old Unusual Name", 6), false).outcome, Outcome::done);
    const auto before = library.find ("Old Unusual Name");
    ASSERT_TRUE (before.has_value() && before->content.ok());

    ASSERT_EQ (library.rename ("Old Unusual Name", "Fresh").outcome, Outcome::done);
    const auto after = library.find ("Fresh");
    ASSERT_TRUE (after.has_value() && after->content.ok());
    EXPECT_EQ (after->content.values, before->content.values);
    EXPECT_EQ (after->content.name, "Fresh");
    const auto bytes = contentOf (after->file);
    EXPECT_FALSE (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()).contains ("Unusual"))
        << "neither the state nor the meta information keeps the old name";
    EXPECT_EQ (entryNames (temp.folder), juce::StringArray ("Fresh.vstpreset"));

    // A damaged preset is not renamed: its file stays as it is.
    put (in (temp.folder, "Damaged.vstpreset"), juce::MemoryBlock ("VST3", 4));
    // Rename has to read a preset before it can write it under a new name. Four bytes are too few,
    // so it stops without touching the old file or making a new one.
    const auto refused = library.rename ("Damaged", "Mended");
    EXPECT_EQ ((int) refused.outcome, (int) Outcome::cannotRead);
    EXPECT_TRUE (refused.message.contains ("the file is too short")) << refused.message;
    EXPECT_EQ (contentOf (in (temp.folder, "Damaged.vstpreset")), juce::MemoryBlock ("VST3", 4));
    EXPECT_FALSE (library.find ("Mended").has_value());
}

namespace
{
// A save stopped while it writes, as by a crash: a process of its own, killed
// by the file size limit part-way through the temporary file.
void interruptedSave (const PresetLibrary& library, const juce::String& name, const juce::MemoryBlock& content)
{
    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // With a core size of 0 the killed child leaves no core file. A write past 100 bytes
        // raises SIGXFSZ, so the content has to be longer than that.
        const rlimit noCore { 0, 0 }, tiny { 100, 100 };
        setrlimit (RLIMIT_CORE, &noCore);
        setrlimit (RLIMIT_FSIZE, &tiny);
        // Back to the default action, which kills the process. Were the signal ignored, a setting
        // that a child inherits, the write would merely fail and the save could return.
        std::signal (SIGXFSZ, SIG_DFL);
        library.save (name, content, true);
        // Reached only if the save was not killed. _Exit skips the exit handlers and static
        // destructors copied from the test process, and the parent sees a normal exit and fails
        // its assertion.
        std::_Exit (0);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ) << "the save was stopped while writing";
}
} // namespace

TEST (PresetFolder, AnInterruptedSaveLeavesTheOriginalAndItsTemporaryFileIsCleanedUp)
{
    // Either of these has to remove an old leftover. The save uses another name, so that Kept
    // itself is not written again.
    const std::pair<const char*, std::function<void (const PresetLibrary&)>> cleaners[] {
        { "catalog", [] (const PresetLibrary& library) { velmora::PresetCatalog::scan (library); } },
        { "save", [] (const PresetLibrary& library) { library.save ("Another", presetNamed ("Another"), false); } },
    };
    for (const auto& [what, clean] : cleaners)
    {
        SCOPED_TRACE (what);
        velmora::test::TemporaryFolder temp;
        const PresetLibrary library (temp.folder);
        const auto original = presetNamed ("Kept", 1);
        ASSERT_EQ (library.save ("Kept", original, false).outcome, Outcome::done);
        interruptedSave (library, "Kept", presetNamed ("Kept", 2));

        const auto leftovers = temp.folder.findChildFiles (juce::File::findFiles, false, ".*");
        ASSERT_EQ (leftovers.size(), 1) << "the interrupted save left its temporary file";
        EXPECT_EQ (contentOf (in (temp.folder, "Kept.vstpreset")), original);
        const auto listed = problemsByName (library.scan());
        EXPECT_EQ (listed, (std::map<juce::String, juce::String> { { "Kept", "ok" } }));
        EXPECT_TRUE (leftovers[0].exists()) << "a fresh one may be another instance's save at work";

        // Cleaning goes by the modification time: the fresh leftover was kept above, and once it
        // looks an hour old it has to go.
        ASSERT_TRUE (leftovers[0].setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1)));
        clean (library);
        EXPECT_FALSE (leftovers[0].exists());
        EXPECT_EQ (contentOf (in (temp.folder, "Kept.vstpreset")), original);
    }
}
