// Hostile names, planted links and leftovers of other runs: no file from
// outside the configured places, no link followed, no endless listing, no
// earlier report's text packed as this one's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/reliability/reliability_support.h"
#include "platform/time.h"
#include "portable/time_format.h"

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

class HostileInput : public ReportSite {
protected:
    fs::path Report() { return ReportWithoutMessages(); }
};

// Every "\" in a path is a separator on Linux: a directory named "\" would
// be the directory that holds it again, and the listing would never end.
TEST_F(HostileInput, ADirectoryNamedBackslashIsNotEnteredAgain) {
    WriteLog(dir_ / "Info" / "a.log", "a", IncidentTime());
    WriteLog(dir_ / "Info" / "sub" / "b.log", "b", IncidentTime());
    fs::create_directories(dir_ / "Info" / "\\");
    fs::create_directories(dir_ / "Info" / "sub" / "\\");
    WriteFile(dir_ / "Info" / "\\" / "inside.log", "x");
    Settings("InfoDir1=Info\nAddDir1=Info,*,-1,-1,0\n");
    const fs::path zip = Report();
    const std::string dirInfo = ArchiveEntry(zip, "DirInfo.txt");
    std::size_t lines = 0;
    for (char c : dirInfo) lines += c == '\n';
    EXPECT_EQ(lines, 2u) << dirInfo;
    EXPECT_NE(dirInfo.find("Info/a.log"), std::string::npos) << dirInfo;
    EXPECT_NE(dirInfo.find("Info/sub/b.log"), std::string::npos) << dirInfo;
    EXPECT_EQ(EntryNames(zip), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Info/a.log", "Info/sub/"}));
}

// Links planted under the names the program is about to create: the next
// seconds' unfinished archives and the text files. None is followed.
TEST_F(HostileInput, PlantedLinksAreNeverFollowed) {
    WriteFile(dir_ / "target-archive", "keep me");
    WriteFile(dir_ / "target-text", "keep me too");
    const platform::CalendarTime now = platform::Now();
    std::vector<fs::path> planted;
    for (int i = 0; i < 3; ++i) {
        std::tm local{};
        ASSERT_TRUE(platform::LocalTime(now + i, local));
        const std::string name = platform::FormatTime("IncidentReport_%d%m_%H%M%S.zip", local);
        planted.push_back(dir_ / "Reports" / (name + ".part"));
        fs::create_symlink(dir_ / "target-archive", planted.back());
    }
    fs::create_symlink(dir_ / "target-text", dir_ / "IncidentInfo.txt");
    fs::create_symlink(dir_ / "made-through-link", dir_ / "SysInfo.txt");
    Settings("");
    const fs::path zip = Report();
    EXPECT_FALSE(fs::is_symlink(zip));
    EXPECT_EQ(ReadFile(dir_ / "target-archive"), "keep me");
    EXPECT_EQ(ReadFile(dir_ / "target-text"), "keep me too");
    EXPECT_FALSE(fs::exists(dir_ / "made-through-link"));
    for (const fs::path& link : planted) EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_NE(ArchiveEntry(zip, "IncidentInfo.txt").find("Error Code: E-4711"), std::string::npos);
    EXPECT_EQ(EntryNames(zip), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}));
}

// The archive and the text files are for the machine's user and group only,
// whatever the umask lets through.
TEST_F(HostileInput, ReportFilesAreReadableByOwnerAndGroupOnly) {
    Settings("");
    std::vector<unsigned> modes;
    front_.OnStatus("Adding info text files to archive...", [&] {
        for (const char* name : kTextFiles) {
            struct stat st {};
            modes.push_back(stat(name, &st) == 0 ? st.st_mode & 0777 : 0);
        }
    });
    const mode_t saved = umask(0);
    const fs::path zip = Report();
    umask(saved);
    EXPECT_EQ(modes, (std::vector<unsigned>{0640, 0640, 0640}));
    struct stat st {};
    ASSERT_EQ(stat(zip.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Pseudo-files report size 0 and hand out data: /proc/kmsg as root would
// never end (and would drain the kernel log). Each gives an empty entry.
TEST_F(HostileInput, PseudoFilesOfSizeZeroGiveEmptyEntries) {
    Settings("AddDir1=/proc,kmsg,-1,-1,0\nAddDir2=/proc,version,-1,-1,0\n");
    const fs::path zip = Report();
    const Names names = EntryNames(zip);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "proc/version");
    for (const std::string& name : names) {
        if (name.rfind("proc/", 0) == 0) {
            EXPECT_EQ(ArchiveEntry(zip, name), "") << name;
        }
    }
}

// A file that exists but cannot be stored: the operator is told once, after
// the adding, and a batch run ends with status 3: the report was made, it
// is named, but it is not complete.
TEST_F(HostileInput, FilesThatCannotBeStoredAreToldAndTheReportIsIncomplete) {
    WriteFile(dir_ / "a.txt", "a");
    Settings("AddFile1=.\nAddFile2=a.txt\nAddFile3=..\n");
    const ProgramRun run = RunProgram(dir_.Path(), "--batch /e=E-1 --description x");
    EXPECT_EQ(run.Status, 3);
    EXPECT_EQ(run.Err, "casewright: warning: 2 files could not be added to the incident report ZIP file\n");
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_NE(run.Out.find("\nReady\nArchive: " + zips[0].string() + "\n"), std::string::npos) << run.Out;
    EXPECT_EQ(EntryNames(zips[0]), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "a.txt"}));
}

// A killed run left its text files; this run may not replace them (the
// working directory is read-only for it). They are not packed as this
// report's, and they are not deleted.
TEST(LeftOverTextFiles, AreNeverPackedAsTheNewReports) {
    ASSERT_TRUE(CanRunUnprivileged()) << "needs setpriv to drop root (package util-linux)";
    TempDir dir;
    const fs::path site = dir / "site";
    const fs::path reports = dir / "Reports";
    fs::create_directories(site);
    fs::create_directories(reports);
    WriteFile(site / "IncidentInfo.txt", "Error Code: OLD-1\r\n");
    WriteFile(site / "DirInfo.txt", "OLD-1 listing\r\n");
    WriteFile(site / "SysInfo.txt", "OLD-1 system\r\n");
    WriteFile(site / "Report.ini", "[ReportSettings]\nReportsDir=" + reports.string() + "\nAddFile1=Report.ini\n");
    fs::permissions(reports, fs::perms::all, fs::perm_options::replace);
    fs::permissions(site,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                        fs::perms::others_exec,
                    fs::perm_options::replace);
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::replace);
    const ProgramRun run = RunProgram(site, "--batch /e=NEW-2 --description x", "", true);
    EXPECT_NE(run.Out.find("\nReady\n"), std::string::npos) << run.Out << run.Err;
    const auto zips = ExpectOnlyValidArchives(reports);
    ASSERT_EQ(zips.size(), 1u) << run.Out << run.Err;
    EXPECT_EQ(EntryNames(zips[0]), Names{"Report.ini"});
    for (const std::string& name : EntryNames(zips[0]))
        EXPECT_EQ(ArchiveEntry(zips[0], name).find("OLD-1"), std::string::npos) << name;
    EXPECT_EQ(ReadFile(site / "IncidentInfo.txt"), "Error Code: OLD-1\r\n");
    EXPECT_EQ(ReadFile(site / "SysInfo.txt"), "OLD-1 system\r\n");
}

}  // namespace
}  // namespace reliability
