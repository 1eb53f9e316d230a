// Files: paths and the current directory, reading a file, changing and
// querying files, the output files of the archive (platform/*/files_*.cpp),
// and small system files read whole (platform/common/read_whole_file.cpp).
#pragma once

#include "platform/time.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
// The separator the platform joins path parts with ('\\' on Windows, '/' on
// Linux). In configured values both '\\' and '/' are accepted as separators:
// the Linux build reads every '\\' in a path handed to these functions as '/'.
extern const char kPathSeparator;
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The current working directory, or an empty text when it cannot be read or
// is longer than maxLength characters.
std::string CurrentDirectory(std::size_t maxLength = 255);
// Makes directory the current working directory; false when it cannot be
// entered (SystemErrorText tells why).
bool EnterDirectory(const std::string& directory);

// The whole content of a small system file (/proc, /sys, /etc/os-release).
// False, with content empty, when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& content);

// ---------------------------------------------------------------------------
// File reading
// ---------------------------------------------------------------------------
enum class ShareMode {
    ReadOnly,  // others may read the file while it is open, not write it
    Any        // no sharing restriction
};

class InputFile {
public:
    InputFile();
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens an existing file for sequential reading. Directories, devices,
    // FIFOs and sockets are refused, on Linux before anything is opened.
    // Linux knows no sharing modes: share has no effect there.
    bool Open(const std::string& path, ShareMode share);
    // As Open, but only the file that stands under path itself in its
    // directory: a symbolic link at the last component is refused, not
    // followed (Windows: the file opened must lie in path's directory, as
    // GetFinalPathNameByHandle tells).
    bool OpenWithoutFollowing(const std::string& path, ShareMode share);
    // As OpenWithoutFollowing(path, share); when realPath (UTF-8) is not
    // empty, the file opened is realPath, the same path with the real name
    // of its last component (DirEntry::RealName).
    bool OpenWithoutFollowing(const std::string& path, const std::string& realPath, ShareMode share);
    bool IsOpen() const;
    // Reads up to size bytes; returns the count read, 0 at the end, -1 on error.
    long long Read(void* buffer, std::size_t size);
    // Positions at offset bytes from the start; false on error.
    bool Seek(std::uint64_t offset);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// File changes and queries
// ---------------------------------------------------------------------------
// Deletes the file path (DeleteFileA; a directory is refused).
bool RemoveFile(const std::string& path);
// Moves from onto to, deleting an existing to first.
bool MoveFileReplace(const std::string& from, const std::string& to);
// Gives from the name to, which must not exist yet (not even as a link).
bool MoveFileNoReplace(const std::string& from, const std::string& to);
bool PathExists(const std::string& path);

struct FileStatus {
    std::uint32_t Attributes = 0;
    std::uint64_t Size = 0;
    CalendarTime LastWriteTime = -1;  // local wall clock, as DirEntry
    // The last-write time as local broken-down time, straight from the
    // system's own conversion: also for dates the C library's calendar time
    // cannot hold (on Windows those before 1970). False when it cannot be formed.
    bool HasLastWriteFields = false;
    std::tm LastWriteFields{};
};
// Attribute bits, size and last-write time of path; false when they cannot be read.
bool GetFileStatus(const std::string& path, FileStatus& status);
// As GetFileStatus, of realPath (UTF-8) when that is not empty.
bool GetFileStatus(const std::string& path, const std::string& realPath, FileStatus& status);

// Whether the symbolic link path (on Windows any reparse point) leads to a
// regular file directly inside the directory that holds path, both resolved
// as realpath resolves them (Windows: GetFinalPathNameByHandle), so that a
// directory reached through a link of its own is the same directory;
// targetName is then that file's name there. False for every other link:
// one into another directory or a subdirectory, to a directory, a device or a
// FIFO, or to nothing.
bool LinkTargetInOwnDirectory(const std::string& path, std::string& targetName);

// ---------------------------------------------------------------------------
// Output files (the archive and its volumes)
// ---------------------------------------------------------------------------
class HeldFile;  // platform/lock.h

class OutputFile {
public:
    OutputFile();
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    void Swap(OutputFile& other) noexcept;

    // Creates path as a new file; fails when anything stands under the name
    // (also a link, which is never followed). Linux: mode 0640 before the
    // umask. Windows: others may read it while it is open, not rename,
    // remove or write it.
    bool Create(const std::string& path);
    // Opens the file that held created, for reading and writing, positioned
    // at its start: that very file, whatever name it has by now; its name is
    // not looked up.
    bool OpenHeld(const HeldFile& held);
    // Opens an existing file for reading and writing, positioned at its start;
    // a link at the last component is not followed. Windows: others may go
    // on holding the file (see HeldFile).
    bool OpenExisting(const std::string& path);
    bool IsOpen() const;
    bool Write(const void* data, std::size_t size);
    long long Read(void* buffer, std::size_t size);
    bool Seek(std::uint64_t offset);
    std::uint64_t Position() const;
    // Sets the file's length; the position stays where it was.
    bool Truncate(std::uint64_t size);
    // Cuts the file back to size bytes and positions there. Writes that
    // failed before are forgotten: what they left is cut away.
    bool Rewind(std::uint64_t size);
    // A file made by Create: flushes it to the device and gives it the name
    // newPath, which must not exist yet (not even as a link), from the open
    // file itself, never by looking up the name it had (Linux: a hard link
    // made from /proc/self/fd; Windows: renamed through its handle). The name
    // it was created under goes, as long as it still names this file. The
    // file stays open.
    bool Rename(const std::string& newPath);
    // A file made by Create: closes it and removes the name it was created
    // under, as long as that still names this file.
    bool Remove();
    // Flushes to the device and closes; false when anything failed.
    bool Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
