/*
 * Exercises the file operations on real files, each test in a temporary folder of its own. Most
 * tests write through the durable write, then look at the result through the reader and the folder
 * listing, so a failure in one of these can show up in tests of another. Refusals are told apart
 * by a piece of the reader's message; for writes, renames and removals only success or failure is
 * checked.
 */
#include <gtest/gtest.h>

#include "presets/SafeFiles.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <string>

// The preset folder's Win32 file operations (presets/windows/SafeFiles.cpp):
// what they share with Linux's, and the names Windows gives a meaning of its own.
namespace SafeFiles = velmora::SafeFiles;

namespace
{
// The operations take paths as UTF-8 std::string, which is what toStdString gives.
std::string folderOf (const velmora::test::TemporaryFolder& temp)
{
    return temp.folder.getFullPathName().toStdString();
}

bool write (const std::string& folder, const std::string& name, const std::string& bytes)
{
    return SafeFiles::writeDurably (folder, name, bytes.data(), bytes.size());
}
} // namespace

TEST (SafeFilesWindows, WritesReadsAndListsANonAsciiName)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = folderOf (temp);
    // The literal is split before the "e" because a hex escape takes every hex digit that follows:
    // unsplit, the compiler would read \x9fe as one escape, too large for a char.
    const std::string name = "Gr\xc3\xb6\xc3\x9f" "e \xe2\x80\x93 \xe9\x9f\xb3.vstpreset";
    ASSERT_TRUE (write (folder, name, "hall"));
    const auto read = SafeFiles::readRegularFile (SafeFiles::join (folder, name), 100);
    EXPECT_TRUE (read.status.wasOk()) << read.status.message;
    EXPECT_EQ (read.bytes.toString(), "hall");
    const auto names = SafeFiles::entryNames (folder);
    EXPECT_EQ (names, std::vector<std::string> { name });
    // Looks the file up through JUCE as well, so a name garbled the same way by both the write and
    // the listing would still be caught.
    EXPECT_TRUE (temp.folder.getChildFile (juce::String::fromUTF8 (name.c_str())).existsAsFile());
}

TEST (SafeFilesWindows, ReplacesDurablyAndLeavesNoTemporaryFile)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = folderOf (temp);
    ASSERT_TRUE (write (folder, "a.vstpreset", "old"));
    // Taken once the folder already holds a file, so the difference below comes from the two later
    // writes, one adding a file and one replacing a file.
    const auto before = SafeFiles::changeStamp (folder);
    ASSERT_TRUE (write (folder, "b.vstpreset", "new"));
    ASSERT_TRUE (write (folder, "a.vstpreset", "newer"));
    EXPECT_NE (SafeFiles::changeStamp (folder), before);
    EXPECT_EQ (SafeFiles::readRegularFile (SafeFiles::join (folder, "a.vstpreset"), 100).bytes.toString(), "newer");
    auto names = SafeFiles::entryNames (folder);
    // Sorted first, so the comparison doesn't depend on the order in which the folder is listed.
    std::sort (names.begin(), names.end());
    EXPECT_EQ (names, (std::vector<std::string> { "a.vstpreset", "b.vstpreset" }));
}

TEST (SafeFilesWindows, ReadsNoMoreThanTheCap)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = folderOf (temp);
    ASSERT_TRUE (write (folder, "big.vstpreset", std::string (5000, 'x')));
    // The cap is inclusive: 5000 bytes are refused at a cap of 4999 and read whole at 5000.
    EXPECT_EQ (SafeFiles::readRegularFile (SafeFiles::join (folder, "big.vstpreset"), 4999).status.message, "the file is too large");
    EXPECT_EQ (SafeFiles::readRegularFile (SafeFiles::join (folder, "big.vstpreset"), 5000).bytes.getSize(), 5000u);
}

TEST (SafeFilesWindows, TellsWhyAPathIsNoFile)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = folderOf (temp);
    EXPECT_EQ (SafeFiles::readRegularFile (SafeFiles::join (folder, "none.vstpreset"), 100).status.message, "the file is missing");
    EXPECT_EQ (SafeFiles::readRegularFile (folder, 100).status.message, "it is a folder, not a file");
    EXPECT_TRUE (SafeFiles::isDirectory (folder));
    // None of these files exists, yet the answer must be the device message, not "missing". The
    // list covers either letter case, a name with an extension and a space before the extension.
    for (const auto* device : { "CON", "nul.vstpreset", "Com1.txt", "LPT9", "aux .vstpreset" })
        EXPECT_TRUE (SafeFiles::readRegularFile (SafeFiles::join (folder, device), 100).status.message.contains ("keeps for a device")) << device;
    // Device numbers have a single digit, so COM10 is an ordinary name and merely missing.
    EXPECT_TRUE (SafeFiles::readRegularFile (SafeFiles::join (folder, "COM10"), 100).status.message.contains ("missing"));
    // On NTFS a colon would open a stream of a.vstpreset rather than a file of its own.
    EXPECT_TRUE (SafeFiles::readRegularFile (SafeFiles::join (folder, "a.vstpreset:stream"), 100).status.message.contains ("colon"));
    // Win32 normally drops a trailing dot or space, so these two names would silently reach
    // a.vstpreset.
    EXPECT_TRUE (SafeFiles::readRegularFile (SafeFiles::join (folder, "a.vstpreset."), 100).status.message.contains ("dot or a space"));
    EXPECT_TRUE (SafeFiles::readRegularFile (SafeFiles::join (folder, "a.vstpreset "), 100).status.message.contains ("dot or a space"));
    // 300 characters exceed the 255 that NTFS allows for one name.
    EXPECT_TRUE (SafeFiles::readRegularFile (SafeFiles::join (folder, std::string (300, 'a')), 100).status.message.contains ("longer"));
    EXPECT_TRUE (SafeFiles::readRegularFile ("\\\\.\\pipe\\velmora", 100).status.message.contains ("device namespace"));
}

TEST (SafeFilesWindows, RefusesToWriteRenameOrRemoveNamesWindowsKeeps)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = folderOf (temp);
    // The last two hold a separator: the argument is a name within the folder, not a path to
    // somewhere below it.
    for (const auto* name : { "NUL.vstpreset", "prn", "x:y", "trailing.", "trailing ", "sub\\x", "sub/x" })
        EXPECT_FALSE (write (folder, name, "x")) << name;
    // A real source file makes sure the refusals below are about the names, not about a missing
    // file.
    ASSERT_TRUE (write (folder, "a.vstpreset", "a"));
    EXPECT_FALSE (SafeFiles::renameWithoutReplacing (folder, "a.vstpreset", "CON.vstpreset"));
    EXPECT_FALSE (SafeFiles::removeDurably (folder, "a.vstpreset."));
    EXPECT_EQ (SafeFiles::entryNames (folder), std::vector<std::string> { "a.vstpreset" });
}

TEST (SafeFilesWindows, RenamesWithoutReplacingButChangesLetterCase)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = folderOf (temp);
    ASSERT_TRUE (write (folder, "a.vstpreset", "a"));
    ASSERT_TRUE (write (folder, "b.vstpreset", "b"));
    EXPECT_FALSE (SafeFiles::renameWithoutReplacing (folder, "a.vstpreset", "b.vstpreset"));
    EXPECT_EQ (SafeFiles::readRegularFile (SafeFiles::join (folder, "b.vstpreset"), 100).bytes.toString(), "b");
    // Where case doesn't count, the target name already leads to the source itself, so this must
    // not be refused as replacing another file.
    EXPECT_TRUE (SafeFiles::renameWithoutReplacing (folder, "a.vstpreset", "A.vstpreset"));
    EXPECT_TRUE (SafeFiles::removeDurably (folder, "b.vstpreset"));
    // One file, by either name: Wine, on a file system where case counts, keeps the old letters.
    const auto names = SafeFiles::entryNames (folder);
    // Fatal, because names[0] is read next.
    ASSERT_EQ (names.size(), 1u);
    EXPECT_TRUE (juce::String (names[0]).equalsIgnoreCase ("A.vstpreset")) << names[0];
    EXPECT_EQ (SafeFiles::readRegularFile (SafeFiles::join (folder, "A.vstpreset"), 100).bytes.toString(), "a");
}

TEST (SafeFilesWindows, KeepsAFreshTemporaryFile)
{
    velmora::test::TemporaryFolder temp;
    const auto folder = folderOf (temp);
    const std::string name = ".velmora-1-0.tmp";
    // Without this check the test could pass just because the sweep doesn't recognise the name as
    // a temporary one.
    ASSERT_TRUE (SafeFiles::isTemporaryName (name));
    ASSERT_TRUE (write (folder, name, "partial"));
    // The file was written a moment ago, so the sweep must judge it by age as well as by name and
    // leave it alone.
    SafeFiles::removeStaleTemporaries (folder);
    EXPECT_EQ (SafeFiles::entryNames (folder), std::vector<std::string> { name });
}
