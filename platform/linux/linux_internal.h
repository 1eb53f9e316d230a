// Helpers shared by the Linux implementation files.
#pragma once

#include "platform/common/internal.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform::detail {

// What one stat call tells about a directory entry, times in UTC seconds.
struct FileInfo {
    mode_t Mode = 0;
    std::uint64_t Size = 0;
    std::int64_t LastWrite = 0;
    std::int64_t LastAccess = 0;
    std::int64_t Creation = 0;
    bool HasCreation = false;  // the file system records a birth time
    bool IsLink = false;       // a symbolic link (the rest describes its target when there is one)
};

// stat of name relative to the directory descriptor dirFd (AT_FDCWD for the
// working directory), following a symbolic link.
bool StatAt(int dirFd, const char* name, FileInfo& info);

// Renames from to to, never replacing anything that stands under to.
bool RenameNoReplace(const std::string& from, const std::string& to);

// Whether path (not followed) names the open file fd: same device, same inode.
bool NamesOpenFile(int fd, const std::string& path);

// Gives the open file fd the name to, which must not exist yet, from the
// descriptor (a hard link made from /proc/self/fd), never by looking up from,
// the name it had; from then goes as long as it still names that file. False
// when to exists or the file has no name left (it was removed). Without /proc
// from is renamed, and put back unless it named that file.
bool GiveName(int fd, const std::string& from, const std::string& to);

// The Windows attribute bits of an entry called name.
std::uint32_t AttributesOf(const FileInfo& info, const std::string& name);

// UTC seconds as calendar time of the local wall clock, as the Windows build
// converts file times: 0 when the local time cannot be formed or lies before
// 1900, kInvalidTime when mktime cannot represent it.
CalendarTime WallClockTime(std::int64_t utcSeconds);

// The registry file: $CASEWRIGHT_REGISTRY when set and not empty, else
// $XDG_CONFIG_HOME/casewright/registry.reg when XDG_CONFIG_HOME is an absolute
// path, else ~/.config/casewright/registry.reg; empty when there is no home.
std::string RegistryStorePath();

// The whole content of a regular file of at most maxSize bytes.
bool ReadSmallFile(const std::string& path, std::size_t maxSize, std::string& content);

}  // namespace platform::detail
