/*
 * Implements the preset folder's file operations on POSIX calls. A read checks the path, opens it,
 * checks the open descriptor again and then passes it to the shared capped reader. A write goes to
 * a temporary file, is flushed, and is renamed over the target. Each operation that changes a name
 * flushes the folder only after the change succeeded. Descriptors and directory handles are closed
 * by their owners' destructors, so early returns need no clean-up of their own.
 */
#include "presets/SafeFilesShared.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::SafeFiles
{
namespace
{
using namespace shared;

// Owns one descriptor and closes it at the end of the scope. It may hold a failed open's -1, which
// callers test through fd. A copy would close the same number twice, so copying is deleted.
struct Descriptor
{
    explicit Descriptor (int descriptor) : fd (descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    const int fd;
};

struct DirectoryCloser
{
    void operator() (DIR* directory) const { closedir (directory); }
};

juce::String notAFile (mode_t mode)
{
    if (S_ISFIFO (mode))
        return "it is a named pipe, not a file";
    if (S_ISCHR (mode) || S_ISBLK (mode))
        return "it is a device, not a file";
    if (S_ISDIR (mode))
        return "it is a folder, not a file";
    return "it is not a regular file";
}

// Why a path that cannot be opened or followed leads to no file.
juce::String unreachable (const std::string& path, int error)
{
    if (error == ELOOP)
        return "it is a link that leads round in a loop";
    // lstat looks at the link itself, so a link that exists although its path gave ENOENT must
    // point at nothing. The error comes in as an argument because this call can overwrite errno.
    struct stat link {};
    if (error == ENOENT && ::lstat (path.c_str(), &link) == 0 && S_ISLNK (link.st_mode))
        return "it is a link to a file that is not there";
    return error == ENOENT ? "the file is missing" : unreadable;
}

// One read call, again when a signal interrupts it.
long long readSome (int fd, char* into, size_t most) noexcept
{
    for (;;)
    {
        const auto n = ::read (fd, into, most);
        if (n >= 0 || errno != EINTR)
            return (long long) n;
    }
}

bool writeAll (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the loop carries on with
        // the remaining 5904.
        const auto n = ::write (fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or a descriptor that accepts nothing would keep the loop
        // running for ever.
        if (n <= 0)
            return false;
        bytes += n;
        size -= (size_t) n;
    }
    return true;
}

// A name no other write is using, in this process or another.
int createTemporary (const std::string& folder, std::string& name)
{
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = temporaryPrefix + std::to_string (::getpid()) + "-" + std::to_string (counter++) + temporarySuffix;
        // O_EXCL makes the open fail when the name exists, and only that failure moves on to the
        // next counter value. Any other error, such as a missing folder, would meet each attempt
        // alike and is returned at once.
        const auto fd = ::open (join (folder, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Without it a crash can undo a rename whose file was already on disk.
void syncFolder (const std::string& folder)
{
    const Descriptor directory { ::open (folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    // Some file systems cannot flush a folder; the rename stands either way.
    if (directory.fd >= 0)
        ::fsync (directory.fd);
}
} // namespace

std::string join (const std::string& folder, const std::string& name)
{
    // A slash already at the end is not doubled: "/a/" and "/a" both give "/a/b" for "b".
    return ! folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

Read readRegularFile (const std::string& path, size_t maximumBytes)
{
    struct stat info {};
    // Looked at before opening too: opening a device can do something of its own.
    if (::stat (path.c_str(), &info) != 0)
        return refused (unreachable (path, errno));
    if (! S_ISREG (info.st_mode))
        return refused (notAFile (info.st_mode));

    // O_NONBLOCK matters if the path became a named pipe since the check above: the open then
    // returns instead of waiting for a writer. O_NOCTTY keeps a terminal from becoming the
    // process's controlling one.
    const Descriptor file { ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    if (file.fd < 0)
        return refused (unreachable (path, errno));
    // What was opened decides: the name may lead elsewhere by now.
    if (::fstat (file.fd, &info) != 0)
        return refused (unreadable);
    if (! S_ISREG (info.st_mode))
        return refused (notAFile (info.st_mode));
    // Refuses early on the reported size. readAtMost still counts the bytes itself, since the file
    // may grow or report a size that is wrong.
    if (info.st_size > (off_t) maximumBytes)
        return refused (tooLarge);
    return readAtMost ([fd = file.fd] (char* into, size_t most) { return readSome (fd, into, most); }, maximumBytes,
                       (size_t) info.st_size);
}

std::vector<std::string> entryNames (const std::string& folder)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, DirectoryCloser> directory { opendir (folder.c_str()) };
    // A folder that cannot be opened gives the same empty list as one with nothing in it.
    if (directory == nullptr)
        return names;
    while (const auto* entry = readdir (directory.get()))
    {
        const std::string name (entry->d_name);
        if (name != "." && name != "..")
            names.push_back (name);
    }
    return names;
}

bool isDirectory (const std::string& path)
{
    struct stat info {};
    return ::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
}

std::uint64_t changeStamp (const std::string& folder)
{
    struct stat info {};
    if (::stat (folder.c_str(), &info) != 0)
        return 0;
    // A folder's modification time moves with every name added, removed or renamed in it.
    const auto nanoseconds = (std::uint64_t) info.st_mtim.tv_sec * 1000000000u + (std::uint64_t) info.st_mtim.tv_nsec;
    // Inode and device are mixed in so that another folder put in its place differs even with an
    // equal time. Setting the lowest bit keeps the stamp from being 0, which stands for no folder.
    return (nanoseconds ^ ((std::uint64_t) info.st_ino << 32) ^ (std::uint64_t) info.st_dev) | 1u;
}

bool writeDurably (const std::string& folder, const std::string& name, const void* data, size_t size)
{
    std::string temporary;
    bool written = false;
    {
        // The inner scope closes the file before it is renamed or unlinked.
        const Descriptor file { createTemporary (folder, temporary) };
        if (file.fd < 0)
            return false;
        // Flushed before the rename; otherwise a crash could leave the final name on a file whose
        // bytes never reached the disk.
        written = writeAll (file.fd, data, size) && ::fsync (file.fd) == 0;
    }
    // rename replaces the target in one step, so a failure up to here leaves the old file as it
    // was and only the temporary one has to go.
    if (! written || ::rename (join (folder, temporary).c_str(), join (folder, name).c_str()) != 0)
    {
        ::unlink (join (folder, temporary).c_str());
        return false;
    }
    syncFolder (folder);
    return true;
}

bool renameWithoutReplacing (const std::string& folder, const std::string& from, const std::string& to)
{
    const auto source = join (folder, from);
    const auto target = join (folder, to);
    struct stat sourceInfo {}, targetInfo {};
    // lstat, because rename also acts on a link itself and not on what it points to. A dangling
    // link at the target therefore counts as a file in the way.
    if (::lstat (source.c_str(), &sourceInfo) != 0)
        return false;
    // Where letter case does not count, the target is the source itself.
    if (::lstat (target.c_str(), &targetInfo) == 0
        && (targetInfo.st_dev != sourceInfo.st_dev || targetInfo.st_ino != sourceInfo.st_ino))
        return false;
    if (::rename (source.c_str(), target.c_str()) != 0)
        return false;
    syncFolder (folder);
    return true;
}

bool removeDurably (const std::string& folder, const std::string& name)
{
    // Removing a name that is not there returns false.
    if (::unlink (join (folder, name).c_str()) != 0)
        return false;
    syncFolder (folder);
    return true;
}

void removeStaleTemporaries (const std::string& folder)
{
    const auto now = std::time (nullptr);
    for (const auto& name : entryNames (folder))
    {
        const auto path = join (folder, name);
        struct stat info {};
        // The age limit spares a write still going on, perhaps in another process: a file last
        // modified 60 seconds ago stays, one of 61 goes. A file that cannot be removed is left for
        // a later call.
        if (isTemporaryName (name) && ::lstat (path.c_str(), &info) == 0 && ! S_ISDIR (info.st_mode) && now - info.st_mtime > staleSeconds)
            ::unlink (path.c_str());
    }
}
} // namespace velmora::SafeFiles
