// The operating-system services that the report logic uses.
//
// Everything the settings, job, archive, incident, directory and system
// inventory code needs from the operating system goes through this header.
// There is one implementation per operating system (platform/linux,
// platform/win32) plus the OS-free helpers in platform/common. The text
// helpers that need no operating system are in platform/text.h. Nothing here
// knows about the user interface.
#pragma once

#include <cstdint>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Calendar time: seconds since 1970-01-01 00:00 UTC, 64 bits wide.
// ---------------------------------------------------------------------------
using CalendarTime = std::int64_t;

// The value the runtime's mktime gives for a date it cannot represent.
constexpr CalendarTime kInvalidTime = -1;

// The current calendar time: the system's clock, or the test clock while one
// is set.
CalendarTime Now();

// Tests run the program at a date and time of their choosing: from this call
// on, Now() starts at now and goes on a second per second of the steady
// clock (so code that waits for the next second still gets it). Nothing in
// the program itself sets it.
void SetTestClock(CalendarTime now);
// Back to the system's clock.
void ClearTestClock();

// Local broken-down time of t (the C library's rules, TZ honoured).
// False when t cannot be converted.
bool LocalTime(CalendarTime t, std::tm& out);

// mktime on a copy of fields with tm_isdst = -1, so that the local rules
// decide daylight saving. Out-of-range fields are carried by the calendar
// arithmetic. Returns kInvalidTime when the date cannot be represented.
CalendarTime MakeLocalTime(const std::tm& fields);

// The one instant a local date and time of day stands for, by the local rules
// (those LocalTime follows): a wall-clock time that occurs twice (the hour
// repeated when the clocks go back) is its first occurrence, as the clock
// showed it first; one that does not occur (the hour skipped when they go
// forward) is read with the UTC offset in force before the change, so 02:30
// in the hour skipped at 02:00 is 03:30 of the new time. The date, time of
// day and year fields are used (out-of-range values carried as by
// MakeLocalTime), tm_isdst is not. kInvalidTime when it cannot be formed.
CalendarTime ReadLocalTime(const std::tm& fields);

// strftime with the English names of the "C" locale, whatever locale the
// process runs in. Supports %a %A %b %B %d %H %I %j %m %M %p %S %y %Y %%.
// Anything else is copied as it stands. maxLength is the size of the caller's
// buffer minus its terminating zero: a result longer than that gives an empty
// text, as strftime does.
std::string FormatTime(const char* pattern, const std::tm& fields, std::size_t maxLength = 127);

// Reads the local time zone's rules anew (TZ and the system's zone file), so
// that a change made since is used from now on. The conversions above read
// them once and then keep them: the report job calls this once per report.
void RefreshTimeZone();

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------
// Lowers the calling thread's scheduling priority below normal (Windows:
// THREAD_PRIORITY_BELOW_NORMAL; Linux: a nice value 5 above the thread's own,
// at most 19), for helper threads that must not starve the machine's own
// programs. A refusal is ignored.
void LowerThreadPriority();

// The number of processors this program may run on, at least 1: those of
// the calling thread's affinity mask on Linux (taskset, cpusets), of the
// process affinity mask on Windows (start /affinity, a job object). Not the
// machine's count, which the system information reports.
unsigned UsableProcessorCount();

// ---------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------
// The separator the platform joins path parts with ('\\' on Windows, '/' on
// Linux). In configured values both '\\' and '/' are accepted as separators:
// the Linux build reads every '\\' in a path handed to these functions as '/'.
extern const char kPathSeparator;
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Whether c is the lead byte of a two-byte character in the system's ANSI
// code page (Japanese, Chinese and Korean Windows use such code pages); the
// byte after it is its trail byte, whatever its value, '\\' (0x5C) included.
// Always false on Linux, whose names are UTF-8: no byte of a UTF-8 sequence is
// an ASCII character.
bool IsLeadByte(char c);

// The current working directory, or an empty text when it cannot be read or
// is longer than maxLength characters.
std::string CurrentDirectory(std::size_t maxLength = 255);

// ---------------------------------------------------------------------------
// Code pages of the names stored in a ZIP archive: readers take an entry name
// without general-purpose bit 11 in the OEM code page (the DOS code page of
// Windows), one with the bit in UTF-8. File names come in the system's own
// code page: the ANSI code page on Windows, UTF-8 bytes on Linux.
// ---------------------------------------------------------------------------
// Whether c is the lead byte of a two-byte character of the OEM code page;
// always false on Linux.
bool IsOemLeadByte(char c);
// Windows: name (ANSI code page) in the OEM code page. False, with oem
// empty, when name is no text of the ANSI code page or the OEM code page
// lacks one of its characters (no near character is put in its place).
// Linux has no OEM code page: always false.
bool ToOemCodePage(const std::string& name, std::string& oem);
// As ToOemCodePage, for a name in UTF-8.
bool Utf8ToOemCodePage(const std::string& utf8, std::string& oem);
// name as UTF-8. Windows: converted from the ANSI code page, false when that
// fails. Linux: name itself, false when its bytes are not valid UTF-8.
bool ToUtf8(const std::string& name, std::string& utf8);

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

// The whole content of a small system file (/proc, /sys, /etc/os-release).
// False, with content empty, when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& content);

// Whether name matches a wildcard pattern ('*', '?', Windows meaning, ASCII
// case-insensitive). Shared by the implementations and the tests.
bool WildcardMatch(const std::string& pattern, const std::string& name);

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
class HeldFile;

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

// ---------------------------------------------------------------------------
// A file that this process holds while it works on it, so that another
// process that cleans up unfinished files leaves it alone: an advisory lock
// (flock) on Linux, an open handle without delete sharing on Windows. The
// file it created is written through it (OutputFile::OpenHeld).
// ---------------------------------------------------------------------------
namespace detail {
// The system's own handle of a held file (Linux: its file descriptor; Windows:
// its HANDLE), -1 or INVALID_HANDLE_VALUE when it holds none.
std::intptr_t HeldFileHandle(const HeldFile& held);
}  // namespace detail

class HeldFile {
public:
    HeldFile();
    ~HeldFile();  // gives the file up, leaving it where it is
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    void Swap(HeldFile& other) noexcept;

    // Creates path as a new file (as OutputFile::Create) and holds it.
    bool Create(const std::string& path);
    // Holds the existing regular file path (not a link) when no other holds it.
    bool Take(const std::string& path);
    bool IsHeld() const;
    const std::string& Path() const;
    // Gives the held file the name newPath, which must not exist yet; it
    // stays held. Linux: the name is given from the held file itself (a hard
    // link made from /proc/self/fd), and the old name goes only while it
    // still names this file, so a file planted under the old name never gets
    // the new one. Windows: nobody else can rename the file while it is held.
    bool Rename(const std::string& newPath);
    // Removes the held file and gives it up.
    bool Remove();
    // Gives the file up, leaving it.
    void Release();

private:
    friend std::intptr_t detail::HeldFileHandle(const HeldFile& held);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// A directory looked at without writing into it
// ---------------------------------------------------------------------------
// Whether files may be created in directory, as far as the system tells
// without trying: access() for write and search on Linux, the read-only
// attribute on Windows. False when directory is not a directory.
bool DirectoryLooksWritable(const std::string& directory);
// Whether the entries of directory can be listed (an empty one can).
bool DirectoryReadable(const std::string& directory);
// Whether users other than its owner may rename, replace and remove the
// files in directory: on Linux one writable for all without the sticky bit.
// Always false on Windows, whose permissions this does not read.
bool DirectoryOpenToOthers(const std::string& directory);
// The bytes this user may still write on the volume that holds directory;
// false when the system cannot tell.
bool FreeBytesAvailable(const std::string& directory, std::uint64_t& bytes);

// ---------------------------------------------------------------------------
// Exclusive use of a directory: one holder at a time, between processes and
// between objects of one process. The lock is a lock file that the holder
// keeps locked; it is removed again when the holder releases it.
// ---------------------------------------------------------------------------
enum class LockResult {
    Acquired,  // this object holds the lock
    Busy,      // someone else holds it
    // Something stands under the name that cannot serve as the lock file: a
    // directory, a link (also a dangling one), a device, a file that cannot
    // be opened or locked. Nobody can hold the lock then.
    Refused,
    // Nothing stands under the name, and no file can be made there (no write
    // access, no such directory, a full disk).
    CannotCreate
};

class DirectoryLock {
public:
    DirectoryLock();
    ~DirectoryLock();  // releases a lock still held
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // Tries, without waiting, to lock lockPath, creating the file when it is
    // missing. A link (a reparse point on Windows) under that name is never
    // followed: it makes the lock Refused.
    LockResult TryAcquire(const std::string& lockPath);
    bool IsHeld() const;
    // Why the last TryAcquire gave Refused or CannotCreate, on one line: what
    // stands under the name, or the system's reason; empty otherwise.
    const std::string& Problem() const;
    // What stands under lockPath that makes TryAcquire refuse, found without
    // opening anything (a directory, a link, another kind of file than a
    // regular one); empty when nothing or a regular file stands there.
    static std::string Obstacle(const std::string& lockPath);
    // Removes the lock file and gives up the lock.
    void Release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------
// Texts for the operator
// ---------------------------------------------------------------------------
// The system's text for the error of the call that has just failed (errno on
// Linux, GetLastError on Windows), on one line. Call it before anything else
// can change that error.
std::string SystemErrorText();
// The same for errno, the C library's error (streams, on both systems).
std::string RuntimeErrorText();

// A name (of a file, a directory, a path, a configured value) as it may be
// written to standard output, standard error, a status text or a message: its
// control characters written as '?' (MaskControls of platform/text.h; on
// Linux, whose names are UTF-8, the C1 controls too). With keepLineEnds a
// '\n' stays, for a whole message of several lines.
std::string ShownName(std::string_view name, bool keepLineEnds = false);

// ---------------------------------------------------------------------------
// Report text files: created or replaced, every "\n" written as CR LF (a
// "\r\n" already in the text stays one CR LF), flushed after every line. A
// file that cannot be created swallows its writes.
// Whatever stands under the name is removed first (a link itself, never its
// target) and the file is created anew, exclusively (Linux: mode 0640 before
// the umask). A file that is not written completely (a write failed, or it
// is destroyed without Close) is removed again: a text file left under the
// name is always a complete one of this run.
// ---------------------------------------------------------------------------
class ReportTextFile {
public:
    explicit ReportTextFile(const std::string& path);
    ~ReportTextFile();
    ReportTextFile(const ReportTextFile&) = delete;
    ReportTextFile& operator=(const ReportTextFile&) = delete;

    bool IsOpen() const;
    // Writes text as it stands (line ends converted as above).
    void Write(const std::string& text);
    // Writes text and one line end, then flushes.
    void WriteLine(const std::string& text);
    // Finishes the file; false (and the file removed) when it is not complete.
    bool Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Why the last report text file made for path (as given) in this process
// left no complete file: the system's reason for the create, write or flush
// that failed, on one line. Empty when it was completed or none was made.
std::string ReportTextFileProblem(const std::string& path);

// ---------------------------------------------------------------------------
// Profile (INI) files, with the GetPrivateProfileStringA rules: section and
// key without regard to case, the first "=" splits, blanks trimmed, one pair
// of matching quotes dropped, the default when file, section or key is
// missing, the result cut to bufferSize - 1 bytes.
// ---------------------------------------------------------------------------
// A relative path is taken from the current working directory.
std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& path, std::size_t bufferSize = 256);
// Why ReadProfileValue finds nothing in the profile file path although
// something stands under that name (it then gives every default): what
// stands there (a directory, a file too large to be read) or the system's
// reason, on one line. Empty when the file can be read, and when nothing
// stands there at all: a missing file is no problem.
std::string ProfileFileProblem(const std::string& path);

// ---------------------------------------------------------------------------
// Registry: keys below HKEY_CURRENT_USER, opened for reading only.
// ---------------------------------------------------------------------------
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegDwordBigEndian = 5;
constexpr std::uint32_t kRegMultiSz = 7;
constexpr std::uint32_t kRegQword = 11;

enum class RegResult { Ok, NoMoreItems, MoreData, Error };

struct RegKeyInfo {
    std::uint32_t ValueCount = 0;
    std::uint32_t MaxValueNameLength = 0;
    std::uint32_t MaxValueDataLength = 0;
};

class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key below HKEY_CURRENT_USER for reading.
    bool Open(const std::string& keyPath);
    bool QueryInfo(RegKeyInfo& info);
    // Value number index. nameCapacity and dataCapacity are the buffer sizes
    // the caller offers; MoreData when a name or the data does not fit.
    RegResult EnumValue(std::uint32_t index, std::size_t nameCapacity, std::size_t dataCapacity, std::string& name,
                        std::uint32_t& type, std::vector<unsigned char>& data);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
