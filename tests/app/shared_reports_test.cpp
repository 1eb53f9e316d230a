// Real casewright programs started together in working directories of their
// own that share one reports directory, as several machines' control
// programs may start them: every report gets a name of its own, its
// IncidentInfo.txt names that archive, and no two ever write one file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>

#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace testsupport;

// Runs the program in dir with args; its exit status.
int RunIn(const fs::path& dir, const std::string& args) {
#ifdef _WIN32
    std::string command = "\"" + std::string(CASEWRIGHT_EXE) + "\" " + args;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.string().c_str(), &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
#else
    return Run("cd " + ShQuote(dir.string()) + " && " + ShQuote(CASEWRIGHT_EXE) + " " + args + " >/dev/null");
#endif
}

std::string FileNameLine(const fs::path& zip) {
    const std::string text = ArchiveEntry(zip, "IncidentInfo.txt");
    const std::size_t at = text.find("File Name:  ");
    return at == std::string::npos ? std::string() : text.substr(at + 12, text.find("\r\n", at) - at - 12);
}

TEST(SharedReports, ProgramsInTwoWorkingDirectoriesStartedInTheSameSecond) {
    TempDir dir;
    const fs::path reports = dir / "Reports";
    fs::create_directories(reports);
    const fs::path sites[] = {dir / "one", dir / "two"};
    for (const fs::path& site : sites) {
        WriteFile(site / "Logs" / "a.log", std::string(200000, 'a'));
        WriteFile(site / "Report.ini",
                  "[ReportSettings]\nReportsDir=" + reports.string() + "\nAddDir1=Logs,*.log,-1,-1,0\n");
    }
    const int rounds = 2;
    for (int round = 0; round < rounds; ++round) {
        // Both start just after a second has begun, so that both make their
        // archive names within it.
        const std::time_t now = std::time(nullptr);
        while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto one = std::async(std::launch::async, [&] { return RunIn(sites[0], "--batch /e=ONE --description x"); });
        auto two = std::async(std::launch::async, [&] { return RunIn(sites[1], "--batch /e=TWO --description x"); });
        EXPECT_EQ(one.get(), 0);
        EXPECT_EQ(two.get(), 0);
    }
    std::vector<fs::path> zips;
    for (const auto& e : fs::directory_iterator(reports)) {
        EXPECT_EQ(e.path().extension(), ".zip") << e.path() << " was left in the reports directory";
        if (e.path().extension() == ".zip") zips.push_back(e.path());
    }
    ASSERT_EQ(zips.size(), 2u * rounds);
    for (const fs::path& zip : zips) {
        SCOPED_TRACE(zip.filename().string());
        const ArchiveCheck check = CheckArchive(zip);
        EXPECT_TRUE(check.Ok) << check.Log;
        EXPECT_EQ(FileNameLine(zip), zip.filename().string());
        EXPECT_EQ(ArchiveEntry(zip, "Logs/a.log").size(), 200000u);
    }
}

}  // namespace
