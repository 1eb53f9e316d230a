// Two reports in one working directory at the same time: the text files of
// one must never end up in the other's archive. The second is refused.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "tests/reliability/reliability_support.h"
#include "platform/files.h"
#include "platform/lock.h"

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::ScopedCwd;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

// Holds the first job at one of its status texts until released.
class Gate {
public:
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        reached_ = true;
        cv_.notify_all();
        cv_.wait(lock, [this] { return open_; });
    }
    void AwaitArrival() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return reached_; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool reached_ = false;
    bool open_ = false;
};

std::string ErrorCodeIn(const fs::path& zip) {
    const std::string text = ArchiveEntry(zip, "IncidentInfo.txt");
    const std::size_t at = text.find("Error Code: ");
    return at == std::string::npos ? std::string() : text.substr(at + 12, text.find("\r\n", at) - at - 12);
}

class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Reports");
        WriteLog(dir_ / "Logs" / "a.log", "aaa", IncidentTime());
        WriteFile(dir_ / "Report.ini", "[ReportSettings]\nInfoDir1=Logs\nAddDir1=Logs,*.log,-1,-1,0\n");
    }
    TempDir dir_;
    ScopedCwd cwd_{dir_.Path()};
};

// Every stage of the first job at which a second one may be started.
TEST_F(TwoInstances, TheSecondReportIsRefusedWhileTheFirstRuns) {
    for (const char* stage : {"Creating report started...", "Creating IncidentInfo.txt...", "Creating DirInfo.txt...",
                              "Creating SysInfo.txt...", "Adding info text files to archive...",
                              "Adding a.log to archive...", "Cleanup..."}) {
        SCOPED_TRACE(stage);
        for (const auto& zip : FilesEndingWith(dir_ / "Reports", ".zip")) fs::remove(zip);
        ScriptedFrontEnd firstFront, secondFront;
        firstFront.Incident.ErrorCode = "FIRST";
        secondFront.Incident.ErrorCode = "SECOND";
        Gate gate;
        firstFront.OnStatus(stage, [&] { gate.Wait(); });
        QuickDoc first(&firstFront);
        ASSERT_TRUE(first.StartReport(false));
        gate.AwaitArrival();

        QuickDoc second(&secondFront);
        RunReport(second);
        // Told clearly, nothing written, nothing packed, and still "Ready".
        EXPECT_EQ(secondFront.Messages(), Names{CCasewrightDoc::BusyMessage(platform::CurrentDirectory(4096))});
        EXPECT_EQ(secondFront.Statuses(), (Names{"Creating report started...", "Ready"}));
        EXPECT_TRUE(second.DidLastArchiveFail());
        EXPECT_TRUE(FilesEndingWith(dir_ / "Reports", ".zip").size() <= 1u);

        gate.Open();
        while (!first.IsReportDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        first.StopReport();
        EXPECT_TRUE(firstFront.Messages().empty());
        const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
        ASSERT_EQ(zips.size(), 1u);
        EXPECT_EQ(ErrorCodeIn(zips[0]), "FIRST");
        EXPECT_EQ(EntryNames(zips[0]), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log"}));
        ExpectTextFilesRemoved(dir_.Path());
        EXPECT_FALSE(fs::exists(dir_ / CCasewrightDoc::kLockFileName));
    }
}

TEST_F(TwoInstances, ALockFileLeftByACrashedInstanceDoesNotBlock) {
    WriteFile(dir_ / CCasewrightDoc::kLockFileName, "");
    ScriptedFrontEnd front;
    QuickDoc doc(&front);
    RunReport(doc);
    EXPECT_TRUE(front.Messages().empty());
    EXPECT_EQ(ExpectOnlyValidArchives(dir_ / "Reports").size(), 1u);
    EXPECT_FALSE(fs::exists(dir_ / CCasewrightDoc::kLockFileName));
}

// A link under the lock file's name is not followed, and it would let every
// report in at once: the report is refused, the link and its target stay.
TEST_F(TwoInstances, ALockLinkCannotRedirectTheLockFile) {
    fs::create_symlink(dir_ / "elsewhere.txt", dir_ / CCasewrightDoc::kLockFileName);
    ScriptedFrontEnd front;
    QuickDoc doc(&front);
    RunReport(doc);
    EXPECT_EQ(front.Messages(), Names{CCasewrightDoc::LockRefusedMessage(
                                    (dir_ / CCasewrightDoc::kLockFileName).string(), "is a symbolic link")});
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere.txt"));
    EXPECT_TRUE(fs::is_symlink(dir_ / CCasewrightDoc::kLockFileName));
    EXPECT_TRUE(ExpectOnlyValidArchives(dir_ / "Reports").empty());
}

// The real program while another process holds the working directory.
TEST_F(TwoInstances, TheProgramRefusesWhileAnotherHoldsTheDirectory) {
    platform::DirectoryLock lock;
    ASSERT_EQ(lock.TryAcquire(CCasewrightDoc::kLockFileName), platform::LockResult::Acquired);
    const ProgramRun run = RunProgram(dir_.Path(), "--batch /e=E-2 --description x");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(run.Out, "Creating report started...\nReady\n");
    // Every line of the message starts with the program's name.
    std::string message = CCasewrightDoc::BusyMessage(dir_.Str());
    for (std::size_t at = 0; (at = message.find('\n', at)) != std::string::npos; at += 13)
        message.replace(at, 1, "\ncasewright: ");
    EXPECT_EQ(run.Err, "casewright: error: " + message + "\n");
    EXPECT_TRUE(FilesEndingWith(dir_ / "Reports", ".zip").empty());
    for (const char* name : kTextFiles) EXPECT_FALSE(fs::exists(dir_ / name));
    lock.Release();
    EXPECT_FALSE(fs::exists(dir_ / CCasewrightDoc::kLockFileName));
}

// Two real programs started together, several times: each archive holds the
// incident of the program that made it, and every run ends.
TEST_F(TwoInstances, TwoProgramsStartedTogether) {
    for (int round = 0; round < 3; ++round) {
        auto one =
            std::async(std::launch::async, [&] { return RunProgram(dir_.Path(), "--batch /e=ONE --description x"); });
        auto two =
            std::async(std::launch::async, [&] { return RunProgram(dir_.Path(), "--batch /e=TWO --description x"); });
        const ProgramRun a = one.get();
        const ProgramRun b = two.get();
        for (const ProgramRun* run : {&a, &b}) {
            EXPECT_TRUE(run->Status == 0 || run->Status == 1) << run->Err;
            // "Ready" ends the status texts; a report made is named after it.
            const std::size_t ready = run->Out.rfind("Ready\n");
            ASSERT_NE(ready, std::string::npos) << run->Out;
            const std::string after = run->Out.substr(ready + 6);
            if (run->Status == 0) {
                ASSERT_EQ(after.rfind("Archive: ", 0), 0u) << run->Out;
                EXPECT_EQ(after.find('\n'), after.size() - 1) << run->Out;
                EXPECT_TRUE(fs::exists(after.substr(9, after.size() - 10))) << after;
            } else {
                EXPECT_EQ(after, "") << run->Out;
            }
            if (run->Status == 1) {
                EXPECT_NE(run->Err.find("Another incident report is being created"), std::string::npos);
            }
        }
    }
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    EXPECT_GE(zips.size(), 3u);
    for (const fs::path& zip : zips) {
        const std::string code = ErrorCodeIn(zip);
        EXPECT_TRUE(code == "ONE" || code == "TWO") << code;
        const std::string dirInfo = ArchiveEntry(zip, "DirInfo.txt");
        EXPECT_NE(dirInfo.find("a.log"), std::string::npos);
    }
    ExpectTextFilesRemoved(dir_.Path());
}

}  // namespace
}  // namespace reliability
