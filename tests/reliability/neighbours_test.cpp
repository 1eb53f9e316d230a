// Neighbours and bad sectors: another user's process that takes the
// unfinished archive away in a shared reports directory, links planted in a
// log folder, and a file whose reading fails. Nothing is written where it was
// planted, nothing from outside the configured places is packed, and a file
// that cannot be read is named while the rest of the report is made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/reliability/reliability_support.h"

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

const char* const kUnreadable = "/sys/devices/software/power/autosuspend_delay_ms";

// A shell command run as the user nobody (this process's own user when it
// is not root): a neighbour in the reports directory.
void AsNeighbour(const std::string& script) {
    std::string out;
    EXPECT_EQ(testsupport::Run(testsupport::AsNobodyPrefix() + "sh -c " + Quote(script), &out), 0) << script << "\n"
                                                                                                   << out;
}

class SharedReportsDir : public ReportSite {
protected:
    void SetUp() override {
        ReportSite::SetUp();
        ASSERT_TRUE(CanRunUnprivileged()) << "needs setpriv to act as another user (package util-linux)";
        // Everyone may write into the reports directory, which has no sticky bit.
        fs::permissions(dir_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(dir_ / "Reports", fs::perms::all);
        WriteLog(dir_ / "Logs" / "a.log", "the log\r\n", IncidentTime());
        WriteFile(dir_ / "secret.cfg", "the machine's secret\r\n");
        fs::permissions(dir_ / "secret.cfg", fs::perms::owner_read | fs::perms::owner_write);
        WriteFile(dir_ / "victim.txt", "victim");
        Settings("AddDir1=Logs,*.log,-1,-1,0\nAddFile1=secret.cfg\n");
    }
    // The one unfinished archive or first volume of the running report.
    std::string Unfinished(const std::string& suffix) {
        const auto found = FilesEndingWith(dir_ / "Reports", suffix);
        EXPECT_EQ(found.size(), 1u) << suffix;
        return found.empty() ? std::string() : found[0].string();
    }
};

// The neighbour renames the unfinished archive away and plants a file of its
// own under its name (then, in some runs, swaps the two back), or removes it;
// as root, a hard link to another file is planted. The report is written
// only into its own file: it succeeds with the right archive or fails with a
// message, never naming a file that is not its own.
TEST_F(SharedReportsDir, ANeighbourCannotSwapTheArchive) {
    const struct {
        const char* label;
        bool split;
        const char* suffix;   // of the file taken
        const char* take;     // when the text files are written ($F: that file)
        const char* later;    // while the logs are packed
        const char* planted;  // where the planted file is in the end: $F and this
        bool fails;           // the report's own file is gone
    } cases[] = {
        {"renamed away, a file planted, swapped back", false, ".zip.part",
         "mv \"$F\" \"$F.stolen\" && printf planted > \"$F\"", "mv \"$F\" \"$F.planted\" && mv \"$F.stolen\" \"$F\"",
         ".planted", false},
        {"renamed away, a file planted", false, ".zip.part", "mv \"$F\" \"$F.stolen\" && printf planted > \"$F\"", "",
         "", false},
        {"removed, a file planted", false, ".zip.part", "rm \"$F\" && printf planted > \"$F\"", "", "", true},
        {"hard link to another file", false, ".zip.part", "", "", nullptr, false},
        {"split: first volume renamed away, a file planted", true, ".000", "",
         "mv \"$F\" \"$F.stolen\" && printf planted > \"$F\"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<fs::path> left;
        for (const auto& entry : fs::directory_iterator(dir_ / "Reports")) left.push_back(entry.path());
        for (const fs::path& path : left) fs::remove(path);
        front_.Clear();
        std::string taken;
        const bool hardLink = std::string(c.label) == "hard link to another file";
        front_.OnStatus("Creating IncidentInfo.txt...", [&] {
            if (std::string(c.take).empty() && !hardLink) return;
            taken = Unfinished(c.suffix);
            if (hardLink) {
                // Root may link any file; the program, as root, could write into any.
                fs::rename(taken, taken + ".stolen");
                fs::create_hard_link(dir_ / "victim.txt", taken);
            } else {
                AsNeighbour("F=" + Quote(taken) + "; " + c.take);
            }
        });
        front_.OnStatus("Adding a.log to archive...", [&] {
            if (std::string(c.later).empty()) return;
            if (taken.empty()) taken = Unfinished(c.suffix);
            AsNeighbour("F=" + Quote(taken) + "; " + c.later);
        });
        QuickDoc doc(&front_);
        RunReport(doc, c.split);

        // What the neighbour planted is as it was.
        EXPECT_TRUE(ReadFile(dir_ / "victim.txt") == "victim") << "written into the hard link's target";
        if (c.planted != nullptr) {
            ASSERT_FALSE(taken.empty());
            EXPECT_TRUE(ReadFile(taken + c.planted) == "planted") << "written into the planted file";
        }
        const auto zips = FilesEndingWith(dir_ / "Reports", ".zip");
        if (c.fails) {
            EXPECT_TRUE(doc.DidLastArchiveFail());
            const Names messages = front_.Messages();
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].rfind("Finishing incident report ZIP file failed", 0), 0u) << messages[0];
            EXPECT_TRUE(zips.empty());
            continue;
        }
        EXPECT_FALSE(doc.DidLastArchiveFail());
        EXPECT_EQ(front_.Messages(), Names{});
        ASSERT_EQ(zips.size(), 1u);
        const testsupport::ArchiveCheck check = testsupport::CheckArchive(zips[0]);
        ASSERT_TRUE(check.Ok) << fs::file_size(zips[0]) << " bytes\n" << check.Log;
        EXPECT_EQ(EntryNames(zips[0]),
                  (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log", "secret.cfg"}));
        EXPECT_NE(ArchiveEntry(zips[0], "IncidentInfo.txt").find("Error Code: E-4711"), std::string::npos);
        // The report is not readable for the neighbour.
        struct stat st {};
        ASSERT_EQ(stat(zips[0].c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0007, 0u);
    }
}

// The settings check warns of a reports directory that others may write
// without the sticky bit: a finished report could be replaced there.
TEST_F(SharedReportsDir, TheCheckWarnsOfAReportsDirOthersCanWrite) {
    const std::string warning = "! ReportsDir: Reports can be written by every user and has no sticky bit";
    const struct {
        fs::perms perms;
        bool warned;
    } cases[] = {
        {fs::perms::all, true},
        {fs::perms::all | fs::perms::sticky_bit, false},
        {fs::perms::owner_all | fs::perms::group_all, false},
        {fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, false},
    };
    for (const auto& c : cases) {
        fs::permissions(dir_ / "Reports", c.perms);
        const ProgramRun run = RunProgram(dir_.Path(), "--check /d=15.03.2004 /t=14:05:09");
        SCOPED_TRACE(run.Out);
        EXPECT_EQ(run.Out.find(warning) != std::string::npos, c.warned);
        EXPECT_EQ(run.Status, c.warned ? 1 : 0) << run.Err;
    }
}

// Links in a log folder and among the AddFiles: followed only to a file of
// their own directory, by the report and by the settings check alike.
TEST_F(ReportSite, LinksLeadOnlyToFilesOfTheirOwnDirectory) {
    WriteLog(dir_ / "Logs" / "log-7.txt", "seven\r\n", IncidentTime());
    fs::create_symlink("/etc/shadow", dir_ / "Logs" / "zz.log");
    fs::create_symlink("log-7.txt", dir_ / "Logs" / "current.log");
    fs::create_symlink("Logs/log-7.txt", dir_ / "deeper.cfg");
    Settings("AddDir1=Logs,*.log,-1,-1,0\nAddFile1=deeper.cfg\nAddFile2=Logs/zz.log\n");
    const std::string elsewhere = "a link that does not lead to a file in its own directory";

    const ProgramRun check = RunProgram(dir_.Path(), "--check /d=15.03.2004 /t=14:05:09");
    EXPECT_NE(check.Out.find("\n+ Logs/log-7.txt  inside the window, through the link Logs/current.log\n"),
              std::string::npos)
        << check.Out;
    EXPECT_NE(check.Out.find("\n- Logs/zz.log  " + elsewhere + "\n"), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("\n- deeper.cfg  " + elsewhere + "\n"), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("\n! AddFile1: deeper.cfg is " + elsewhere + "\n"), std::string::npos) << check.Out;
    EXPECT_NE(check.Out.find("\n! AddFile2: Logs/zz.log is " + elsewhere + "\n"), std::string::npos) << check.Out;

    const ProgramRun run = RunProgram(dir_.Path(), "--batch /d=15.03.2004 /t=14:05:09 /e=E-1 --description x");
    EXPECT_EQ(run.Status, 0) << run.Err;
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/log-7.txt"}));
    EXPECT_EQ(ArchiveEntry(zips[0], "Logs/log-7.txt"), "seven\r\n");
}

// The finished archive gets its name from its own open file through
// /proc/self/fd. Where /proc is not mounted (a chroot, a bare container) the
// program still names its reports: as root, and as another user.
TEST_F(ReportSite, ReportsAreNamedWhereProcIsNotMounted) {
    ASSERT_TRUE(CanRunUnprivileged()) << "needs setpriv to act as another user (package util-linux)";
    ASSERT_TRUE(testsupport::HaveCommand("unshare")) << "needs unshare (package util-linux)";
    fs::permissions(dir_.Path(), fs::perms::all);
    fs::permissions(dir_ / "Reports", fs::perms::all | fs::perms::sticky_bit);
    Settings("");
    fs::permissions(dir_ / "Report.ini", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const std::string program = Quote(testsupport::CopyForEveryone(CASEWRIGHT_EXE));
    const std::string run = program + " --batch /e=E-1 --description x";
    // A mount namespace of its own (a user namespace too when not root), in
    // which /proc is taken away.
    const std::string unshare = RunningAsRoot() ? "unshare -m --propagation private " : "unshare -Urm ";
    std::string out;
    const int status = testsupport::Run(
        "cd " + Quote(dir_.Str()) + " && " + unshare + "sh -c " +
            Quote("umount -l /proc && test ! -e /proc/self || exit 9; " + run + "; echo \"root: $?\"; " +
                  testsupport::AsNobodyPrefix() + run + "; echo \"nobody: $?\""),
        &out);
    ASSERT_EQ(status, 0) << out;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtime reads its options and, at the end, the threads
    // for its leak check from /proc: without it, it ends the program with
    // status 1 after the report was made. The archives still show the naming.
    EXPECT_NE(out.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << out;
#else
    EXPECT_NE(out.find("root: 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("nobody: 0\n"), std::string::npos) << out;
#endif
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    EXPECT_EQ(zips.size(), 2u) << out;
    EXPECT_TRUE(FilesEndingWith(dir_ / "Reports", ".part").empty());
}

// A file whose every read fails with EIO, before two ordinary AddFiles: the
// report names it with the system's reason and holds the two others.
TEST_F(ReportSite, AFileThatCannotBeReadIsNamedAndTheRestIsPacked) {
    WriteFile(dir_ / "a.txt", "a\r\n");
    WriteFile(dir_ / "b.txt", "b\r\n");
    Settings(std::string("AddFile1=") + kUnreadable + "\nAddFile2=a.txt\nAddFile3=b.txt\n");
    const ProgramRun run = RunProgram(dir_.Path(), "--batch /e=E-1 --description x");
    EXPECT_NE(run.Status, 0);
    EXPECT_NE(run.Status, 2);
    EXPECT_NE(run.Err.find(std::string(kUnreadable) + ": Input/output error"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("Adding files to incident report ZIP file failed"), std::string::npos) << run.Err;
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "a.txt", "b.txt"}));
}

}  // namespace
}  // namespace reliability
