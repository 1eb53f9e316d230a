// The program ended while each stage of a report runs: by a signal it may
// handle, or killed outright as on a power cut. Nothing that looks like a
// report may be left corrupt, and the next report must be whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/reliability/reliability_support.h"

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::TempDir;
using testsupport::WriteFile;

// The program in batch mode in dir; its status texts are read line by line.
class RunningProgram {
public:
    RunningProgram(const fs::path& dir, const std::vector<std::string>& args) {
        std::vector<std::string> all = {CASEWRIGHT_EXE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string where = dir.string();
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            if (chdir(where.c_str()) != 0) _exit(126);
            dup2(pipeFds[1], 1);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(pipeFds[1]);
        out_ = pipeFds[0];
    }
    ~RunningProgram() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) close(out_);
    }

    // Reads status lines until text; false when the program ended first.
    bool WaitForLine(const std::string& text) {
        std::string line;
        char c;
        while (read(out_, &c, 1) == 1) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line == text) return true;
            line.clear();
        }
        return false;
    }

    int Wait() {
        int status = 0;
        if (pid_ > 0) waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }
    void Signal(int sig) { kill(pid_, sig); }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class Interrupted : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(site_ / "Reports");
        WriteLog(site_ / "Logs" / "big.log", NoiseBytes(8 << 20, 9), IncidentTime());
        WriteLog(site_ / "Logs" / "small.log", "small", IncidentTime());
        WriteFile(site_ / "Report.ini", "[ReportSettings]\nInfoDir1=Logs\nAddDir1=Logs,*.log,-1,-1,0\n");
    }
    TempDir site_;
};

TEST_F(Interrupted, EndedAtEveryStage) {
    struct Case {
        const char* Stage;
        int Signal;
        bool Split;
    } const cases[] = {
        {"Creating report started...", SIGKILL, false},
        {"Creating IncidentInfo.txt...", SIGKILL, false},
        {"Creating DirInfo.txt...", SIGKILL, false},
        {"Creating SysInfo.txt...", SIGTERM, false},
        {"Adding info text files to archive...", SIGKILL, false},
        {"Adding big.log to archive...", SIGKILL, false},
        {"Adding big.log to archive...", SIGTERM, false},
        {"Adding big.log to archive...", SIGINT, true},
        {"Adding small.log to archive...", SIGKILL, true},
        {"Cleanup...", SIGKILL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Stage) + " signal " + std::to_string(c.Signal));
        std::vector<std::string> args = {"--batch", "/e=KILLED", "--description", "x"};
        if (c.Split) args.push_back("--split");
        RunningProgram program(site_.Path(), args);
        ASSERT_TRUE(program.WaitForLine(c.Stage));
        program.Signal(c.Signal);
        const int status = program.Wait();
        if (c.Split) {
            // A split report that was finished before the signal (the run
            // had ended, or was ended after naming its last volume) is
            // whole: the file under the report's name is then the last of
            // its volumes, an archive only together with the others.
            for (const auto& zip : FilesEndingWith(site_ / "Reports", ".zip")) {
                fs::path firstVolume = zip;
                firstVolume.replace_extension(".000");
                if (WIFEXITED(status) || fs::exists(firstVolume)) fs::remove(zip);
            }
        }
        for (const auto& zip : ExpectOnlyValidArchives(site_ / "Reports")) fs::remove(zip);
    }

    // Whatever the ended runs left, the next report is complete and holds
    // its own text files.
    for (const auto& zip : FilesEndingWith(site_ / "Reports", ".zip")) fs::remove(zip);
    const ProgramRun run = RunProgram(site_.Path(), "--batch /e=WHOLE --description x");
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    const auto zips = ExpectOnlyValidArchives(site_ / "Reports");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]), (std::vector<std::string>{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt",
                                                             "Logs/big.log", "Logs/small.log"}));
    EXPECT_NE(ArchiveEntry(zips[0], "IncidentInfo.txt").find("Error Code: WHOLE\r\n"), std::string::npos);
    ExpectTextFilesRemoved(site_.Path());
}

}  // namespace
}  // namespace reliability
