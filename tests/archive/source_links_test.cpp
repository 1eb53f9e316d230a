// Symbolic links among the files to pack: a link is followed only to a
// regular file directly inside its own directory (both resolved as realpath
// resolves them) and packed as that file, judged by that file's times; any
// other link is left out. Wine cannot make reparse points, so the Windows
// build's rule is not tested here.
#include "archive/archive_plan.h"
#include "archive/build_archive.h"
#include "platform/time.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>

#include "tests/support/test_support.h"

namespace {

using testsupport::ArchiveEntry;
using testsupport::ArchiveNames;
using testsupport::CheckArchive;
using testsupport::SetLastWriteTime;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class FrontEnd : public IReportFrontEnd {
public:
    void ShowStatus(const std::string& text) override { Calls.push_back(text); }
    void ShowMessage(const std::string& text, MessageIcon) override { Calls.push_back("message: " + text); }
    const IncidentData* GetIncidentData() override { return &Incident; }
    std::vector<std::string> Calls;
    IncidentData Incident;
};

// The link's own last-write time, not its target's.
void SetLinkTime(const fs::path& link, platform::CalendarTime t) {
    const timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << link;
}

class SourceLinks : public ::testing::Test {
protected:
    SourceLinks() : work_(dir / "work"), cwd_((fs::create_directories(work_ / "Reports"), work_)) {}

    void SetUp() override {
        incident_ = testsupport::LocalCalendarTime(2004, 3, 15, 14, 5, 9);
        front_.Incident.Date = incident_;
        front_.Incident.Time = incident_;
        for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) WriteFile(work_ / name, name);
        const fs::path logs = work_ / "Logs";
        Log(logs / "log-7.txt", "seven", incident_);
        Log(logs / "log-8.txt", "eight", incident_);
        Log(logs / "log-old.txt", "old", incident_ - 86400);
        Log(logs / "sub" / "inner.txt", "inner", incident_);
        Log(work_ / "secret.txt", "secret", incident_);
        fs::create_symlink("log-7.txt", logs / "current.log");
        fs::create_symlink(fs::absolute(logs / "log-8.txt"), logs / "abs.log");
        fs::create_symlink("current.log", logs / "chain.log");
        fs::create_symlink("/etc/shadow", logs / "shadow.log");
        fs::create_symlink("../secret.txt", logs / "up.log");
        fs::create_symlink("sub/inner.txt", logs / "inner.log");
        fs::create_symlink("sub", logs / "dir.log");
        fs::create_symlink("missing.txt", logs / "dangling.log");
        // Judged by the file packed: a link of its own time outside the window.
        fs::create_symlink("log-7.txt", logs / "late.lnk");
        SetLinkTime(logs / "late.lnk", incident_ - 2 * 86400);
        fs::create_symlink("log-old.txt", logs / "early.lnk");
        SetLinkTime(logs / "early.lnk", incident_);
        // The log folder reached through a link of its own.
        fs::create_directory_symlink("Logs", work_ / "LogLink");
        fs::create_symlink("Logs/log-8.txt", work_ / "deeper.lnk");
    }
    void Log(const fs::path& path, const std::string& text, platform::CalendarTime t) {
        WriteFile(path, text);
        SetLastWriteTime(path, t);
    }
    ReportSettings Settings() const {
        ReportSettings s;
        s.ReportsDir = "Reports";
        s.AddDirs = {"Logs,*.log,-1,-1,0", "Logs,*.lnk,30,5,0", "LogLink,current.log,-1,-1,0"};
        s.AddFiles = {"Logs/shadow.log", "Logs/current.log", "deeper.lnk", "Logs/dangling.log"};
        return s;
    }

    TempDir dir;
    fs::path work_;
    testsupport::ScopedCwd cwd_;
    platform::CalendarTime incident_ = 0;
    FrontEnd front_;
};

TEST_F(SourceLinks, AreFollowedOnlyToAFileOfTheirOwnDirectory) {
    EXPECT_FALSE(archive::BuildArchive(Settings(), &front_.Incident, false, "r.zip", &front_));
    const fs::path zip = work_ / "Reports" / "r.zip";
    const auto check = CheckArchive(zip);
    ASSERT_TRUE(check.Ok) << check.Log;
    const Names names = ArchiveNames(zip);
    EXPECT_EQ(names, (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/log-8.txt", "Logs/log-7.txt",
                            "Logs/log-7.txt", "Logs/log-7.txt", "LogLink/log-7.txt", "Logs/log-7.txt"}));
    for (const std::string& name : names) {
        const std::string content = ArchiveEntry(zip, name);
        EXPECT_EQ(content.find("secret"), std::string::npos) << name;
        EXPECT_EQ(content.find("inner"), std::string::npos) << name;
        EXPECT_EQ(content.find("root:"), std::string::npos) << name;
    }
    EXPECT_EQ(ArchiveEntry(zip, "Logs/log-8.txt"), "eight");
    EXPECT_EQ(ArchiveEntry(zip, "LogLink/log-7.txt"), "seven");
    // The status texts name the file packed.
    EXPECT_NE(std::find(front_.Calls.begin(), front_.Calls.end(), "Adding log-8.txt to archive..."),
              front_.Calls.end());
    for (const std::string& call : front_.Calls) EXPECT_EQ(call.find("message: "), std::string::npos) << call;
}

// The plan, which the settings check prints, gives each link its reason.
TEST_F(SourceLinks, ThePlanGivesEachLinkItsReason) {
    const archive::ArchivePlan plan = archive::MakeArchivePlan(Settings(), front_.Incident);
    std::vector<std::string> lines;
    for (const archive::PlanSection& section : plan.Sections)
        for (const archive::PlannedFile& file : section.Files)
            lines.push_back(file.SourcePath + " " + archive::ReasonText(file.Reason) +
                            (file.LinkPath.empty() ? "" : " via " + file.LinkPath));
    const std::string elsewhere = archive::ReasonText(archive::PlanReason::LinkElsewhere);
    EXPECT_EQ(lines, (Names{
                         "Logs/log-8.txt inside the window via Logs/abs.log",
                         "Logs/log-7.txt inside the window via Logs/chain.log",
                         "Logs/log-7.txt inside the window via Logs/current.log",
                         "Logs/dangling.log " + elsewhere,
                         "Logs/dir.log " + elsewhere,
                         "Logs/inner.log " + elsewhere,
                         "Logs/shadow.log " + elsewhere,
                         "Logs/up.log " + elsewhere,
                         "Logs/log-old.txt before the window via Logs/early.lnk",
                         "Logs/log-7.txt inside the window via Logs/late.lnk",
                         "LogLink/log-7.txt inside the window via LogLink/current.log",
                         "Logs/shadow.log " + elsewhere,
                         "Logs/log-7.txt named by the setting via Logs/current.log",
                         "deeper.lnk " + elsewhere,
                         "Logs/dangling.log " + elsewhere,
                     }));
}

// A file that becomes a link after the plan was made is not followed out of
// its directory either: the writer applies the rule when it opens the file.
TEST_F(SourceLinks, AFileReplacedByALinkIsNotFollowedOut) {
    ReportSettings settings;
    settings.ReportsDir = "Reports";
    settings.AddFiles = {"Logs/log-8.txt"};
    struct Swapping : FrontEnd {
        fs::path Logs;
        void ShowStatus(const std::string& text) override {
            FrontEnd::ShowStatus(text);
            if (text == "Adding log-8.txt to archive...") {
                fs::remove(Logs / "log-8.txt");
                fs::create_symlink("/etc/shadow", Logs / "log-8.txt");
            }
        }
    } swapping;
    swapping.Incident = front_.Incident;
    swapping.Logs = work_ / "Logs";
    archive::BuildArchive(settings, &swapping.Incident, false, "r.zip", &swapping);
    const fs::path zip = work_ / "Reports" / "r.zip";
    ASSERT_TRUE(CheckArchive(zip).Ok);
    EXPECT_EQ(ArchiveNames(zip), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}));
}

}  // namespace
#endif
