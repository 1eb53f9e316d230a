// Helpers shared by the tests: temporary folders with real files, and real
// ZIP readers to check the archives the program writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary directory, removed again with
// everything in it when the object goes.
class TempDir {
public:
    // What the folder's file system must give beyond the usual.
    enum class Needs {
        Nothing,
        // Files get a creation (birth) time. Where the temporary directory's
        // file system records none, a process running as root mounts a tmpfs
        // (which does) on the folder.
        CreationTimes,
    };
    explicit TempDir(Needs needs = Needs::Nothing);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    fs::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// Whether the file system of dir records a creation time for a new file
// (Linux: statx reports a birth time; Windows: always).
bool RecordsCreationTimes(const fs::path& dir);

// Makes dir the working directory for the object's lifetime.
class ScopedCwd {
public:
    explicit ScopedCwd(const fs::path& dir);
    ~ScopedCwd();

private:
    fs::path previous_;
};

// Sets (or, with value null, removes) an environment variable for the
// object's lifetime; the C library's time zone is read again both times.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool hadValue_ = false;
    std::string oldValue_;
};

// Runs the program's clock (platform::Now) from t for the object's lifetime;
// it goes on a second per second from there.
class ScopedClock {
public:
    explicit ScopedClock(std::int64_t t);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// The processors this program may run on (the process's affinity mask on
// Windows, the calling thread's on Linux), by number, lowest first.
std::vector<int> UsableProcessors();

// Narrows the process (Windows) or the calling thread (Linux) to the given
// processors for the object's lifetime, then puts the mask back. Ok() tells
// whether the system took the narrower mask.
class ScopedAffinity {
public:
    explicit ScopedAffinity(const std::vector<int>& processors);
    ~ScopedAffinity();
    ScopedAffinity(const ScopedAffinity&) = delete;
    ScopedAffinity& operator=(const ScopedAffinity&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
    std::uint64_t saved_ = 0;
    std::vector<int> savedProcessors_;
};

// The calendar time of a local date and time, as the C library's mktime
// gives it (daylight saving decided by the local rules).
std::int64_t LocalCalendarTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Writes bytes to path, creating parent folders.
void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);
// Sets the last-write time of path to calendar time t (seconds since 1970 UTC).
void SetLastWriteTime(const fs::path& path, std::int64_t t);
// The lines of a program's output, without their line ends (LF or CR LF).
std::vector<std::string> SplitLines(const std::string& text);
// The lines that start with prefix, without it.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix);

// The files directly in dir with the extension (".zip"); none when dir cannot be read.
std::vector<fs::path> Files(const fs::path& dir, const std::string& extension);
// A site in dir whose report takes some seconds: a big log that deflate cannot
// shrink, gathered into dir/Reports.
void WriteSlowSite(const fs::path& dir);

// The skips a test may make. Every other skip (a bare GTEST_SKIP) fails the
// test: the shared test main (test_main.cpp) turns it into a failure, so
// that nothing this machine can run is left out unseen.
//
// A case that cannot apply to this run, for one of the reasons of the fixed
// list below; the test's body ends with it:
//     if (...) return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly, "why");
enum class Reason {
    OtherBuildOnly,    // the case applies to the other build (Linux or Windows) only
    OwnCodePageEntry,  // the case runs only in its code page's own CTest entry
};
void NotApplicable(Reason reason, const std::string& detail);
// The fixed list: the text each reason gives after "not applicable: ".
std::vector<std::string> NotApplicableReasons();
// The opt-in switch: tests that take many gigabytes or minutes run only with
// CASEWRIGHT_LARGE_TESTS set:
//     if (!testsupport::LargeTestsWanted()) return testsupport::SkipLargeTest();
bool LargeTestsWanted();
void SkipLargeTest();
// Whether a skip with this message is one of the above.
bool IsAllowedSkip(const std::string& message);

// Runs part and returns what it returns. As root on Linux, part runs in a
// child process as the user nobody, so that file permissions hold for it as
// for any operator (root reads every file); its text comes back through a
// pipe. Elsewhere part runs in this process. part reports through its text,
// not through assertions.
std::string Unprivileged(const std::function<std::string()>& part);

// Makes the file at path unreadable for the object's lifetime, as far as
// the part run by Unprivileged is concerned: on Linux it loses every
// permission; on Windows a handle that shares no access holds it open, as a
// writer that locks its log does.
class UnreadableFile {
public:
    explicit UnreadableFile(const fs::path& path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    fs::path path_;
    void* handle_ = nullptr;
};

#ifndef _WIN32
// A copy of the program at path that every user may run, in a folder
// everyone may enter (0755), made once per test program: the user nobody
// cannot reach a build below a private home directory such as /root.
std::string CopyForEveryone(const std::string& path);
// The prefix of a shell command that runs it as the user nobody when this
// process is root (setpriv), and "" otherwise.
std::string AsNobodyPrefix();
#endif

// Asks done every 50 ms until it says true (true) or the time is up (false).
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Runs a shell command; returns its exit status and fills output (stdout and stderr).
int Run(const std::string& command, std::string* output = nullptr);
bool HaveCommand(const std::string& name);

// The host's own programs (unzip, 7z, python3, zip). Under wine, the
// Windows build's tests reach them through the host: paths are turned into
// the host's form and commands run in the host's shell.
std::string HostPath(const fs::path& path);
// One argument for the host's shell.
std::string ShQuote(const std::string& text);
// Runs a command of the host's shell; exit status, output (stdout and stderr).
int RunHost(const std::string& command, std::string* output = nullptr);

// What a run of a program left: its exit status, standard output and
// standard error (CR LF read as LF: the Windows runtime writes "\n" to a file
// as CR LF).
struct ProgramRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};
// Runs the program exe in dir with args, its output into files, without a
// display. On Linux prefix comes before the
// program (environment assignments NAME=value, a launcher such as taskset);
// the Windows build takes none. A program that has not ended after two
// minutes (a window waiting for an operator) is ended, with status -1.
ProgramRun RunProgramIn(const std::string& exe, const fs::path& dir, const std::string& args,
                        const std::string& prefix = "");

// Result of reading an archive with a real reader.
struct ArchiveCheck {
    bool Ok = false;
    std::string Log;  // what the failing reader printed
};

// Tests the archive with every ZIP reader on this machine (Python's zipfile
// always; unzip -t, 7z t and bsdtar when present).
ArchiveCheck CheckArchive(const fs::path& zip);

// Entry names in archive order, as Python's zipfile reads them.
std::vector<std::string> ArchiveNames(const fs::path& zip);
// One entry's content as Python's zipfile extracts it.
std::string ArchiveEntry(const fs::path& zip, const std::string& name);

}  // namespace testsupport
