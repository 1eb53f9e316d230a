/*
 * Runs report jobs, in-process or through the real program, and checks what they leave on disk. A
 * job's worker thread writes to ScriptedFrontEnd while the test thread reads from it, so one mutex
 * guards the recorded texts and the pending actions. ReportWithoutMessages lets RunReport finish
 * the job before it looks at messages, text files and archives. Archive readers and the program
 * are started through the shell, with Quote protecting the paths.
 */
#include "tests/reliability/reliability_support.h"
#include "platform/time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace reliability {

platform::CalendarTime IncidentTime() {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0: 104 is 2004 and 2 is March.
    t.tm_year = 104;
    t.tm_mon = 2;
    t.tm_mday = 15;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    return platform::MakeLocalTime(t);
}

ScriptedFrontEnd::ScriptedFrontEnd() {
    Incident.Date = IncidentTime();
    Incident.Time = IncidentTime();
    Incident.ErrorCode = "E-4711";
    Incident.Description = "Head 3 too hot";
}

void ScriptedFrontEnd::ShowStatus(const std::string& text) {
    std::function<void()> action;
    {
        // The action is taken out under the lock but run after its release: it may block until the
        // test thread lets it go, and that thread may need the same mutex for Statuses() or
        // Messages() meanwhile.
        std::lock_guard<std::mutex> lock(Mutex);
        StatusTexts.push_back(text);
        const auto found = Actions.find(text);
        if (found != Actions.end()) {
            action = std::move(found->second);
            Actions.erase(found);
        }
    }
    if (action) action();
}

void ScriptedFrontEnd::ShowMessage(const std::string& text, MessageIcon) {
    std::lock_guard<std::mutex> lock(Mutex);
    MessageTexts.push_back(text);
}

void ScriptedFrontEnd::OnStatus(const std::string& text, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(Mutex);
    Actions.emplace(text, std::move(action));
}

std::vector<std::string> ScriptedFrontEnd::Statuses() {
    std::lock_guard<std::mutex> lock(Mutex);
    return StatusTexts;
}

std::vector<std::string> ScriptedFrontEnd::Messages() {
    std::lock_guard<std::mutex> lock(Mutex);
    return MessageTexts;
}

void ScriptedFrontEnd::Clear() {
    std::lock_guard<std::mutex> lock(Mutex);
    StatusTexts.clear();
    MessageTexts.clear();
    Actions.clear();
}

void RunReport(CCasewrightDoc& doc, bool split) {
    ASSERT_TRUE(doc.StartReport(split));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!doc.IsReportDone()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // A failed assertion would return to the test and on to the document's destructor,
            // which calls StopReport on the job still running; abort runs no destructors.
            std::fprintf(stderr, "the report job did not end within a minute\n");
            std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(doc.StopReport());
}

void ReportSite::Settings(const std::string& lines) {
    testsupport::WriteFile(dir_ / "Report.ini", "[ReportSettings]\n" + lines);
}

fs::path ReportSite::ReportWithoutMessages() {
    QuickDoc doc(&front_);
    RunReport(doc);
    EXPECT_EQ(front_.Messages(), std::vector<std::string>{});
    ExpectTextFilesRemoved(dir_.Path());
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    EXPECT_EQ(zips.size(), 1u);
    return zips.empty() ? fs::path() : zips[0];
}

std::vector<fs::path> FilesEndingWith(const fs::path& dir, const std::string& suffix) {
    std::vector<fs::path> found;
    // With the error code, a directory that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // name shorter than suffix. For "a.zip" and ".zip" the comparison starts at 5 - 4 = 1.
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A directory without archives passes, so a caller that needs a report must check the size of the
// result.
std::vector<fs::path> ExpectOnlyValidArchives(const fs::path& dir) {
    const std::vector<fs::path> zips = FilesEndingWith(dir, ".zip");
    for (const fs::path& zip : zips) {
        const testsupport::ArchiveCheck check = testsupport::CheckArchive(zip);
        EXPECT_TRUE(check.Ok) << zip << " looks like a report but is not a valid archive (" << fs::file_size(zip)
                              << " bytes)\n"
                              << check.Log;
    }
    return zips;
}

// Within single quotes the shell takes every character literally except the quote itself, which
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

testsupport::ArchiveCheck CheckArchives(const std::vector<fs::path>& zips) {
    testsupport::ArchiveCheck result;
    if (zips.empty()) {
        result.Ok = true;
        return result;
    }
    std::string list;
    for (const fs::path& zip : zips) list += " " + Quote(zip.string());
    // The script stands in double quotes for the shell, so its own strings use single quotes. The
    // paths follow it as sys.argv[1:], and sys.exit with a text ends Python with status 1.
    std::vector<std::string> commands = {
        "python3 -c \"import sys,zipfile\nfor p in sys.argv[1:]:\n bad=zipfile.ZipFile(p).testzip()\n"
        " if bad: sys.exit('%s: bad entry %s' % (p, bad))\"" +
        list};
    std::string loop;
    // Without "exit 1" the loop would return the status of its last command only, and a bad
    // archive earlier in the list would go unnoticed.
    if (testsupport::HaveCommand("unzip")) loop += "unzip -tqq \"$f\" || exit 1; ";
    if (testsupport::HaveCommand("7z")) loop += "7z t -bd \"$f\" >/dev/null || exit 1; ";
    if (testsupport::HaveCommand("bsdtar")) loop += "bsdtar -tf \"$f\" >/dev/null || exit 1; ";
    if (!loop.empty()) commands.push_back("for f in" + list + "; do echo \"$f\"; " + loop + "done >/dev/null");
    for (const std::string& command : commands) {
        std::string out;
        if (testsupport::Run(command, &out) != 0) {
            result.Log = command + "\n" + out;
            return result;
        }
    }
    result.Ok = true;
    return result;
}

void ExpectTextFilesRemoved(const fs::path& dir) {
    for (const char* name : kTextFiles) EXPECT_FALSE(fs::is_regular_file(dir / name)) << name << " was left behind";
}

void WriteLog(const fs::path& path, const std::string& content, platform::CalendarTime written) {
    testsupport::WriteFile(path, content);
    // Set after writing, which would itself change the time.
    testsupport::SetLastWriteTime(path, written);
}

std::string NoiseBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

bool RunningAsRoot() { return geteuid() == 0; }

bool CanRunUnprivileged() { return !RunningAsRoot() || testsupport::HaveCommand("setpriv"); }

ProgramRun RunProgram(const fs::path& dir, const std::string& args, const std::string& env, bool unprivileged) {
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep the names apart when tests run two programs at once from two
    // threads; the temporary directory keeps the file out of the directory under test.
    const fs::path errFile =
        fs::temp_directory_path() / ("casewright-stderr-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // env and args go in unquoted so that the shell splits them into words; a value with a space
    // needs its own quotes.
    std::string command = "cd " + Quote(dir.string()) + " && env " + env + " ";
    if (unprivileged) command += testsupport::AsNobodyPrefix();
    command += Quote(unprivileged ? testsupport::CopyForEveryone(CASEWRIGHT_EXE) : std::string(CASEWRIGHT_EXE)) + " " +
               args + " 2>" + Quote(errFile.string());
    ProgramRun run;
    run.Status = testsupport::Run("(" + command + ")", &run.Out);
    run.Err = testsupport::ReadFile(errFile);
    std::error_code ec;
    fs::remove(errFile, ec);
    return run;
}

std::vector<std::string> EntryNames(const fs::path& zip) { return testsupport::ArchiveNames(zip); }

}  // namespace reliability
