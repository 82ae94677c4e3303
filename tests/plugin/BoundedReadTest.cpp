#include <gtest/gtest.h>

#include "presets/SafeFiles.h"
#include "presets/VstPresetReader.h"

#include <fstream>
#include <iterator>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Files the file system reports empty while they hold bytes, as the kernel's
// own files do: the cap on a preset's read holds whatever size is reported.
namespace
{
constexpr size_t cap = (size_t) velmora::VstPresetLimits::maximumFileBytes;

std::string contentOf (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

bool reportedEmpty (const char* path)
{
    struct stat info {};
    return ::stat (path, &info) == 0 && S_ISREG (info.st_mode) && info.st_size == 0;
}

// Pages of alternating protection, which the kernel cannot merge: each is a
// paragraph of this process's /proc/self/smaps, megabytes in all.
class ManyMappings
{
public:
    ManyMappings()
    {
        const auto page = (size_t) ::sysconf (_SC_PAGESIZE);
        for (int i = 0; i < 6000; ++i)
            if (auto* p = ::mmap (nullptr, page, i % 2 == 0 ? PROT_READ : PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); p != MAP_FAILED)
                mappings.push_back (p);
        pageBytes = page;
    }
    ~ManyMappings()
    {
        for (auto* p : mappings)
            ::munmap (p, pageBytes);
    }
    ManyMappings (const ManyMappings&) = delete;
    ManyMappings& operator= (const ManyMappings&) = delete;

private:
    std::vector<void*> mappings;
    size_t pageBytes = 0;
};
} // namespace

TEST (BoundedRead, StopsAtTheCapWhateverSizeTheFileSystemReports)
{
    const ManyMappings mappings;
    // The kernel's symbols where this machine lets us read them; our own memory map everywhere.
    int larger = 0;
    for (const auto* path : { "/proc/kallsyms", "/proc/self/smaps" })
    {
        SCOPED_TRACE (path);
        if (! reportedEmpty (path) || contentOf (path).size() <= cap)
            continue;
        ++larger;
        const auto result = velmora::SafeFiles::readRegularFile (path, cap);
        EXPECT_EQ (result.status.message, juce::String ("the file is too large"));
        EXPECT_EQ (result.bytes.getSize(), 0u) << "nothing of it is handed on";
        const auto content = velmora::readVstPresetFile (juce::File (path));
        EXPECT_EQ (content.status.message, juce::String ("the file is too large"));
    }
    EXPECT_GT (larger, 0) << "no file reported empty holds more than the cap here";
}

// The same kind of file, small: read whole, and to the byte at the cap.
TEST (BoundedRead, ReadsAFileReportedEmptyToItsEndAndNoFurtherThanTheCap)
{
    const auto* path = "/proc/version";
    ASSERT_TRUE (reportedEmpty (path));
    const auto expected = contentOf (path);
    ASSERT_GT (expected.size(), 1u);

    struct Case { size_t maximumBytes; const char* problem; };
    const Case cases[] { { cap, "" }, { expected.size(), "" }, { expected.size() - 1, "the file is too large" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "cap " << c.maximumBytes);
        const auto result = velmora::SafeFiles::readRegularFile (path, c.maximumBytes);
        EXPECT_EQ (result.status.message, juce::String (c.problem));
        if (result.status.message.isEmpty())
        {
            EXPECT_EQ (std::string (static_cast<const char*> (result.bytes.getData()), result.bytes.getSize()), expected);
        }
    }
}
