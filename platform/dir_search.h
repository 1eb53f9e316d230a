// Directory searches: the entries of a directory that match a name pattern,
// in name order, with their attributes, sizes and times
// (platform/*/dir_search_*.cpp and platform/common/dir_search.cpp).
#pragma once

#include "platform/time.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------
// Directory search
// ---------------------------------------------------------------------------
constexpr std::uint32_t kAttrReadOnly = 0x01;
constexpr std::uint32_t kAttrHidden = 0x02;
constexpr std::uint32_t kAttrSystem = 0x04;
constexpr std::uint32_t kAttrDirectory = 0x10;
constexpr std::uint32_t kAttrArchive = 0x20;
constexpr std::uint32_t kAttrNormal = 0x80;
constexpr std::uint32_t kAttrReparsePoint = 0x400;  // a symbolic link or junction
// The Linux build sets 0x10 for a directory, 0x20 for a regular file, 0x01
// when the owner's write bit is clear, 0x02 for a name starting with "."
// (not "." and ".."), 0x400 for a symbolic link (size and times are then its
// target's), and 0x80 when none of these applies. A directory's size is 0.

// One entry of a directory search, times already converted to calendar time
// of the local wall clock (0 when a conversion fails, -1 when the platform
// records no such time or mktime cannot represent it).
struct DirEntry {
    std::string Name;  // long name, no directory
    // Windows: when the ANSI code page cannot spell the name, Name holds '?'
    // for each character it lacks (never a near character) and RealName the
    // name itself as UTF-8, by which the file is opened (the "real path"
    // arguments below). Empty otherwise, and always on Linux.
    std::string RealName;
    std::uint32_t Attributes = 0;  // attribute bits as above
    std::uint64_t Size = 0;
    CalendarTime CreationTime = -1;
    CalendarTime LastAccessTime = -1;
    CalendarTime LastWriteTime = -1;
    // The same instants as the file system keeps them, in seconds since
    // 1970-01-01 00:00 UTC, with no local time in between (-1 for a creation
    // time the platform does not record): what a time window compares.
    std::int64_t CreationSeconds = -1;
    std::int64_t LastWriteSeconds = -1;
    bool IsDirectory() const { return (Attributes & kAttrDirectory) != 0; }
};

// Searches pattern = directory part + name pattern. The name pattern (the text
// after the last separator) may hold '*' and '?' with the Windows meaning
// ("*.*" matches every name), compared without regard to ASCII case. "." and
// ".." are returned where the pattern matches them; hidden entries are
// included. Entries come in name order (bytes compared with the ASCII letters
// folded to upper case, the order NTFS keeps names in).
// A name is always one name: an entry whose name holds a separator (on Linux
// a '\' as well, since configured paths are joined with it; on Windows any
// name that the conversion to the ANSI code page turns into one), or that
// the conversion turns into "." or "..", is never returned, so that no path
// made from a name leads into another directory.
// A search that cannot start (no such directory, no match, no access) gives
// no entries.
class DirectorySearch {
public:
    explicit DirectorySearch(const std::string& pattern);
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    // Next entry; false when the search is exhausted.
    bool Next(DirEntry& entry);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
