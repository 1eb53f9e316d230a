/*
 * Sets up what a test needs around it, runs programs and reads back what they left. Scoped objects
 * change something outside themselves (a folder, the working directory, the environment, the
 * clock, the processors, a file's access) and undo it in their destructors. Commands go through
 * Run, or through RunHost, which outside Windows is the same thing; the archive readers build
 * their command lines on RunHost, and RunProgramIn collects the two output streams in files of a
 * TempDir. The skip functions and IsAllowedSkip share their message texts, so that the test main
 * can recognise a permitted skip by its wording.
 */
#include "tests/support/test_support.h"

#include "platform/time.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <process.h>
// The Windows runtime has these two under names with an underscore; the macros let Run be written
// once for both systems.
#define popen  _popen
#define pclose _pclose
#else
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testsupport {

// Tries names until create_directory makes a new folder: it returns false for one that exists, so
// two objects do not end up sharing a folder. The counter keeps names within a process apart even
// if the random numbers repeat, and is atomic for tests with threads.
TempDir::TempDir(Needs needs) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (;;) {
        std::ostringstream name;
        name << "casewright-test-" << rd() << "-" << counter++;
        path_ = fs::temp_directory_path() / name.str();
        std::error_code ec;
        if (fs::create_directory(path_, ec)) break;
    }
#ifndef _WIN32
    // The probe runs when creation times are asked for, and the mount is tried as root, who alone
    // may normally do it. If the mount fails, the folder stays usable on its own file system and
    // mounted_ stays false, so the destructor does not unmount.
    if (needs == Needs::CreationTimes && !RecordsCreationTimes(path_) && geteuid() == 0)
        mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
#else
    (void)needs;
#endif
}

TempDir::~TempDir() {
    std::error_code ec;
#ifndef _WIN32
    // Must come before remove_all, since a folder that is a mount point cannot be removed.
    // MNT_DETACH takes the mount out of the tree even while something still has a file open on it.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
#endif
    // Gives the owner back the rights a test may have taken from the folder; without them its
    // entries could not be listed or deleted. Errors go to ec, as a destructor must not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// On Linux finds out by trying: creates a small file in dir, asks for its birth time and deletes
// it. A file that already had the probe's name would be emptied and removed.
bool RecordsCreationTimes(const fs::path& dir) {
#ifdef _WIN32
    (void)dir;
    return true;
#else
    const fs::path probe = dir / ".creation-time-probe";
    WriteFile(probe, "");
    struct statx status {};
    // A successful statx is not enough: on a file system without birth times the call succeeds
    // too, but leaves the STATX_BTIME bit out of stx_mask.
    const bool have = statx(AT_FDCWD, probe.c_str(), 0, STATX_BTIME, &status) == 0 && (status.stx_mask & STATX_BTIME);
    std::error_code ec;
    fs::remove(probe, ec);
    return have;
#endif
}

// The old folder is stored before the change. If dir cannot be entered, current_path throws and
// the working directory stays as it was.
ScopedCwd::ScopedCwd(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    fs::current_path(previous_, ec);
}

namespace {

// A null value removes the variable. On Windows _putenv_s removes it for an empty string as well,
// so there a variable cannot be set to empty. The time zone is read again because the variable may
// be TZ.
void PutEnv(const std::string& name, const char* value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value != nullptr ? value : "");
    _tzset();
#else
    if (value != nullptr)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
    tzset();
#endif
}

}  // namespace

// The old value is copied before PutEnv, because the pointer from getenv may no longer hold once
// the environment changes. hadValue_ tells a variable that was empty from one that was not set, so
// the destructor can restore either.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        hadValue_ = true;
        oldValue_ = old;
    }
    PutEnv(name_, value);
}

ScopedEnv::~ScopedEnv() { PutEnv(name_, hadValue_ ? oldValue_.c_str() : nullptr); }

// Unlike ScopedEnv this keeps no earlier setting: the destructor calls ClearTestClock whatever was
// set before.
ScopedClock::ScopedClock(std::int64_t t) { platform::SetTestClock(t); }

ScopedClock::~ScopedClock() { platform::ClearTestClock(); }

// "a\r\n\r\nb\n" gives "a", "" and "b": empty lines in the middle stay, and the last line end adds
// no further line. One CR at most is taken from the end of a line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A line shorter than prefix compares unequal, so it needs no length check. An empty prefix
// matches every line.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

#ifdef _WIN32
// Bit n of the mask stands for processor n: a mask of binary 1011 gives 0, 1 and 3. The result is
// empty when the mask cannot be read. The shifted 1 has the mask's width, as an int would be too
// narrow for the high bits.
std::vector<int> UsableProcessors() {
    DWORD_PTR mine = 0, system = 0;
    std::vector<int> processors;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &mine, &system)) return processors;
    for (int bit = 0; bit < static_cast<int>(8 * sizeof mine); ++bit)
        if (mine & (DWORD_PTR{1} << bit)) processors.push_back(bit);
    return processors;
}

// ok_ becomes true once the system has taken the new mask, and the destructor restores saved_ in
// that case alone. An empty list makes a zero mask, which the system refuses.
ScopedAffinity::ScopedAffinity(const std::vector<int>& processors) {
    DWORD_PTR mine = 0, system = 0, narrow = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &mine, &system)) return;
    saved_ = mine;
    for (int p : processors) narrow |= DWORD_PTR{1} << p;
    ok_ = SetProcessAffinityMask(GetCurrentProcess(), narrow) != 0;
}

ScopedAffinity::~ScopedAffinity() {
    if (ok_) SetProcessAffinityMask(GetCurrentProcess(), static_cast<DWORD_PTR>(saved_));
}
#else
std::vector<int> UsableProcessors() {
    cpu_set_t mine;
    CPU_ZERO(&mine);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof mine, &mine) != 0) return processors;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine)) processors.push_back(cpu);
    return processors;
}

namespace {

// The 0 means the calling thread. Threads and child processes it starts afterwards inherit the
// mask.
bool SetThreadProcessors(const std::vector<int>& processors) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int p : processors) CPU_SET(p, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

}  // namespace

// The member initialiser reads the present mask before the body narrows it. If that reading failed
// there would be nothing to go back to, so the mask is then left alone and Ok() is false. The
// object must be destroyed on the thread that made it, since the mask belongs to that thread.
ScopedAffinity::ScopedAffinity(const std::vector<int>& processors) : savedProcessors_(UsableProcessors()) {
    ok_ = !savedProcessors_.empty() && SetThreadProcessors(processors);
}

ScopedAffinity::~ScopedAffinity() {
    if (ok_) SetThreadProcessors(savedProcessors_);
}
#endif

// The C structure counts years from 1900 and months from 0: 31 March 2024 becomes tm_year 124,
// tm_mon 2, tm_mday 31. The -1 in tm_isdst leaves daylight saving to mktime; a 0 would shift
// summer times by the saving.
std::int64_t LocalCalendarTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    // A bare file name has an empty parent, which create_directories would not accept.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Also catches a file that could not be opened, since the stream is then already in a failed
    // state. The failure is recorded and the test goes on.
    if (!out) ADD_FAILURE() << "cannot write " << path;
}

// A file that is missing or cannot be opened reads as empty text, with no failure recorded.
// RunHost relies on this while it waits for its status file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void SetLastWriteTime(const fs::path& path, std::int64_t t) {
    using namespace std::chrono;
    const auto sys = system_clock::time_point(seconds(t));
    // The file clock may count from another epoch than the system clock, so the time is converted
    // and not just cast.
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(sys));
}

// With ec, a folder that cannot be opened gives an end iterator and the loop does not run. The
// extension includes its dot and is compared with its case; the order is whatever the file system
// gives, so callers that need one must sort.
std::vector<fs::path> Files(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == extension) found.push_back(e.path());
    return found;
}

// 48u << 20 is 50,331,648 bytes. The fixed seed makes the same noise on every run, and random
// bytes leave deflate nothing to shorten.
void WriteSlowSite(const fs::path& dir) {
    std::mt19937 random(7);
    std::string noise(48u << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    WriteFile(dir / "Logs" / "big.log", noise);
    WriteFile(dir / "Report.ini", "[ReportSettings]\r\nAddDir1=Logs,*.log,-1,-1,0\r\nReportsDir=Reports\r\n");
}

namespace {

const char* const kNotApplicable = "not applicable: ";
const char* const kLargeTestsSkip = "opt-in: set CASEWRIGHT_LARGE_TESTS=1 to run";

std::string ReasonText(Reason reason) {
    switch (reason) {
    case Reason::OtherBuildOnly:
#ifdef _WIN32
        return "applies to the Linux build only";
#else
        return "applies to the Windows build only";
#endif
    case Reason::OwnCodePageEntry:
        return "runs in its code page's own CTest entry only";
    }
    // Reached for a value outside the enumeration. This text is not among the listed reasons, so a
    // skip that carried it would be refused.
    return "?";
}

}  // namespace

// GTEST_SKIP returns from the function it stands in, which is this one and not the test. That is
// why a test has to write "return NotApplicable(...)"; without the return its body would run on.
void NotApplicable(Reason reason, const std::string& detail) {
    GTEST_SKIP() << kNotApplicable << ReasonText(reason) << " (" << detail << ")";
}

// A new Reason must be added here as well as to ReasonText, or IsAllowedSkip refuses it and the
// test main fails the case.
std::vector<std::string> NotApplicableReasons() {
    return {ReasonText(Reason::OtherBuildOnly), ReasonText(Reason::OwnCodePageEntry)};
}

// Being set is what counts, not the value: "0" turns the large tests on too.
bool LargeTestsWanted() { return std::getenv("CASEWRIGHT_LARGE_TESTS") != nullptr; }

void SkipLargeTest() { GTEST_SKIP() << kLargeTestsSkip; }

bool IsAllowedSkip(const std::string& message) {
    // With the switch set, a large test has no reason to skip.
    if (message.rfind(kLargeTestsSkip, 0) == 0) return !LargeTestsWanted();
    // The " (" makes the reason match as a whole and not as the start of a longer one. "not
    // applicable: the moon is full (probe)" has the right opening but no listed reason, so it is
    // refused.
    for (const std::string& reason : NotApplicableReasons())
        if (message.rfind(kNotApplicable + reason + " (", 0) == 0) return true;
    return false;
}

// As root, forks a child that gives up its rights, runs part and writes the text into a pipe,
// which this process reads to its end. Changes part makes to memory stay in the child; the text
// alone comes back.
std::string Unprivileged(const std::function<std::string()>& part) {
#ifdef _WIN32
    return part();
#else
    if (geteuid() != 0) return part();
    int ends[2];
    if (pipe(ends) != 0) return "no pipe for the unprivileged part";
    // Output still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::string text;
        const gid_t nobody = 65534;
        // The order matters: once the user is no longer root, the system would refuse to change
        // the groups. Setting the real, effective and saved ids together leaves no way back to
        // root.
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            text = "cannot become the user nobody";
        else
            text = part();
        // One write may take just a part of the text, so the loop goes on from where the last one
        // stopped.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(ends[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(2);
            done += static_cast<std::size_t>(n);
        }
        // _exit skips exit handlers and static destructors, so the child does not clean up things
        // that still belong to the parent, such as the folder of CopyForEveryone.
        _exit(0);
    }
    // The parent's copy of the write end must be closed, or the read loop below would never see
    // the end of the data.
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return "cannot start the unprivileged part";
    }
    std::string text;
    std::array<char, 4096> buf{};
    // Reads everything before waitpid: a child with more text than the pipe holds blocks in write
    // until someone reads, and waiting for it first would hang both.
    for (ssize_t n; (n = read(ends[0], buf.data(), buf.size())) > 0;) text.append(buf.data(), n);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += " [the unprivileged part ended abnormally: wait status " + std::to_string(status) + "]";
    return text;
#endif
}

// On Windows the share mode 0 makes other attempts to open the file fail while the handle lives.
// If the open fails, handle_ stays null and the destructor has nothing to close.
UnreadableFile::UnreadableFile(const fs::path& path) : path_(path) {
#ifdef _WIN32
    const HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ADD_FAILURE() << "cannot lock " << path;
    else
        handle_ = h;
#else
    fs::permissions(path, fs::perms::none);
#endif
}

UnreadableFile::~UnreadableFile() {
#ifdef _WIN32
    if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
#else
    std::error_code ec;
    // Gives the owner read and write, not the permissions the file had before.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write, ec);
#endif
}

#ifndef _WIN32
std::string CopyForEveryone(const std::string& path) {
    // Removed with its folder when the test program ends.
    static TempDir folder;
    const fs::path copy = folder / fs::path(path).filename().string();
    if (!fs::exists(copy)) {
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        // The folder and the copy are opened explicitly, because the umask or the source's own
        // permissions may shut other users out.
        fs::permissions(folder.Path(), open);
        fs::copy_file(path, copy);
        fs::permissions(copy, open);
    }
    return copy.string();
}

// The blank at the end lets callers put the command straight after it. The number is the one
// Unprivileged uses.
std::string AsNobodyPrefix() { return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : ""; }
#endif

// Asks before it looks at the time, so done is called at least once even with a timeout of zero.
// With 120 ms and a quick done it is asked at about 0, 50, 100 and 150 ms, and then the answer is
// false. The steady clock is not moved by changes to the system time.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The added 2>&1 belongs to the last command of the text, so several commands need brackets around
// them, as in RunProgramIn. Returns -1 when no shell could be started.
int Run(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> buf{};
    std::string text;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) text.append(buf.data(), n);
    // The output is read to its end first; a command blocked on a full pipe would otherwise not
    // finish.
    int status = pclose(pipe);
#ifndef _WIN32
    // pclose gives a wait status, in which exit status 3 is 768 on Linux; this turns it back into
    // 3. A shell ended by a signal keeps the raw value.
    if (WIFEXITED(status)) status = WEXITSTATUS(status);
#endif
    if (output) *output = text;
    return status;
}

bool HaveCommand(const std::string& name) {
#ifdef _WIN32
    return Run("where " + name + " >NUL") == 0;
#else
    return Run("command -v " + name + " >/dev/null") == 0;
#endif
}

#ifdef _WIN32
// Under wine the ZIP readers are the host's own programs: the path is turned
// into the host's form and the command runs through "start /wait /unix" from
// a script file, its output and status coming back through files.
std::string HostPath(const fs::path& path) {
    using ToUnix = char* (*)(const wchar_t*);
    // Wine's kernel32 offers this function and Windows' own does not, so a null pointer means
    // there is no wine and the path is returned as it is. Looked up once per program.
    static ToUnix toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) return path.string();
    char* unixName = toUnix(fs::absolute(path).wstring().c_str());
    if (unixName == nullptr) return path.string();
    std::string result = unixName;
    // Wine allocates the name on the process heap and leaves it to the caller to free, hence the
    // copy into result first.
    HeapFree(GetProcessHeap(), 0, unixName);
    return result;
}

int RunHost(const std::string& command, std::string* output) {
    TempDir dir;
    const fs::path script = dir / "run.sh";
    const std::string out = HostPath(dir / "out.txt");
    const std::string status = HostPath(dir / "status.txt");
    // The brackets send the output of the whole command to the file. The status is written after
    // the command has ended, so once it is there the output is complete.
    WriteFile(script, "(" + command + ") >'" + out + "' 2>&1; echo $? >'" + status + "'\n");
    // The script's path goes to the host program as it stands: quotes would
    // become part of the name. Temporary folders hold no blanks.
    const std::string cmd = "start /wait /unix /bin/sh " + HostPath(script);
    // On a loaded machine wine's start now and then fails to find the host
    // program ("File not found."); it then started nothing, so try again.
    for (int attempt = 0; attempt < 5 && std::system(cmd.c_str()) != 0; ++attempt) Sleep(200);
    // "start /wait" does not wait for a host program: wait for its status file.
    std::string code;
    // Waits up to 6000 times 20 ms, about two minutes. The line end from echo shows that the
    // status was written in full; if no status appears at all, the result is -1.
    for (int i = 0; i < 6000; ++i) {
        code = ReadFile(dir / "status.txt");
        if (!code.empty() && code.back() == '\n') break;
        Sleep(20);
    }
    if (output) *output = ReadFile(dir / "out.txt");
    return code.empty() ? -1 : std::atoi(code.c_str());
}

static bool HaveHostCommand(const std::string& name) { return RunHost("command -v " + name, nullptr) == 0; }
#else
std::string HostPath(const fs::path& path) { return path.string(); }
int RunHost(const std::string& command, std::string* output) { return Run(command, output); }
static bool HaveHostCommand(const std::string& name) { return HaveCommand(name); }
#endif

// Debian's own interpreter where there is one: a version manager's shim on
// PATH costs a noticeable time per call.
static std::string Python() {
    static const std::string python = HaveHostCommand("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    return python;
}

// A single quote cannot stand inside single quotes, so the text is closed, an escaped quote added
// and the text opened again: it's becomes 'it'\''s'. Other characters need nothing, and empty text
// still gives an argument, ''.
std::string ShQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Converts before quoting; the other way round the quotes would be taken for part of the path.
static std::string HostQuote(const fs::path& path) { return ShQuote(HostPath(path)); }

// Runs the readers one after another and stops at the first that returns a status other than 0,
// leaving its command and output in Log. Python comes first and is not looked for, so a machine
// without it fails the check.
ArchiveCheck CheckArchive(const fs::path& zip) {
    ArchiveCheck result;
    const std::string z = HostQuote(zip);
    // testzip returns the name of the first damaged entry, or None. sys.exit with a text prints it
    // to standard error and ends with status 1, with 0 it reports success.
    std::vector<std::string> commands = {Python() +
                                         " -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); bad=z.testzip(); "
                                         "sys.exit('bad entry %s' % bad if bad else 0)\" " +
                                         z};
    static const bool haveUnzip = HaveHostCommand("unzip");
    static const bool have7z = HaveHostCommand("7z");
    static const bool haveBsdtar = HaveHostCommand("bsdtar");
    if (haveUnzip) commands.push_back("unzip -tqq " + z);
    if (have7z) commands.push_back("7z t -bd " + z);
    if (haveBsdtar) commands.push_back("bsdtar -tf " + z + " >/dev/null");
    for (const auto& cmd : commands) {
        std::string out;
        if (RunHost(cmd, &out) != 0) {
            result.Log = cmd + "\n" + out;
            return result;
        }
    }
    result.Ok = true;
    return result;
}

std::vector<std::string> ArchiveNames(const fs::path& zip) {
    std::string out;
    RunHost(Python() +
                " -c \"import sys,zipfile; print('\\n'.join(i.filename for i in "
                "zipfile.ZipFile(sys.argv[1]).infolist()))\" " +
                HostQuote(zip),
            &out);
    std::vector<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

// Writes to stdout.buffer because the content is bytes: print would turn it into text and add a
// line end.
std::string ArchiveEntry(const fs::path& zip, const std::string& name) {
    std::string out;
    RunHost(Python() +
                " -c \"import sys,zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))\" " +
                HostQuote(zip) + " " + ShQuote(name),
            &out);
    return out;
}

ProgramRun RunProgramIn(const std::string& exe, const fs::path& dir, const std::string& args,
                        const std::string& prefix) {
    TempDir io;
    const fs::path outFile = io / "out.txt";
    const fs::path errFile = io / "err.txt";
    ProgramRun run;
#ifdef _WIN32
    (void)prefix;
    // The child can write to these handles only if they are inheritable, which takes both this
    // TRUE and the one passed to CreateProcessA.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    auto create = [&](const fs::path& p) {
        return CreateFileA(p.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE out = create(outFile);
    const HANDLE err = create(errFile);
    std::string command = "\"" + exe + "\" " + args;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.string().c_str(), &startup,
                       &process)) {
        // Stays -1 for a program that is ended here after 120,000 ms; otherwise the program's own
        // exit code replaces it.
        DWORD status = static_cast<DWORD>(-1);
        if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
            TerminateProcess(process.hProcess, status);
            // TerminateProcess returns before the process is gone. Waiting for its end makes sure
            // it no longer holds the output files, which are read and deleted next.
            WaitForSingleObject(process.hProcess, INFINITE);
        } else {
            GetExitCodeProcess(process.hProcess, &status);
        }
        run.Status = static_cast<int>(status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
#else
    // The && keeps the program from running in the wrong folder when cd fails. env takes the
    // NAME=value words of prefix as well as a launcher. prefix and args are left unquoted so that
    // the shell splits them into words; a caller must quote an argument with blanks itself.
    run.Status =
        Run("(cd " + ShQuote(dir.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " + prefix + " " + ShQuote(exe) +
            " " + args + " >" + ShQuote(outFile.string()) + " 2>" + ShQuote(errFile.string()) + ")");
#endif
    run.Out = ReadFile(outFile);
    run.Err = ReadFile(errFile);
    // The Windows runtime writes "\n" to a file as CR LF.
    for (std::string* text : {&run.Out, &run.Err}) {
        std::string plain;
        // Drops a CR that stands right before an LF and keeps any other: "a\r\nb\rc" becomes
        // "a\nb\rc".
        for (std::size_t i = 0; i < text->size(); ++i)
            if (!((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n')) plain += (*text)[i];
        *text = plain;
    }
    return run;
}

}  // namespace testsupport
