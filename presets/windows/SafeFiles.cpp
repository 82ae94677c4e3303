// The preset folder's file operations with Win32 calls, for the Windows build
// (presets/posix/SafeFiles.cpp has the POSIX ones). Names Windows gives a
// meaning of its own (devices, streams, dropped trailing dots) are refused.
#include "presets/SafeFilesShared.h"

#ifndef WIN32_LEAN_AND_MEAN
    #define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
    #define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cwctype>

namespace velmora::SafeFiles
{
namespace
{
using namespace shared;

// The stale age in FILETIME's 100 ns units.
constexpr ULONGLONG staleTicks = (ULONGLONG) staleSeconds * 10000000ull;
// Win32's MAX_PATH, its terminating null included.
constexpr size_t longestPath = MAX_PATH - 1;

struct Handle
{
    explicit Handle (HANDLE h) : handle (h) {}
    ~Handle()
    {
        if (valid())
            ::CloseHandle (handle);
    }
    Handle (const Handle&) = delete;
    Handle& operator= (const Handle&) = delete;
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }

    const HANDLE handle;
};

// Empty when the conversion fails: no file has an empty name.
std::wstring toWide (const std::string& utf8)
{
    const auto size = ::MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int) utf8.size(), nullptr, 0);
    std::wstring wide ((size_t) std::max (size, 0), L'\0');
    if (size > 0)
        ::MultiByteToWideChar (CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int) utf8.size(), wide.data(), size);
    return wide;
}

bool toUtf8 (const wchar_t* wide, std::string& utf8)
{
    const auto size = ::WideCharToMultiByte (CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    utf8.assign ((size_t) size, '\0');
    ::WideCharToMultiByte (CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();
    return true;
}

bool isReservedDevice (std::wstring stem)
{
    // Windows ignores what follows the first dot, and trailing spaces before it.
    stem = stem.substr (0, stem.find (L'.'));
    while (! stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (auto& c : stem)
        c = (wchar_t) std::towupper (c);
    static const std::array<const wchar_t*, 4> plain { L"CON", L"PRN", L"AUX", L"NUL" };
    if (std::find (plain.begin(), plain.end(), stem) != plain.end())
        return true;
    return stem.size() == 4 && (stem.compare (0, 3, L"COM") == 0 || stem.compare (0, 3, L"LPT") == 0)
           && stem[3] >= L'1' && stem[3] <= L'9';
}

// Why Windows would not take the name as one plain file in the folder; nullptr when it would.
const char* nameProblem (const std::wstring& name)
{
    if (name.empty())
        return "the name is not valid UTF-8";
    if (name.find_first_of (L"\\/") != std::wstring::npos)
        return "the name has a folder separator in it";
    if (name.find (L':') != std::wstring::npos)
        return "the name has a colon, which Windows keeps for drives and streams";
    if (name.back() == L'.' || name.back() == L' ')
        return "the name ends in a dot or a space, which Windows drops";
    if (isReservedDevice (name))
        return "the name is one Windows keeps for a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    return nullptr;
}

const char* pathProblem (const std::wstring& path)
{
    if (path.empty())
        return "the name is not valid UTF-8";
    if (path.size() > longestPath)
        return "the path is longer than Windows allows (259 characters)";
    if (path.rfind (L"\\\\.\\", 0) == 0 || path.rfind (L"\\\\?\\", 0) == 0)
        return "it is in Windows' device namespace, not a file";
    const auto slash = path.find_last_of (L"\\/");
    return nameProblem (slash == std::wstring::npos ? path : path.substr (slash + 1));
}

HANDLE openExisting (const std::wstring& path, DWORD access, DWORD flags)
{
    // Backup semantics, so that a folder opens too and is told apart afterwards.
    return ::CreateFileW (path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool information (HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return ::GetFileInformationByHandle (handle, &info) != 0;
}

// What the handle leads to when it is not a file on a disk; nullptr for a file.
const char* notAFile (HANDLE handle)
{
    const auto type = ::GetFileType (handle);
    if (type == FILE_TYPE_PIPE)
        return "it is a named pipe, not a file";
    if (type != FILE_TYPE_DISK)
        return "it is a device, not a file";
    BY_HANDLE_FILE_INFORMATION info {};
    if (! information (handle, info))
        return unreadable;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? "it is a folder, not a file" : nullptr;
}

// Why a path that cannot be opened or followed leads to no file.
juce::String unreachable (DWORD error, bool isLink)
{
    if (error == ERROR_CANT_RESOLVE_FILENAME)
        return "it is a link that leads round in a loop";
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        return unreadable;
    return isLink ? "it is a link to a file that is not there" : "the file is missing";
}

// One ReadFile call, of at most 1 GiB (its length is a DWORD).
long long readSome (HANDLE handle, char* into, size_t most) noexcept
{
    DWORD n = 0;
    if (! ::ReadFile (handle, into, (DWORD) std::min (most, (size_t) 1 << 30), &n, nullptr))
        return -1;
    return (long long) n;
}

bool writeAll (HANDLE handle, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        DWORD n = 0;
        if (! ::WriteFile (handle, bytes, (DWORD) std::min (size, (size_t) 1 << 30), &n, nullptr) || n == 0)
            return false;
        bytes += n;
        size -= n;
    }
    return true;
}

// A name no other write is using, in this process or another.
HANDLE createTemporary (const std::string& folder, std::string& name)
{
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = temporaryPrefix + std::to_string (::GetCurrentProcessId()) + "-" + std::to_string (counter++) + temporarySuffix;
        const auto handle = ::CreateFileW (toWide (join (folder, name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS)
            return handle;
    }
    return INVALID_HANDLE_VALUE;
}

// The wide path of a name in the folder, empty when Windows would not take the name.
std::wstring pathIn (const std::string& folder, const std::string& name)
{
    const auto path = toWide (join (folder, name));
    return nameProblem (toWide (name)) == nullptr && path.size() <= longestPath ? path : std::wstring();
}

ULONGLONG ticks (const FILETIME& time)
{
    return ((ULONGLONG) time.dwHighDateTime << 32) | time.dwLowDateTime;
}
} // namespace

std::string join (const std::string& folder, const std::string& name)
{
    return ! folder.empty() && (folder.back() == '\\' || folder.back() == '/') ? folder + name : folder + "\\" + name;
}

Read readRegularFile (const std::string& path, size_t maximumBytes)
{
    const auto wide = toWide (path);
    if (const auto* problem = pathProblem (wide))
        return refused (problem);
    bool isLink = false;
    {
        // The name itself, not where a link leads: looked at before opening,
        // since opening a device can do something of its own.
        const Handle entry { openExisting (wide, 0, FILE_FLAG_OPEN_REPARSE_POINT) };
        if (! entry.valid())
            return refused (unreachable (::GetLastError(), false));
        BY_HANDLE_FILE_INFORMATION info {};
        isLink = information (entry.handle, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (const auto* problem = isLink ? nullptr : notAFile (entry.handle))
            return refused (problem);
    }
    // What was opened decides: the name may lead elsewhere by now.
    const Handle file { openExisting (wide, GENERIC_READ, 0) };
    if (! file.valid())
        return refused (unreachable (::GetLastError(), isLink));
    if (const auto* problem = notAFile (file.handle))
        return refused (problem);
    LARGE_INTEGER size {};
    if (! ::GetFileSizeEx (file.handle, &size) || size.QuadPart < 0)
        return refused (unreadable);
    if ((unsigned long long) size.QuadPart > maximumBytes)
        return refused (tooLarge);
    return readAtMost ([handle = file.handle] (char* into, size_t most) { return readSome (handle, into, most); }, maximumBytes,
                       (size_t) size.QuadPart);
}

std::vector<std::string> entryNames (const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found {};
    const auto search = ::FindFirstFileExW (toWide (join (folder, "*")).c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        std::string name;
        // A name that is not valid UTF-16 could not be opened again by its UTF-8 form.
        if (toUtf8 (found.cFileName, name) && name != "." && name != "..")
            names.push_back (name);
    } while (::FindNextFileW (search, &found));
    ::FindClose (search);
    return names;
}

bool isDirectory (const std::string& path)
{
    const auto wide = toWide (path);
    if (wide.empty() || wide.size() > longestPath)
        return false;
    const Handle entry { openExisting (wide, 0, 0) };
    BY_HANDLE_FILE_INFORMATION info {};
    return entry.valid() && information (entry.handle, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t changeStamp (const std::string& folder)
{
    const auto wide = toWide (folder);
    if (wide.empty() || wide.size() > longestPath)
        return 0;
    const Handle entry { openExisting (wide, 0, 0) };
    BY_HANDLE_FILE_INFORMATION info {};
    if (! entry.valid() || ! information (entry.handle, info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return 0;
    // A folder's last write time moves with every name added, removed or renamed in it.
    const auto index = ((std::uint64_t) info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return (ticks (info.ftLastWriteTime) ^ (index << 32) ^ info.dwVolumeSerialNumber) | 1u;
}

bool writeDurably (const std::string& folder, const std::string& name, const void* data, size_t size)
{
    const auto target = pathIn (folder, name);
    if (target.empty())
        return false;
    std::string temporary;
    bool written = false;
    {
        const Handle file { createTemporary (folder, temporary) };
        if (! file.valid())
            return false;
        written = writeAll (file.handle, data, size) && ::FlushFileBuffers (file.handle);
    }
    const auto temporaryPath = toWide (join (folder, temporary));
    // Write-through: the rename is on the disk too when it returns.
    if (! written || ! ::MoveFileExW (temporaryPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        ::DeleteFileW (temporaryPath.c_str());
        return false;
    }
    return true;
}

bool renameWithoutReplacing (const std::string& folder, const std::string& from, const std::string& to)
{
    const auto source = pathIn (folder, from);
    const auto target = pathIn (folder, to);
    // Without MOVEFILE_REPLACE_EXISTING a name taken by another file is refused;
    // a change of letter case only renames the file itself.
    return ! source.empty() && ! target.empty() && ::MoveFileExW (source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
}

bool removeDurably (const std::string& folder, const std::string& name)
{
    const auto path = pathIn (folder, name);
    return ! path.empty() && ::DeleteFileW (path.c_str());
}

void removeStaleTemporaries (const std::string& folder)
{
    FILETIME now {};
    ::GetSystemTimeAsFileTime (&now);
    for (const auto& name : entryNames (folder))
    {
        const auto path = pathIn (folder, name);
        WIN32_FILE_ATTRIBUTE_DATA info {};
        if (isTemporaryName (name) && ! path.empty() && ::GetFileAttributesExW (path.c_str(), GetFileExInfoStandard, &info)
            && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && ticks (now) > ticks (info.ftLastWriteTime) + staleTicks)
            ::DeleteFileW (path.c_str());
    }
}
} // namespace velmora::SafeFiles
