// Helpers of the fault-injection tests: a front end that records the job and
// can change files at a chosen status text, a document whose system file
// needs no clock measurement, and the real program run as the machine runs it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "job/casewright_doc.h"
#include "tests/reliability/quick_doc.h"
#include "tests/support/test_support.h"
#include "platform/time.h"

namespace reliability {

namespace fs = std::filesystem;

const char* const kTextFiles[] = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"};

// 15 March 2004, 14:05:09 local time.
platform::CalendarTime IncidentTime();

// Records every status text and message of a job. An action registered for a
// status text runs once, on the worker thread, when that text arrives: the
// archive stage shows "Adding NAME to archive..." just before it packs NAME.
class ScriptedFrontEnd : public IReportFrontEnd {
public:
    ScriptedFrontEnd();

    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text, MessageIcon icon) override;
    const IncidentData* GetIncidentData() override { return &Incident; }

    void OnStatus(const std::string& text, std::function<void()> action);
    std::vector<std::string> Statuses();
    std::vector<std::string> Messages();
    void Clear();

    IncidentData Incident;

private:
    std::mutex Mutex;
    std::vector<std::string> StatusTexts;
    std::vector<std::string> MessageTexts;
    std::multimap<std::string, std::function<void()>> Actions;
};

// Starts a report, waits until the job is done and stops it. A job that is
// not done within a minute ends the test program: it would never end.
void RunReport(CCasewrightDoc& doc, bool split = false);

// The files of dir whose names end with suffix, sorted.
std::vector<fs::path> FilesEndingWith(const fs::path& dir, const std::string& suffix);

// Every *.zip in dir passes every real ZIP reader: nothing that looks like a
// report may be corrupt. Returns the archives.
std::vector<fs::path> ExpectOnlyValidArchives(const fs::path& dir);

// Checks many archives at once: one Python process for all, then unzip -t,
// 7z t and bsdtar per archive in one shell.
testsupport::ArchiveCheck CheckArchives(const std::vector<fs::path>& zips);

// The text files are gone from the working directory dir.
void ExpectTextFilesRemoved(const fs::path& dir);

// A site in a temporary working directory that holds a Reports folder and the
// Report.ini a test writes; reports are made in-process with a QuickDoc.
class ReportSite : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir_ / "Reports"); }
    void Settings(const std::string& lines);
    // Runs a report that must succeed without any message; returns its one
    // archive (an empty path when there is not exactly one).
    fs::path ReportWithoutMessages();

    testsupport::TempDir dir_;
    testsupport::ScopedCwd cwd_{dir_.Path()};
    ScriptedFrontEnd front_;
};

// Log files with a given last-write time.
void WriteLog(const fs::path& path, const std::string& content, platform::CalendarTime written);

// Deterministic bytes that deflate cannot shrink.
std::string NoiseBytes(std::size_t size, unsigned seed);

// One argument for the shell.
std::string Quote(const std::string& text);

// The real casewright program, started in dir with the environment
// assignments env ("NAME=value ..."); unprivileged runs it as the user nobody
// when the tests run as root, from a copy that nobody can reach.
struct ProgramRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};
ProgramRun RunProgram(const fs::path& dir, const std::string& args, const std::string& env = std::string(),
                      bool unprivileged = false);

// Whether this process can start programs as the user nobody (root with
// setpriv), or runs unprivileged already.
bool CanRunUnprivileged();
bool RunningAsRoot();

// Entry names of an archive.
std::vector<std::string> EntryNames(const fs::path& zip);

}  // namespace reliability
