// Reports one after the other: at once after each other, and a hundred in a
// row in one process without its open files, threads or memory growing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/reliability/reliability_support.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CW_SANITIZED 1
#endif
#endif

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::ScopedCwd;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;

std::size_t CountEntries(const char* dir) {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        (void)entry;
        ++n;
    }
    return n;
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total = 0, resident = 0;
    statm >> total >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::string FileNameLine(const fs::path& zip) {
    const std::string text = ArchiveEntry(zip, "IncidentInfo.txt");
    const std::size_t at = text.find("File Name:  ");
    return at == std::string::npos ? std::string() : text.substr(at + 12, text.find("\r\n", at) - at - 12);
}

class RepeatedRuns : public ::testing::Test {
protected:
    void SetUp() override {
        WriteLog(dir_ / "Logs" / "a.log", std::string(50000, 'a'), IncidentTime());
        WriteLog(dir_ / "Logs" / "b.log", NoiseBytes(20000, 5), IncidentTime());
        WriteFile(dir_ / "extra.txt", "extra");
        WriteFile(dir_ / "machine.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KOVA\\SystemIntegration]\n"
                  "\"SerialNumber\"=dword:00000042\n");
    }
    void Settings(const std::string& reportsDir) {
        fs::create_directories(dir_ / reportsDir);
        WriteFile(dir_ / "Report.ini",
                  "[ReportSettings]\nInfoDir1=Logs\nAddDir1=Logs,*.log,-1,-1,0\n"
                  "AddFile1=extra.txt\nSystemIntegrationRegistryPath=Software\\KOVA\n"
                  "ReportsDir=" +
                      reportsDir + "\n");
    }

    TempDir dir_;
    ScopedCwd cwd_{dir_.Path()};
    ScopedEnv registry_{"CASEWRIGHT_REGISTRY", (dir_ / "machine.reg").c_str()};
    ScriptedFrontEnd front_;
};

TEST_F(RepeatedRuns, ASecondReportAtOnceAfterTheFirstGetsItsOwnArchive) {
    Settings("Reports");
    {
        QuickDoc doc(&front_);
        RunReport(doc);
        RunReport(doc);        // the same document again, at once
        RunReport(doc, true);  // and once more, split
    }
    QuickDoc other(&front_);  // a new document, as after a restart
    RunReport(other);
    EXPECT_TRUE(front_.Messages().empty());
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    ASSERT_EQ(zips.size(), 4u);
    for (const fs::path& zip : zips) {
        // Each archive holds its own incident file, naming that archive.
        EXPECT_EQ(FileNameLine(zip), zip.filename().string());
        EXPECT_EQ(EntryNames(zip).size(), 6u);
    }
}

TEST_F(RepeatedRuns, AHundredReportsInOneProcessLeakNothing) {
    QuickDoc doc(&front_);
    std::size_t files = 0, threads = 0, resident = 0;
    std::vector<fs::path> made;
    for (int run = 1; run <= 100; ++run) {
        // A reports directory of its own for each run, so that no run waits
        // for the next second to find a free archive name.
        const std::string reports = "Reports/" + std::to_string(run);
        Settings(reports);
        front_.Clear();
        RunReport(doc, run % 10 == 0);
        ASSERT_TRUE(front_.Messages().empty()) << front_.Messages()[0];
        ASSERT_EQ(front_.Statuses().back(), "Ready");
        const auto zips = FilesEndingWith(dir_ / reports, ".zip");
        ASSERT_EQ(zips.size(), 1u) << "run " << run;
        made.push_back(zips[0]);
        if (run == 10) {
            files = CountEntries("/proc/self/fd");
            threads = CountEntries("/proc/self/task");
            resident = ResidentBytes();
        }
    }
    EXPECT_EQ(CountEntries("/proc/self/fd"), files) << "open files grew";
    EXPECT_EQ(CountEntries("/proc/self/task"), threads) << "threads grew";
#ifndef CW_SANITIZED
    // Ninety further reports of the same kind may not cost more than a little
    // allocator slack.
    EXPECT_LT(ResidentBytes(), resident + (2u << 20)) << "memory grew from " << resident << " to " << ResidentBytes();
#else
    (void)resident;
#endif
    ExpectTextFilesRemoved(dir_.Path());
    EXPECT_FALSE(fs::exists(dir_ / CCasewrightDoc::kLockFileName));
    const testsupport::ArchiveCheck check = CheckArchives(made);
    EXPECT_TRUE(check.Ok) << check.Log;
    EXPECT_EQ(EntryNames(made.back()), (std::vector<std::string>{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt",
                                                                 "Logs/a.log", "Logs/b.log", "extra.txt"}));
}

}  // namespace
}  // namespace reliability
