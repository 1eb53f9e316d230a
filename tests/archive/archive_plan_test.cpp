// The archive plan: what a report takes from the AddDirs and AddFiles values,
// and the incident's instant the time windows are measured from.
#include "archive/archive_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/time.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Each kind of value once: the files of a directory before and inside the
// window, a value of wrong syntax, and a named file that exists and one that
// does not.
TEST(ArchivePlan, EveryValueGetsItsSectionAndEveryFileItsReason) {
    testsupport::TempDir dir;
    IncidentData incident;
    incident.Date = testsupport::LocalCalendarTime(2026, 1, 1);
    incident.Time = testsupport::LocalCalendarTime(2000, 1, 1, 7, 45, 0);
    const std::int64_t at = archive::MakeIncidentTime(incident);
    const fs::path logs = dir / "Logs";
    testsupport::WriteFile(logs / "old.log", "old");
    testsupport::SetLastWriteTime(logs / "old.log", at - 3600);
    testsupport::WriteFile(logs / "in.log", "in");
    testsupport::SetLastWriteTime(logs / "in.log", at - 600);
    testsupport::WriteFile(logs / "other.txt", "not matched");
    testsupport::WriteFile(dir / "machine.cfg", "cfg");

    ReportSettings settings;
    settings.AddDirs = {logs.string() + ", *.log, 30, 5, 7", "Logs, *.log"};
    settings.AddFiles = {(dir / "machine.cfg").string(), (dir / "missing.cfg").string()};
    const archive::ArchivePlan plan = archive::MakeArchivePlan(settings, incident);
    EXPECT_EQ(plan.IncidentTime, at);
    ASSERT_EQ(plan.Sections.size(), 4u);

    const archive::PlanSection& window = plan.Sections[0];
    EXPECT_TRUE(window.IsAddDir);
    EXPECT_FALSE(window.Refused);
    EXPECT_EQ(window.Number, 1u);
    EXPECT_EQ(window.WindowStart, at - 30 * 60);
    EXPECT_EQ(window.WindowEnd, at + 5 * 60);
    std::map<std::string, archive::PlanReason> reasons;
    for (const archive::PlannedFile& file : window.Files) {
        reasons[file.Name] = file.Reason;
        EXPECT_EQ(file.SourcePath, archive::JoinPath(logs.string(), file.Name));
        EXPECT_EQ(file.StartOffset, 7) << file.Name;
    }
    EXPECT_EQ(reasons, (std::map<std::string, archive::PlanReason>{{"in.log", archive::PlanReason::InsideWindow},
                                                                   {"old.log", archive::PlanReason::BeforeWindow}}));

    const archive::PlanSection& refused = plan.Sections[1];
    EXPECT_TRUE(refused.Refused);
    EXPECT_EQ(refused.Number, 2u);
    EXPECT_EQ(refused.Text, "Logs,*.log");
    EXPECT_TRUE(refused.Files.empty());

    for (std::size_t i = 2; i < 4; ++i) {
        EXPECT_FALSE(plan.Sections[i].IsAddDir);
        EXPECT_EQ(plan.Sections[i].Number, i - 1);
        ASSERT_EQ(plan.Sections[i].Files.size(), 1u);
    }
    EXPECT_EQ(plan.Sections[2].Files[0].Reason, archive::PlanReason::NamedFile);
    EXPECT_EQ(plan.Sections[2].Files[0].Name, "machine.cfg");
    EXPECT_TRUE(plan.Sections[2].Files[0].Packed());
    EXPECT_EQ(plan.Sections[3].Files[0].Reason, archive::PlanReason::Missing);
    EXPECT_FALSE(plan.Sections[3].Files[0].Packed());
}

#ifndef _WIN32
// The incident's local date and time as the one instant the windows are
// measured from, in the zones of the system's zone files (the Windows C
// runtime knows none: the program's own runs cover that build). The C
// library's mktime reads some repeated times as their second occurrence.
TEST(IncidentTime, ARepeatedTimeIsItsFirstOccurrenceAndASkippedOneHasTheOffsetBefore) {
    const struct {
        const char* Zone;
        int Year, Month, Day, Hour, Minute;
        std::int64_t Utc;
    } cases[] = {
        {"Europe/Berlin", 2026, 10, 25, 2, 30, 1792888200},       // CEST 00:30Z, not CET 01:30Z
        {"Europe/Berlin", 2026, 3, 29, 2, 30, 1774747800},        // skipped: 01:30Z
        {"Europe/Berlin", 2026, 7, 15, 12, 0, 1784109600},        // summer time: 10:00Z
        {"Australia/Lord_Howe", 2026, 4, 5, 1, 45, 1775313900},   // +11 14:45Z, not +10:30 15:15Z
        {"Australia/Lord_Howe", 2026, 10, 4, 2, 15, 1791042300},  // skipped half hour: +10:30
        {"America/Sao_Paulo", 2019, 2, 16, 23, 30, 1550367000},   // repeated before midnight: -2
        {"America/New_York", 2026, 11, 1, 1, 30, 1793511000},     // EDT 05:30Z
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Zone);
        testsupport::ScopedEnv zone("TZ", c.Zone);
        platform::RefreshTimeZone();
        IncidentData incident;
        incident.Date = testsupport::LocalCalendarTime(c.Year, c.Month, c.Day);
        incident.Time = testsupport::LocalCalendarTime(2000, 1, 1, c.Hour, c.Minute, 0);
        EXPECT_EQ(archive::MakeIncidentTime(incident), c.Utc) << c.Day << "." << c.Month << "." << c.Year;
    }
    platform::RefreshTimeZone();
}
#endif

}  // namespace
