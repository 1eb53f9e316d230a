// Nothing lost without a word, and no word forged: the real program where
// the working directory takes no file, a text file's write fails, the lock
// file is not a file, Report.ini cannot be read or the reports directory not
// written (as the user nobody), and where names of files and directories
// hold line ends and terminal controls.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "tests/reliability/reliability_support.h"
#include "platform/lock.h"

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

// Whether text holds a byte that is not printable ASCII or a line end: every
// output of these cases is ASCII once the names' controls are written as '?'.
bool HasControls(const std::string& text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\n') || c >= 0x7F) return true;
    }
    return false;
}

void Open(const fs::path& path, fs::perms perms) { fs::permissions(path, perms, fs::perm_options::replace); }

// Everybody may add files, and only their owners remove them (as /tmp).
constexpr fs::perms kShared = fs::perms::all | fs::perms::sticky_bit;
constexpr fs::perms kReadOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec;

// A site that the user nobody may enter and read: logs, Report.ini and a
// reports directory everybody may write.
class Told : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CanRunUnprivileged()) << "needs setpriv to drop root (package util-linux)";
        Open(dir_.Path(), fs::perms::all);
        fs::create_directories(site_);
        fs::create_directories(reports_);
        WriteLog(site_ / "Logs" / "a.log", "log a", IncidentTime());
        Ini("AddDir1=Logs,*.log,-1,-1,0\n");
        Open(site_, fs::perms::all);
        Open(site_ / "Logs", kReadOnly);
        Open(reports_, kShared);
    }
    void Ini(const std::string& lines) {
        WriteFile(site_ / "Report.ini", "[ReportSettings]\nReportsDir=" + reports_.string() + "\n" + lines);
        fs::permissions(site_ / "Report.ini", kReadOnly);
    }
    ProgramRun Batch(bool unprivileged = false) {
        return RunProgram(site_, "--batch /e=E-7 --description 'the belt stopped'", "", unprivileged);
    }
    std::vector<fs::path> Zips() { return ExpectOnlyValidArchives(reports_); }

    TempDir dir_;
    fs::path site_ = dir_ / "site";
    fs::path reports_ = dir_ / "Reports";
};

// A working directory the user cannot write: the report holds the logs
// only; the operator learns which text files are missing and why, and the
// caller gets status 3 with the report named. The check says so before.
TEST_F(Told, AWorkingDirectoryThatTakesNoFile) {
    Open(site_, kReadOnly);
    const ProgramRun check = RunProgram(site_, "--check", "", true);
    EXPECT_EQ(check.Status, 1) << check.Out << check.Err;
    EXPECT_EQ(testsupport::LinesStartingWith(testsupport::SplitLines(check.Out), "! "),
              Lines{"working directory " + site_.string() +
                    " is not writable: a report is made without IncidentInfo.txt, DirInfo.txt and SysInfo.txt"});

    const ProgramRun run = Batch(true);
    EXPECT_EQ(run.Status, 3) << run.Out << run.Err;
    const Lines err = testsupport::SplitLines(run.Err);
    EXPECT_EQ(err, (Lines{"casewright: warning: These text files are missing from the incident report:",
                          "casewright: " + (site_ / "IncidentInfo.txt").string() + ": Permission denied",
                          "casewright: " + (site_ / "DirInfo.txt").string() + ": Permission denied",
                          "casewright: " + (site_ / "SysInfo.txt").string() + ": Permission denied"}));
    const auto zips = Zips();
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(testsupport::SplitLines(run.Out).back(), "Archive: " + zips[0].string());
    EXPECT_EQ(EntryNames(zips[0]), Lines{"Logs/a.log"});
}

// One write of one text file fails (the file-size limit: EFBIG): that file
// is missing, named with the system's reason; the others are in the report.
TEST_F(Told, AFailedWriteOfATextFile) {
    for (int i = 0; i < 600; ++i) WriteFile(site_ / "Info" / ("file-" + std::to_string(i) + ".dat"), "x");
    Ini("InfoDir1=Info\nAddDir1=Logs,*.log,-1,-1,0\n");
    std::string out;
    const fs::path errFile = dir_ / "err.txt";
    const int status = testsupport::Run(
        "(cd " + Quote(site_.string()) + " && trap '' XFSZ && prlimit --fsize=24000 " + Quote(CASEWRIGHT_EXE) +
            " --batch /e=E-7 --description 'the belt stopped' 2>" + Quote(errFile.string()) + ")",
        &out);
    const std::string err = ReadFile(errFile);
    EXPECT_EQ(status, 3) << out << err;
    EXPECT_EQ(testsupport::SplitLines(err),
              (Lines{"casewright: warning: These text files are missing from the incident report:",
                     "casewright: " + (site_ / "DirInfo.txt").string() + ": File too large"}));
    const auto zips = Zips();
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]), (Lines{"IncidentInfo.txt", "SysInfo.txt", "Logs/a.log"}));
    EXPECT_NE(ArchiveEntry(zips[0], "IncidentInfo.txt").find("the belt stopped"), std::string::npos);
    ExpectTextFilesRemoved(site_);
}

// Whatever stands under the lock file's name and cannot be locked refuses
// the report: before, two reports ran at once and mixed their text files.
TEST_F(Told, ALockFileThatIsNoFileRefusesTheReport) {
    struct Case {
        const char* Name;
        std::function<void(const fs::path&)> Make;
        const char* Problem;
    };
    const Case cases[] = {
        {"directory", [](const fs::path& p) { fs::create_directory(p); }, "is a directory"},
        {"dangling link", [&](const fs::path& p) { fs::create_symlink(dir_ / "nothing", p); }, "is a symbolic link"},
        {"link to a file",
         [&](const fs::path& p) {
             WriteFile(dir_ / "target", "keep");
             fs::create_symlink(dir_ / "target", p);
         },
         "is a symbolic link"},
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }, "is not a regular file"},
    };
    const fs::path lock = site_ / CCasewrightDoc::kLockFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Make(lock);
        const ProgramRun run = Batch();
        EXPECT_EQ(run.Status, 1) << run.Err;
        EXPECT_EQ(run.Out, "Creating report started...\nReady\n");
        EXPECT_EQ(testsupport::SplitLines(run.Err),
                  (Lines{"casewright: error: The lock file of the working directory cannot be used:",
                         "casewright: " + lock.string() + ": " + c.Problem,
                         "casewright: This report was not created. Remove what stands under that name, then create "
                         "the report again."}));
        EXPECT_TRUE(Zips().empty());
        for (const char* name : kTextFiles) EXPECT_FALSE(fs::exists(site_ / name)) << name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(lock)));
        fs::remove(lock);
    }
    EXPECT_FALSE(fs::exists(dir_ / "nothing"));
    EXPECT_EQ(ReadFile(dir_ / "target"), "keep");
}

// A Report.ini this user may not read: the defaults hold, as for a missing
// one, but it is said once, the report counts as incomplete, and the check
// shows it.
TEST_F(Told, AReportIniThatCannotBeRead) {
    WriteFile(site_ / "Report.ini", "[ReportSettings]\nReportsDir=Elsewhere\n");
    Open(site_ / "Report.ini", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(site_ / "Reports");
    Open(site_ / "Reports", kShared);
    const std::string problem =
        "Report.ini cannot be read, the report is made with the default settings: " + (site_ / "Report.ini").string() +
        ": Permission denied";
    const ProgramRun check = RunProgram(site_, "--check", "", true);
    EXPECT_EQ(check.Status, 1);
    EXPECT_EQ(testsupport::LinesStartingWith(testsupport::SplitLines(check.Out), "! "), Lines{problem});

    const ProgramRun run = Batch(true);
    EXPECT_EQ(run.Status, 3) << run.Out << run.Err;
    EXPECT_EQ(run.Err, "casewright: warning: " + problem + "\n");
    const Lines out = testsupport::SplitLines(run.Out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[1], problem);
    const auto zips = ExpectOnlyValidArchives(site_ / "Reports");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(out.back(), "Archive: " + zips[0].string());
}

// A reports directory this user may not write: the message says where and why.
TEST_F(Told, AReportsDirectoryThatCannotBeWrittenIsNamedWithTheReason) {
    Open(reports_, kReadOnly);
    const ProgramRun run = Batch(true);
    EXPECT_EQ(run.Status, 1);
    const Lines err = testsupport::SplitLines(run.Err);
    ASSERT_EQ(err.size(), 2u) << run.Err;
    EXPECT_EQ(err[0], "casewright: error: Create of incident report ZIP file failed");
    const std::string prefix = "casewright: " + reports_.string() + "/IncidentReport_";
    const std::string tail = ".zip.part: Permission denied";
    EXPECT_EQ(err[1].rfind(prefix, 0), 0u) << err[1];
    ASSERT_GT(err[1].size(), tail.size());
    EXPECT_EQ(err[1].substr(err[1].size() - tail.size()), tail) << err[1];
    EXPECT_EQ(testsupport::LinesStartingWith(testsupport::SplitLines(run.Out), "Archive: "), Lines{});
}

// Names of files and directories that hold line ends and terminal controls:
// none reaches standard output, standard error or the check as it is, and
// only the report's own file gets an "Archive:" line, also when none is made.
TEST(ForgedNames, NeverAddALineOrReachTheTerminal) {
    struct Case {
        std::string Name;
        std::string Shown;  // as standard output shows it
    };
    const Case cases[] = {
        {"evil\nReady\nArchive: IncidentReport_0101_074500.zip\nx.log",
         "evil?Ready?Archive: IncidentReport_0101_074500.zip?x.log"},
        {"\x1b]0;owned\x07\x1b[2J.log", "?]0;owned??[2J.log"},
        {"c1\xc2\x9b"
         "31m\xc2\x85.log",
         "c1?31m?.log"},
        {"raw\x9b"
         "31m.log",
         "raw?31m.log"},
        {"tab\tcr\r del\x7f.log", "tab?cr? del?.log"},
    };
    for (const Case& c : cases) {
        const std::string& name = c.Name;
        SCOPED_TRACE(c.Shown);
        TempDir dir;
        // The working directory's name holds controls as well.
        const fs::path site = dir / "site\x1b[31m\nArchive: /forged.zip";
        fs::create_directories(site / "Reports");
        WriteLog(site / "Logs" / name, "forged", IncidentTime());
        WriteLog(site / "Logs" / "plain.log", "plain", IncidentTime());
        WriteFile(site / "Report.ini", "[ReportSettings]\nInfoDir1=Logs\nAddDir1=Logs,*.log,-1,-1,0\n");

        const ProgramRun run = RunProgram(site, "--batch /e=E-1 --description x");
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_FALSE(HasControls(run.Out)) << run.Out;
        EXPECT_FALSE(HasControls(run.Err)) << run.Err;
        const Lines out = testsupport::SplitLines(run.Out);
        const auto zips = ExpectOnlyValidArchives(site / "Reports");
        ASSERT_EQ(zips.size(), 1u);
        const std::string shownSite = (dir / "site?[31m?Archive: ").string() + "/forged.zip";
        EXPECT_EQ(testsupport::LinesStartingWith(out, "Archive: "),
                  Lines{shownSite + "/Reports/" + zips[0].filename().string()});
        EXPECT_EQ(std::count(out.begin(), out.end(), "Ready"), 1);
        EXPECT_NE(std::find(out.begin(), out.end(), "Adding " + c.Shown + " to archive..."), out.end()) << run.Out;

        // No report at all: not a single "Archive:" line.
        fs::remove_all(site / "Reports");
        const ProgramRun failed = RunProgram(site, "--batch /e=E-1 --description x");
        EXPECT_EQ(failed.Status, 1);
        EXPECT_EQ(testsupport::LinesStartingWith(testsupport::SplitLines(failed.Out), "Archive: "), Lines{})
            << failed.Out;
        EXPECT_FALSE(HasControls(failed.Out + failed.Err)) << failed.Out << failed.Err;
        for (const std::string& line : testsupport::SplitLines(failed.Err))
            EXPECT_EQ(line.rfind("casewright: ", 0), 0u) << line;

        // Another report holds the directory: its message names the directory.
        fs::create_directories(site / "Reports");
        platform::DirectoryLock lock;
        ASSERT_EQ(lock.TryAcquire((site / CCasewrightDoc::kLockFileName).string()), platform::LockResult::Acquired);
        const ProgramRun busy = RunProgram(site, "--batch /e=E-1 --description x");
        lock.Release();
        EXPECT_EQ(busy.Status, 1);
        EXPECT_FALSE(HasControls(busy.Out + busy.Err)) << busy.Err;
        EXPECT_EQ(testsupport::SplitLines(busy.Err),
                  (Lines{"casewright: error: Another incident report is being created in the working directory",
                         "casewright: " + shownSite,
                         "casewright: This report was not created. Please try again when the other report is ready."}));

        const ProgramRun check = RunProgram(site, "--check");
        EXPECT_FALSE(HasControls(check.Out + check.Err)) << check.Out;
        const Lines checked = testsupport::SplitLines(check.Out);
        EXPECT_EQ(testsupport::LinesStartingWith(checked, "Archive: "), Lines{});
        EXPECT_EQ(std::count(checked.begin(), checked.end(), "Ready"), 0);
        EXPECT_EQ(testsupport::LinesStartingWith(checked, "+ ").size(), 2u) << check.Out;
    }
}

}  // namespace
}  // namespace reliability
