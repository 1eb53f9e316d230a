#include "archive/archive_plan.h"
#include "archive/build_archive.h"
#include "archive/zip_writer.h"
#include "platform/time.h"
#include "platform/dir_search.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <ctime>
#include <random>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/archive/archive_test_support.h"
#include "tests/archive/zip_inspect.h"
#include "tests/support/test_support.h"

namespace {

using archivetest::ShellQuote;
using archivetest::Stored;
using testsupport::ArchiveEntry;
using testsupport::ArchiveNames;
using testsupport::CheckArchive;
using testsupport::SetLastWriteTime;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const char* const kName = "IncidentReport_1503_140509.zip";
const char* const kInfo = "status: Adding info text files to archive...";

class FakeFrontEnd : public IReportFrontEnd {
public:
    void ShowStatus(const std::string& text) override { Calls.push_back("status: " + text); }
    void ShowMessage(const std::string& text, MessageIcon icon) override {
        Calls.push_back((icon == MessageIcon::Error         ? "error: "
                         : icon == MessageIcon::Exclamation ? "warning: "
                                                            : "message: ") +
                        text);
    }
    const IncidentData* GetIncidentData() override { return &Incident; }
    std::vector<std::string> Calls;
    IncidentData Incident;
};

std::string RandomBytes(std::size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

class BuildArchiveTest : public ::testing::Test {
protected:
    BuildArchiveTest() : work_(dir / "work"), cwd_((fs::create_directories(work_), work_)) {
        WriteFile(work_ / "IncidentInfo.txt", "incident\r\n");
        WriteFile(work_ / "DirInfo.txt", "dirs\r\n");
        WriteFile(work_ / "SysInfo.txt", "system\r\n");
        fs::create_directories(work_ / "Reports");
        settings.ReportsDir = "Reports";
        // The incident happened two days ago at noon: the date from one
        // calendar time, the time of day from another.
        std::tm day{};
        platform::LocalTime(platform::Now() - 2 * 86400, day);
        Incident = testsupport::LocalCalendarTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 12, 0, 0);
        front.Incident.Date =
            testsupport::LocalCalendarTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 7, 30, 11);
        front.Incident.Time = testsupport::LocalCalendarTime(2001, 2, 3, 12, 0, 0);
    }

    bool Build(bool split = false) { return archive::BuildArchive(settings, &front.Incident, split, kName, &front); }
    fs::path Archive() const { return work_ / "Reports" / kName; }
    // A log file in folder of the working directory, last written at the
    // incident time plus offset seconds.
    void Log(const std::string& folder, const std::string& name, std::int64_t offset, const std::string& text = "log") {
        WriteFile(work_ / folder / name, text);
        SetLastWriteTime(work_ / folder / name, Incident + offset);
    }
    bool HaveCreationTimes() {
        WriteFile(work_ / "probe", "");
        platform::DirectorySearch search((work_ / "probe").string());
        platform::DirEntry e;
        const bool have = search.Next(e) && e.CreationTime != -1;
        fs::remove(work_ / "probe");
        return have;
    }
    Names ArchiveNamesChecked(const fs::path& zip) {
        const auto check = CheckArchive(zip);
        EXPECT_TRUE(check.Ok) << check.Log;
        return ArchiveNames(zip);
    }

    TempDir dir{TempDir::Needs::CreationTimes};
    fs::path work_;
    testsupport::ScopedCwd cwd_;
    ReportSettings settings;
    FakeFrontEnd front;
    platform::CalendarTime Incident = 0;
};

#ifdef _WIN32
// Code page 932: the status text of an AddFile names the part after the last
// separator, and the trail byte 0x5C of the katakana SO (0x83 0x5C) is none.
// Runs in archive_tests_cp932 (wine in a Japanese locale).
class DoubleByteCodePageBuild : public BuildArchiveTest {};

TEST_F(DoubleByteCodePageBuild, AddFileStatusNamesTheWholeName) {
    if (std::getenv("CASEWRIGHT_TEST_CODE_PAGE") == nullptr)
        return testsupport::NotApplicable(testsupport::Reason::OwnCodePageEntry, "archive_tests_cp932");
    ASSERT_EQ(GetACP(), 932u) << "wine did not start in the Japanese locale";
    WriteFile(work_ / L"Logs" / L"\u30BD.log", "so");
    settings.AddFiles = {"Logs\\\x83\x5C.log"};
    EXPECT_FALSE(Build());
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding \x83\x5C.log to archive..."}));
    EXPECT_EQ(ArchiveEntry(Archive(), "Logs/\x83\x5C.log").empty(), false);
}

// Code page 1252 with OEM code page 437 (wine in an English locale): names
// that the ANSI code page cannot spell are found, shown with '?' and packed
// under their own names; a name the OEM code page cannot spell is stored as
// UTF-8 with general-purpose bit 11. Runs in archive_tests_cp1252.
class WideNameBuild : public BuildArchiveTest {};

TEST_F(WideNameBuild, NamesTheCodePagesCannotSpellArePackedUnderTheirOwnNames) {
    const char* codePage = std::getenv("CASEWRIGHT_TEST_CODE_PAGE");
    if (codePage == nullptr || std::string(codePage) != "1252")
        return testsupport::NotApplicable(testsupport::Reason::OwnCodePageEntry, "archive_tests_cp1252");
    ASSERT_EQ(GetACP(), 1252u) << "wine did not start in the English locale";
    ASSERT_EQ(GetOEMCP(), 437u);
    const struct {
        const wchar_t* File;
        const char* Shown;   // ANSI, '?' for what it cannot spell
        const char* Stored;  // UTF-8, as Python reads it
        bool Utf8;           // bit 11: the OEM code page cannot spell it
    } cases[] = {
        {L"\u65E5\u672C\u8A9E.log", "???.log", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.log", true},
        {L"\u03A9mega.log", "?mega.log", "\xCE\xA9mega.log", false},  // 0xEA in code page 437
        {L"plain.log", "plain.log", "plain.log", false},
        {L"\u20ACuro.log", "\x80uro.log", "\xE2\x82\xACuro.log", true},
    };
    for (const auto& c : cases) {
        WriteFile(work_ / L"Logs" / c.File, std::string("log of ") + c.Shown);
        SetLastWriteTime(work_ / L"Logs" / c.File, Incident);
    }
    // An AddFiles value with a character of the ANSI code page that the OEM
    // code page lacks.
    WriteFile(work_ / L"Extra" / L"\u20AC.txt", "euro");
    settings.AddDirs = {"Logs,*.log,30,5,0"};
    settings.AddFiles = {"Extra\\\x80.txt"};

    EXPECT_FALSE(Build());
    Names statuses = {kInfo};
    Names names = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"};
    for (const auto& c : cases) {
        statuses.push_back(std::string("status: Adding ") + c.Shown + " to archive...");
        names.push_back(std::string("Logs/") + c.Stored);
    }
    statuses.push_back("status: Adding \x80.txt to archive...");
    names.push_back("Extra/\xE2\x82\xAC.txt");
    EXPECT_EQ(front.Calls, statuses);
    EXPECT_EQ(ArchiveNamesChecked(Archive()), names);
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveEntry(Archive(), std::string("Logs/") + c.Stored), std::string("log of ") + c.Shown);

    const auto a = ziptest::Inspect({Archive().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), names.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& e = a.Entries[3 + i];
        EXPECT_EQ((e.Flags & 0x0800) != 0, cases[i].Utf8) << cases[i].Shown;
        EXPECT_EQ(e.Local.Flags, e.Flags) << cases[i].Shown;
        EXPECT_EQ(e.Local.Name, e.Name) << cases[i].Shown;
    }
    EXPECT_EQ(a.Entries.back().Name, "Extra/\xE2\x82\xAC.txt");
    EXPECT_NE(a.Entries.back().Flags & 0x0800, 0);
}
#endif

TEST_F(BuildArchiveTest, PacksTextFilesWindowFilesAndAddFilesInOrder) {
    Log("Logs", "a.log", -600);
    Log("Logs", "b.log", -3600);  // before the window
    Log("Logs", "c.log", 120);
    Log("Logs", "d.txt", 0);  // other pattern
    WriteFile(work_ / "extra/config.ini", "[x]\r\n");
    settings.AddDirs = {"Logs, *.log, 30, 5, 0"};
    settings.AddFiles = {"extra/config.ini", "extra/missing.ini"};

    EXPECT_FALSE(Build());
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding a.log to archive...", "status: Adding c.log to archive...",
                                  "status: Adding config.ini to archive..."}));
    EXPECT_EQ(ArchiveNamesChecked(Archive()), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log",
                                                     "Logs/c.log", "extra/config.ini"}));
    EXPECT_EQ(ArchiveEntry(Archive(), "IncidentInfo.txt"), "incident\r\n");
}

TEST_F(BuildArchiveTest, TimeWindowBoundariesAndTheTrailingFile) {
    ASSERT_TRUE(HaveCreationTimes()) << "the file system records no creation times";
    // Every file here was created now, long after the incident's window.
    const struct {
        const char* label;
        const char* window;                                       // before,after
        std::vector<std::pair<const char*, std::int64_t>> files;  // name, last write relative to the incident
        Names added;
    } cases[] = {
        {"boundaries",
         "30,5",
         {{"a.log", -1800}, {"b.log", -1799}, {"c.log", 299}, {"d.log", 300}, {"e.log", 3600}},
         {"b.log", "c.log", "e.log"}},
        {"later file before any selected one", "30,5", {{"a.log", 3600}, {"b.log", 0}}, {"b.log"}},
        {"trailing file after the selected one",
         "30,5",
         {{"a.log", 3600}, {"b.log", 0}, {"c.log", 7200}},
         {"b.log", "c.log"}},
        {"no later file at all", "30,5", {{"a.log", -60}, {"b.log", -30}}, {"a.log", "b.log"}},
        {"selected file after the trailing one",
         "30,5",
         {{"a.log", 0}, {"b.log", 3600}, {"c.log", 60}},
         {"a.log", "c.log", "b.log"}},
        {"nothing selected", "30,5", {{"a.log", -7200}, {"b.log", 7200}}, {}},
        {"no lower bound", "-1,5", {{"a.log", -864000}, {"b.log", 600}}, {"a.log", "b.log"}},
        {"no upper bound", "30,-1", {{"a.log", -3600}, {"b.log", 86400}, {"c.log", 0}}, {"b.log", "c.log"}},
        {"no bounds", "-1,-1", {{"a.log", -864000}, {"b.log", 864000}}, {"a.log", "b.log"}},
        {"empty window", "0,0", {{"a.log", 0}, {"b.log", 1}}, {}},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string folder = "Logs" + std::to_string(i++);
        for (const auto& f : c.files) Log(folder, f.first, f.second);
        settings.AddDirs.push_back(folder + ",*.log," + c.window + ",0");
    }
    EXPECT_FALSE(Build());
    Names expected = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"};
    Names statuses = {kInfo};
    i = 0;
    for (const auto& c : cases) {
        const std::string folder = "Logs" + std::to_string(i++);
        for (const auto& name : c.added) {
            expected.push_back(folder + "/" + name);
            statuses.push_back("status: Adding " + name + " to archive...");
        }
    }
    EXPECT_EQ(ArchiveNamesChecked(Archive()), expected);
    EXPECT_EQ(front.Calls, statuses);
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

TEST_F(BuildArchiveTest, LogStillBeingWrittenIsSelectedByItsCreationTime) {
    // An incident tomorrow: the files were created before the window ends,
    // one of them is last written well after it.
    front.Incident.Date = front.Incident.Time = Incident = std::time(nullptr) + 86400;
    Log("Logs", "growing.log", 7200);
    Log("Logs", "old.log", -7200);
    {
        platform::DirectorySearch search((work_ / "Logs" / "growing.log").string());
        platform::DirEntry entry;
        ASSERT_TRUE(search.Next(entry));
        // Wine reports the change time as the creation time (on some host
        // file systems the last-write time), so under wine this rule may not
        // run on a real creation time: the Linux run on a file system with
        // birth times (ext4, btrfs, xfs, tmpfs: statx) is what covers it.
#ifdef _WIN32
        if (entry.CreationTime >= Incident)
            return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly,
                                              "wine reports the last-write time as the creation time here");
#else
        ASSERT_LT(entry.CreationTime, Incident) << "the file system reports no creation time";
#endif
    }
    settings.AddDirs = {"Logs,*.log,30,5,0"};
    EXPECT_FALSE(Build());
    EXPECT_EQ(ArchiveNamesChecked(Archive()),
              (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/growing.log"}));
}

TEST_F(BuildArchiveTest, SubdirectoriesAreStoredEntriesAndDotEntriesAreSkipped) {
    Log("Logs", "a.log", 0);
    fs::create_directories(work_ / "Logs/sub");
    WriteFile(work_ / "Logs/sub/inner.log", "not searched");
    settings.AddDirs = {"Logs,*,-1,-1,0"};
    EXPECT_FALSE(Build());
    EXPECT_EQ(ArchiveNamesChecked(Archive()),
              (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log", "Logs/sub/"}));
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding a.log to archive...", "status: Adding sub to archive..."}));
}

// The files of an AddDirs value are the files of that one directory: a name
// planted there that would climb out of it is neither packed nor timed. On
// Windows such names of full-width dots and slashes are no separators: they
// are packed as the files they are, under their own names inside the folder,
// and shown with '?' for what the ANSI code page lacks.
TEST_F(BuildArchiveTest, PlantedNamesNeverReachOutsideTheirDirectory) {
    Log("Logs", "a.log", 0);
    WriteFile(work_ / "secret.txt", "SECRET");
    Log("Logs/Deep", "b.log", 0);
#ifdef _WIN32
    const std::wstring logs = (work_ / "Logs").wstring() + L"\\";
    for (const wchar_t* name :
         {L"\uFF0E\uFF0E\uFF3Csecret.txt", L"Deep\u2215..\u2215..\u2215secret.txt", L"\uFF0E\uFF0E", L"\uFF0E"}) {
        const HANDLE file = CreateFileW((logs + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
#else
    WriteFile(work_ / "Logs" / "..\\secret.txt", "");
    WriteFile(work_ / "Logs" / "Deep\\..\\..\\secret.txt", "");
    fs::create_directories(work_ / "Logs" / "\\");
#endif
    settings.AddDirs = {"Logs,*,-1,-1,0"};
    EXPECT_FALSE(Build());
#ifdef _WIN32
    const Names names = ArchiveNamesChecked(Archive());
    EXPECT_EQ(names.size(), 9u);
    for (const std::string& name : names) {
        EXPECT_TRUE(name.find('/') == std::string::npos || name.rfind("Logs/", 0) == 0) << name;
        EXPECT_EQ(ArchiveEntry(Archive(), name).find("SECRET"), std::string::npos) << name;
    }
    if (GetACP() == 1252) {  // the names as the tests' usual locale spells them
        EXPECT_EQ(names, (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/\uFF0E", "Logs/\uFF0E\uFF0E",
                                "Logs/\uFF0E\uFF0E\uFF3Csecret.txt", "Logs/a.log", "Logs/Deep/",
                                "Logs/Deep\u2215..\u2215..\u2215secret.txt"}));
        EXPECT_EQ(front.Calls,
                  (Names{kInfo, "status: Adding ? to archive...", "status: Adding ?? to archive...",
                         "status: Adding ???secret.txt to archive...", "status: Adding a.log to archive...",
                         "status: Adding Deep to archive...", "status: Adding Deep?..?..?secret.txt to archive..."}));
    }
    return;
#endif
    EXPECT_EQ(ArchiveNamesChecked(Archive()),
              (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log", "Logs/Deep/"}));
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding a.log to archive...", "status: Adding Deep to archive..."}));
}

// Sources that exist but cannot be stored are counted; the operator is told
// once, after the adding, and the stage counts as failed.
TEST_F(BuildArchiveTest, FilesThatCouldNotBeStoredAreToldOnce) {
    WriteFile(work_ / "extra.txt", "extra");
    settings.AddFiles = {".", "extra.txt", ".."};
    EXPECT_TRUE(Build());
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding . to archive...", "status: Adding extra.txt to archive...",
                                  "status: Adding .. to archive...",
                                  "warning: 2 files could not be added to the incident report ZIP file"}));
    EXPECT_EQ(ArchiveNamesChecked(Archive()), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "extra.txt"}));
}

TEST_F(BuildArchiveTest, WrongSyntaxIsReportedAndTheNextValueStillProcessed) {
    Log("Logs", "a.log", 0);
    settings.AddDirs = {"Lo gs, *.log, 30, 5", "Logs,*.log,-1,-1,0", "Lo'gs,*.log,1,1,1"};
    EXPECT_FALSE(Build());
    // The message names the key the value was read from.
    const std::string prefix =
        "message: Following entry of \"Report.ini\" has been skipped because of wrong syntax:\nAddDir";
    EXPECT_EQ(front.Calls, (Names{kInfo, prefix + "1=Logs,*.log,30,5", "status: Adding a.log to archive...",
                                  prefix + "3=Lo'gs,*.log,1,1,1"}));
    EXPECT_EQ(ArchiveNamesChecked(Archive()).size(), 4u);
}

TEST_F(BuildArchiveTest, BlanksAreRemovedFromTheDirectoryToo) {
    Log("Machine Logs", "a.log", 0);
    settings.AddDirs = {"Machine Logs,*.log,-1,-1,0"};  // reads MachineLogs
    EXPECT_FALSE(Build());
    EXPECT_EQ(front.Calls, Names{kInfo});
}

TEST_F(BuildArchiveTest, MissingReportsDirectoryIsReportedAndLeavesNoArchive) {
    settings.ReportsDir = "NoSuchDir";
    for (bool split : {false, true}) {
        front.Calls.clear();
        EXPECT_TRUE(Build(split));
        // The file that could not be made, and the system's reason, on a line of their own.
        ASSERT_EQ(front.Calls.size(), 1u);
        const std::string head = "error: Create of incident report ZIP file failed\n";
        const std::string file =
            std::string("NoSuchDir") + platform::kPathSeparator + "IncidentReport_1503_140509.zip.part: ";
        EXPECT_EQ(front.Calls[0].rfind(head, 0), 0u) << front.Calls[0];
        const std::size_t at = front.Calls[0].find(file);
        EXPECT_NE(at, std::string::npos) << front.Calls[0];
        EXPECT_GT(front.Calls[0].size(), at + file.size()) << front.Calls[0];
    }
    EXPECT_FALSE(fs::exists(work_ / "NoSuchDir"));
    for (const auto& e : fs::directory_iterator(work_))
        EXPECT_EQ(e.path().filename().string().find("IncidentReport"), std::string::npos) << e.path();
}

TEST_F(BuildArchiveTest, EmptyReportsDirectoryMeansTheWorkingDirectory) {
    settings.ReportsDir.clear();
    EXPECT_FALSE(Build());
    EXPECT_EQ(ArchiveNamesChecked(work_ / kName).size(), 3u);
}

TEST_F(BuildArchiveTest, NoFormMeansNothingIsDone) {
    EXPECT_FALSE(archive::BuildArchive(settings, nullptr, false, kName, &front));
    EXPECT_TRUE(front.Calls.empty());
    EXPECT_FALSE(fs::exists(Archive()));
}

TEST_F(BuildArchiveTest, StartOffsets) {
    Log("Logs", "a.log", 0, std::string("\x06\x00\x00\x00", 4) + "hdTAIL");
    Log("Logs", "b.log", 0, "xy");
    Log("Skip", "c.log", 0, "0123456789");
    Log("Skip", "d.log", 0, "012");
    settings.AddDirs = {"Logs,*.log,-1,-1,-1", "Skip,*.log,-1,-1,4"};
    EXPECT_FALSE(Build());
    ArchiveNamesChecked(Archive());
    EXPECT_EQ(archivetest::Unzipped(Archive(), "Logs/a.log"), "TAIL");
    EXPECT_EQ(archivetest::Unzipped(Archive(), "Logs/b.log"), "xy");
    EXPECT_EQ(archivetest::Unzipped(Archive(), "Skip/c.log"), "456789");
    EXPECT_EQ(archivetest::Unzipped(Archive(), "Skip/d.log"), "");
}

TEST_F(BuildArchiveTest, NegativeOffsetInTheFileKeepsTheWholeFileAndTheAddingGoesOn) {
    // A negative number where the start offset should be is no offset: the
    // whole file is kept, and no file after it is lost.
    Log("Logs", "a.log", 0, std::string("\x05\x00\x00\x00", 4) + "xok");
    Log("Logs", "b.log", 0, std::string("\x00\x00\x00\x80", 4) + "bad");
    Log("Logs", "c.log", 0, std::string("\x04\x00\x00\x00", 4) + "after");
    WriteFile(work_ / "extra.txt", "extra");
    settings.AddDirs = {"Logs,*.log,-1,-1,-1"};
    settings.AddFiles = {"extra.txt"};
    EXPECT_FALSE(Build());
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding a.log to archive...", "status: Adding b.log to archive...",
                                  "status: Adding c.log to archive...", "status: Adding extra.txt to archive..."}));
    EXPECT_EQ(ArchiveNamesChecked(Archive()), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log",
                                                     "Logs/b.log", "Logs/c.log", "extra.txt"}));
    EXPECT_EQ(ArchiveEntry(Archive(), "Logs/a.log"), "ok");
    EXPECT_EQ(ArchiveEntry(Archive(), "Logs/b.log"), std::string("\x00\x00\x00\x80", 4) + "bad");
    EXPECT_EQ(ArchiveEntry(Archive(), "Logs/c.log"), "after");
}

TEST_F(BuildArchiveTest, NamesNeverLeadOutOfTheExtractionFolder) {
    WriteFile(dir / "Outside/x.log", "outside");
    SetLastWriteTime(dir / "Outside/x.log", Incident);
    settings.AddDirs = {"../Outside,*.log,-1,-1,0"};
    settings.AddFiles = {"../Outside/x.log", (dir / "Outside/x.log").string()};
    EXPECT_FALSE(Build());
    const std::string absolute = Stored(dir / "Outside/x.log");
    EXPECT_EQ(ArchiveNamesChecked(Archive()),
              (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Outside/x.log", "Outside/x.log", absolute}));
    fs::create_directories(dir / "extract");
    std::string out;
    EXPECT_EQ(testsupport::RunHost("unzip -qo " + ShellQuote(Archive()) + " -d " + ShellQuote(dir / "extract"), &out),
              0)
        << out;
    EXPECT_TRUE(fs::exists(dir / "extract/Outside/x.log"));
}

TEST_F(BuildArchiveTest, AddFilesNamingADirectoryAddsAnEmptyDirectoryEntry) {
    fs::create_directories(work_ / "Data/Sub");
    WriteFile(work_ / "Data/Sub/file.txt", "not added");
    settings.AddFiles = {"Data/Sub", "Data/none"};
    EXPECT_FALSE(Build());
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding Sub to archive..."}));
    EXPECT_EQ(ArchiveNamesChecked(Archive()), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Data/Sub/"}));
}

TEST_F(BuildArchiveTest, SplitArchiveThatFitsOneVolumeIsOneOrdinaryArchive) {
    Log("Logs", "a.log", 0);
    settings.AddDirs = {"Logs,*.log,30,5,0"};
    EXPECT_FALSE(Build(true));
    EXPECT_EQ(ArchiveNamesChecked(Archive()).size(), 4u);
    EXPECT_FALSE(fs::exists(work_ / "Reports/IncidentReport_1503_140509.000"));
}

TEST_F(BuildArchiveTest, SplitArchiveOfSeveralVolumes) {
    WriteFile(work_ / "big.bin", RandomBytes(2000000));
    settings.AddFiles = {"big.bin"};
    EXPECT_FALSE(Build(true));
    const fs::path reports = work_ / "Reports";
    EXPECT_EQ(fs::file_size(reports / "IncidentReport_1503_140509.000"), 1440000u);
    EXPECT_TRUE(fs::exists(Archive()));
    EXPECT_FALSE(fs::exists(reports / "IncidentReport_1503_140509.001"));
    const auto a = ziptest::Inspect({(reports / "IncidentReport_1503_140509.000").string(), Archive().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), 4u);
    EXPECT_EQ(a.Entries[3].Name, "big.bin");
    EXPECT_EQ(a.Entries[3].RealUncompressed, 2000000u);
}

#ifndef _WIN32
TEST_F(BuildArchiveTest, WriteFailureWhileAddingKeepsEveryEarlierEntry) {
    Log("Logs", "a.log", 0);
    WriteFile(work_ / "big.bin", RandomBytes(400000));
    settings.AddDirs = {"Logs,*.log,-1,-1,0"};
    settings.AddFiles = {"big.bin"};
    {
        archivetest::FileSizeLimit limit(100000);
        EXPECT_TRUE(Build());
    }
    const std::string part = Archive().string() + archive::ZipWriter::kPartSuffix;
    EXPECT_EQ(front.Calls,
              (Names{kInfo, "status: Adding a.log to archive...", "status: Adding big.bin to archive...",
                     "error: Adding files to incident report ZIP file failed\n" + part + ": File too large"}));
    EXPECT_EQ(ArchiveNamesChecked(Archive()), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log"}));
}

TEST_F(BuildArchiveTest, FailureToFinishIsShown) {
    settings.AddFiles = {"DirInfo.txt"};
    ASSERT_FALSE(Build());
    // The same archive again, on a disk that is full once the entries are written.
    const auto a = ziptest::Inspect({Archive().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    front.Calls.clear();
    {
        archivetest::FileSizeLimit limit(a.CdOffset);
        EXPECT_TRUE(Build());
    }
    EXPECT_EQ(front.Calls, (Names{kInfo, "status: Adding DirInfo.txt to archive...",
                                  "error: Finishing incident report ZIP file failed\n" + Archive().string() +
                                      archive::ZipWriter::kPartSuffix + ": File too large"}));
    // Nothing is left of the archive that could not be finished; the earlier
    // one of the same name is untouched.
    EXPECT_FALSE(fs::exists(Archive().string() + archive::ZipWriter::kPartSuffix));
    EXPECT_TRUE(CheckArchive(Archive()).Ok);
}

#endif

TEST_F(BuildArchiveTest, FrontEndThatThrowsDoesNotEscapeTheStage) {
    class Throwing : public FakeFrontEnd {
    public:
        void ShowStatus(const std::string& text) override {
            if (text.find("b.log") != std::string::npos) throw std::runtime_error("window gone");
        }
        void ShowMessage(const std::string&, MessageIcon) override { throw 42; }
    } throwing;
    Log("Logs", "a.log", 0);
    Log("Logs", "b.log", 0);
    settings.AddDirs = {"Logs,*.log,-1,-1,0"};
    EXPECT_TRUE(archive::BuildArchive(settings, &front.Incident, false, kName, &throwing));
    EXPECT_EQ(ArchiveNamesChecked(Archive()), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log"}));
}

}  // namespace
