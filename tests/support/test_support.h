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
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    fs::path operator/(const std::string& rel) const { return path_ / rel; }

private:
    fs::path path_;
};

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

// The calendar time of a local date and time, as the C library's mktime
// gives it (daylight saving decided by the local rules).
std::int64_t LocalCalendarTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// Writes bytes to path, creating parent folders.
void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);
// Sets the last-write time of path to calendar time t (seconds since 1970 UTC).
void SetLastWriteTime(const fs::path& path, std::int64_t t);
// The files directly in dir with the extension (".zip"); none when dir cannot be read.
std::vector<fs::path> Files(const fs::path& dir, const std::string& extension);
// A site in dir whose report takes some seconds: a big log that deflate cannot
// shrink, gathered into dir/Reports.
void WriteSlowSite(const fs::path& dir);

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
