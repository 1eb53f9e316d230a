// The settings check on a fixture site: what it prints, what it finds wrong,
// that it agrees with a real report made in the same directory, and that it
// changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/batch.h"
#include "app/settings_check.h"
#include "platform/time.h"
#include "platform/dir_search.h"
#include "platform/files.h"
#include "portable/registry_types.h"
#include "tests/support/test_support.h"

namespace {

using namespace testsupport;
using Lines = std::vector<std::string>;

// RegistryProblemsNameWhatIncidentInfoShows puts this same path into Report.ini, so the check
// looks where MachineRegistry writes. On Windows Clear deletes the whole tree below it in the
// user's real registry: it has to stay a path that nothing but these tests uses.
const char* const kRegistryPath = "Software\\CasewrightCheckTests";

// One registry value as raw bytes with a type beside them, so that a test can store what a
// well-behaved writer would not: a string where a number belongs, or a number three bytes long.
struct RegValue {
    const char* Name;
    std::uint32_t Type;
    std::vector<unsigned char> Data;
};

// Lays the number out as the registry stores a REG_DWORD, lowest byte first: 7200 is 0x1C20 and
// becomes 20 1c 00 00.
RegValue Dword(const char* name, std::uint32_t v) {
    return {name,
            platform::kRegDword,
            {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
             static_cast<unsigned char>(v >> 24)}};
}

// The machine's values under kRegistryPath\SystemIntegration, in this order:
// in the registry itself on Windows, in the store file the Linux build reads.
class MachineRegistry {
public:
    // On Linux env_ names the store file for as long as this object lives, so that code run by the
    // test in this process reads it. The file does not exist until Set writes it, which is how a
    // test gets a key that cannot be opened.
    explicit MachineRegistry(const fs::path& storeFile)
#ifndef _WIN32
        : store_(storeFile),
          env_("CASEWRIGHT_REGISTRY", storeFile.string().c_str())
#endif
    {
        (void)storeFile;
        // The Windows registry outlives the process: values left by a run that was broken off
        // would otherwise be found by the next one.
        Clear();
    }
    // The body runs before the members are destroyed, so the store file goes while store_ still
    // holds its path.
    ~MachineRegistry() { Clear(); }

    // Replaces whatever was there, it does not add: a value missing from the new list is missing
    // from the registry afterwards. The tests rely on this when they go from nine values to a
    // single one.
    void Set(const std::vector<RegValue>& values) {
        Clear();
#ifdef _WIN32
        HKEY key = nullptr;
        const std::string path = std::string(kRegistryPath) + "\\SystemIntegration";
        // A fatal assertion returns from the function it stands in, which therefore has to return
        // void. It ends Set and not the test that called it.
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        for (const auto& v : values)
            RegSetValueExA(key, v.Name, 0, v.Type, v.Data.data(), static_cast<DWORD>(v.Data.size()));
        RegCloseKey(key);
#else
        // The text form of a registry export: a header line, the key in brackets, then one line
        // for each value.
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" +
                           std::string(kRegistryPath) + "\\SystemIntegration]\r\n";
        for (const auto& v : values) {
            // Every value is written as hex(type), numbers too, so that type and length are
            // exactly those given: PrintCounter of 7 becomes "PrintCounter"=hex(4):07,00,00,00.
            // The type is printed in decimal, which reads the same in hexadecimal for types below
            // ten, such as the two used here.
            text += "\"" + std::string(v.Name) + "\"=hex(" + std::to_string(v.Type) + "):";
            for (std::size_t i = 0; i < v.Data.size(); ++i) {
                char byte[4];
                // Two digits and the terminating null fit into the buffer. The bytes are unsigned,
                // so 0xFF prints as ff and is not sign-extended.
                std::snprintf(byte, sizeof byte, "%02x", v.Data[i]);
                text += (i > 0 ? "," : "") + std::string(byte);
            }
            text += "\r\n";
        }
        WriteFile(store_, text);
#endif
    }

    void Clear() {
#ifdef _WIN32
        // The result is ignored because the key is often not there, as on the first call from the
        // constructor.
        RegDeleteTreeA(HKEY_CURRENT_USER, kRegistryPath);
#else
        // With an error code the removal does not throw. Clear also runs in the destructor, where
        // an exception would end the program.
        std::error_code ec;
        fs::remove(store_, ec);
#endif
    }

private:
#ifndef _WIN32
    fs::path store_;
    ScopedEnv env_;
#endif
};

// "+ name  reason" and "- path  reason": name (or path) and reason.
std::pair<std::string, std::string> NameAndReason(const std::string& rest) {
    // Two spaces end the name, so single spaces inside a name or a reason do no harm. Without two
    // spaces the whole text is the name and the reason is empty, which then fails the comparison
    // visibly.
    const std::size_t split = rest.find("  ");
    if (split == std::string::npos) return {rest, ""};
    return {rest.substr(0, split), rest.substr(split + 2)};
}

// The check prints a file left out by its path on disk, with the platform's separator, and a file
// packed by its name in the archive, with '/' on both platforms. Expected "- " paths therefore go
// through here and "+ " names do not.
std::string Native(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '/') c = platform::kPathSeparator;
    return p;
}

// Each test runs inside a site of its own, with its own machine values and one fixed incident.
// Check and ReportEntries both take the incident from incident_, so the check and the real report
// judge the files by the same windows.
class SettingsCheck : public ::testing::Test {
protected:
    SettingsCheck() : cwd_(site_.Path()), registry_(site_ / "machine.reg") {
        // The incident happened two days ago at noon: every file made here
        // now was created long after its windows.
        std::tm day{};
        // Only the calendar day is taken from this, so the time of day at which the test runs
        // plays no part.
        platform::LocalTime(platform::Now() - 2 * 86400, day);
        // Date and Time each carry a half that must be ignored: 03:04:05 here, and the first of
        // January 2000 below. The incident is the day of the one with the clock time of the other,
        // which is incidentTime_. A check that took the time from Date would be off by 8:55:55 and
        // the windows below would no longer fit.
        incident_.Date = LocalCalendarTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 3, 4, 5);
        incident_.Time = LocalCalendarTime(2000, 1, 1, 12, 0, 0);
        incidentTime_ = LocalCalendarTime(day.tm_year + 1900, day.tm_mon + 1, day.tm_mday, 12, 0, 0);
        // Reports is the default reports directory. Without it a check would find a problem of its
        // own and return 1.
        fs::create_directories(site_ / "Reports");
    }

    // Writes the whole file anew, so a later call in the same test drops the keys of the earlier
    // one.
    void Ini(const std::string& keys) { WriteFile(site_ / "Report.ini", "[ReportSettings]\r\n" + keys); }

    // A file last written at the incident time plus offset seconds.
    void File(const std::string& rel, std::int64_t offset, const std::string& content = "log\r\n") {
        // The content goes first: writing afterwards would set the time back to now.
        WriteFile(site_ / rel, content);
        SetLastWriteTime(site_ / rel, incidentTime_ + offset);
    }

    // Returns 0 when the check finds no problem and 1 when it finds one. The old content of lines
    // is replaced, so one variable serves several checks in turn.
    int Check(Lines* lines) {
        std::ostringstream out;
        const int status = CheckSettings(incident_, out);
        *lines = testsupport::SplitLines(out.str());
        return status;
    }

    bool HaveCreationTimes() {
        WriteFile(site_ / "probe", "");
        // Asks through the platform's own directory search, and so learns what that search can
        // deliver in this directory. A creation time of -1 means that none is recorded.
        platform::DirectorySearch search((site_ / "probe").string());
        platform::DirEntry e;
        const bool have = search.Next(e) && e.CreationTime != -1;
        fs::remove(site_ / "probe");
        return have;
    }

    // A report made as the batch front end makes it, at the check's incident
    // time; the entries after the three text files.
    Lines ReportEntries() {
        // Takes the same path as the program in batch mode, but inside this process. It expects
        // status 0, so it suits only settings that give a complete report.
        CCasewrightApp app;
        app.InitialDate = incident_.Date;
        app.InitialTime = incident_.Time;
        app.InitialErrorCode = "E-1";
        BatchOptions options;
        options.Batch = true;
        options.Description = "check against the report";
        std::ostringstream out, err;
        EXPECT_EQ(RunBatch(app, options, out, err), 0) << out.str() << err.str();
        const Lines archives = testsupport::LinesStartingWith(testsupport::SplitLines(out.str()), "Archive: ");
        EXPECT_EQ(archives.size(), 1u) << out.str();
        // This function returns a value, so a fatal assertion cannot be used here. The explicit
        // return keeps front() from being called on an empty list.
        if (archives.empty()) return {};
        const ArchiveCheck check = CheckArchive(archives.front());
        EXPECT_TRUE(check.Ok) << check.Log;
        Lines names = ArchiveNames(archives.front());
        EXPECT_GE(names.size(), 3u);
        // The three text files come first in every report, in this order. They are cut off because
        // the check does not list them with its "+ " lines.
        EXPECT_EQ(Lines(names.begin(), names.begin() + 3), (Lines{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}));
        names.erase(names.begin(), names.begin() + 3);
        return names;
    }

    // The order of these members matters. cwd_ and registry_ are initialised from site_ and so
    // stand after it, and registry_ is destroyed before it, while the directory of its store file
    // is still there.
    TempDir site_{TempDir::Needs::CreationTimes};
    ScopedCwd cwd_;
    MachineRegistry registry_;
    IncidentData incident_;
    platform::CalendarTime incidentTime_ = 0;
};

// AddDir1 gives a window from 30 minutes before noon to 5 after, 11:30 to 12:05. The other AddDir
// entries have -1 for both bounds, which means no limit, so there only pattern and start offset
// count.
TEST_F(SettingsCheck, EveryReasonAndThePlusLinesAreTheReportsEntries) {
    ASSERT_TRUE(HaveCreationTimes()) << "the file system records no creation times";
    // Name order is search order.
    File("Logs/a.log", -3600);     // before the window
    // 13:00, past the window. A file after the window can be the trailing one only when a file
    // inside was met before it, and c.log comes later in name order.
    File("Logs/b.log", 3600);      // after it, nothing selected yet
    File("Logs/c.log", -60);       // inside
    // Also 13:00, but now c.log has been selected, so this one is a candidate until e.log takes
    // its place.
    File("Logs/d.log", 3600);      // after: replaced by e.log
    File("Logs/e.log", 7200);      // the trailing file
    // 1800 seconds before noon is 11:30 exactly. The lower bound itself is outside the window.
    File("Logs/g.log", -1800);     // written exactly when the window opens: before it
    File("Logs/locked.log", -10);  // inside, but cannot be opened
    // Offsets from the header: 8, too short, negative.
    File("Data/h.bin", 0, std::string("\x08\x00\x00\x00", 4) + "headerpayload");
    // With -1 as the last field of AddDir2 the start offset is read from the first four bytes,
    // lowest first. h.bin holds 17 bytes and says 8, so 9 are packed. These three bytes are too
    // few for an offset, so the file is taken whole.
    File("Data/s.bin", 0, "abc");
    // Four bytes of 0xFF read as -1, which is no usable offset: all 9 bytes are packed, the header
    // included.
    File("Data/n.bin", 0, std::string("\xff\xff\xff\xff", 4) + "whole");
    File("Data/x.dat", 0, std::string(50, 'x'));  // offset past the end
    // AddDir3 starts at byte 100, so 200 of these 300 bytes are packed, and none of the 50 of
    // x.dat, which still gets its entry.
    File("Data/y.dat", 0, std::string(300, 'y'));
    File("Data/config.ini", 0, "[x]\r\n");
    // None of the AddDir patterns matches Folder, it comes in through AddFile2 alone. SubDir is
    // found by the pattern Sub* of AddDir4. Both ways of packing a directory are covered so.
    fs::create_directories(site_ / "Data/Folder");
    fs::create_directories(site_ / "Data/SubDir");
    Ini("AddDir1=Logs, *, 30, 5, 0\r\n"
        "AddDir2=Data,*.bin,-1,-1,-1\r\n"
        "AddDir3=Data,*.dat,-1,-1,100\r\n"
        "AddDir4=Data,Sub*,-1,-1,0\r\n"
        "AddFile1=Data/config.ini\r\n"
        "AddFile2=Data/Folder\r\n"
        "ReportsDir=Reports\r\n");

#ifdef _WIN32
    // Held open by another program that shares nothing.
    HANDLE locked = CreateFileA((site_ / "Logs/locked.log").string().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle has to stay open until the real report has been made too, else the report would
    // pack a file that the check left out.
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
#else
    // A FIFO is never opened for packing.
    fs::remove(site_ / "Logs/locked.log");
    // mkfifo fails when the name is taken, hence the removal before it. The FIFO is a new file, so
    // its time has to be set again to lie inside the window: otherwise the time and not the
    // opening would be the reason.
    ASSERT_EQ(mkfifo((site_ / "Logs/locked.log").c_str(), 0644), 0);
    SetLastWriteTime(site_ / "Logs/locked.log", incidentTime_ - 10);
#endif

    Lines lines;
    // A file left out, even one that cannot be opened, is no problem of the settings: the status
    // stays 0.
    EXPECT_EQ(Check(&lines), 0);
    std::map<std::string, std::string> reasons;
    for (const auto& rest : testsupport::LinesStartingWith(lines, "+ ")) reasons.insert(NameAndReason(rest));
    for (const auto& rest : testsupport::LinesStartingWith(lines, "- ")) reasons.insert(NameAndReason(rest));
    const std::map<std::string, std::string> expected = {
        {Native("Logs/a.log"), "before the window"},
        {Native("Logs/b.log"), "after the window with no file inside it before"},
        {"Logs/c.log", "inside the window"},
        {Native("Logs/d.log"), "after the window but replaced by a later trailing file"},
        {"Logs/e.log", "the trailing file"},
        {Native("Logs/g.log"), "before the window"},
        {Native("Logs/locked.log"), "cannot be opened"},
        {"Data/h.bin", "inside the window, start offset 8 from the header"},
        {"Data/s.bin", "inside the window, start offset from the header: four bytes or fewer, the whole file"},
        {"Data/n.bin", "inside the window, start offset from the header: negative, the whole file"},
        {"Data/x.dat", "inside the window, start offset 100, at or past the end: empty"},
        {"Data/y.dat", "inside the window, start offset 100"},
        {"Data/config.ini", "named by AddFile1"},
        {"Data/SubDir/", "inside the window, a directory as an empty entry"},
        {"Data/Folder/", "named by AddFile2, a directory as an empty entry"},
    };
    EXPECT_EQ(reasons, expected);

    // c.log, e.log, h.bin (9 bytes after its offset), n.bin, s.bin, x.dat
    // (none), y.dat (200 after its offset), SubDir, config.ini, Folder.
    const std::uint64_t bytes = 5 + 5 + 9 + 9 + 3 + 0 + 200 + 0 + 5 + 0;
    ASSERT_FALSE(lines.empty());
    // Only the start of the line is compared: ten files and 236 bytes. What follows the semicolon
    // is left open.
    EXPECT_EQ(lines.back().rfind("10 files would be packed after the three text files, " + std::to_string(bytes) +
                                     " bytes read from them; ",
                                 0),
              0u)
        << lines.back();

    Lines plus;
    for (const auto& rest : testsupport::LinesStartingWith(lines, "+ ")) plus.push_back(NameAndReason(rest).first);
    // Compares the order as well as the names. ReportEntries also expects status 0, so a file of
    // an AddDir entry that cannot be opened does not make the report a partial one.
    EXPECT_EQ(plus, ReportEntries());
#ifdef _WIN32
    CloseHandle(locked);
#endif
}

// Here check and report differ in status on purpose: the check lists the file as left out and
// returns 0, while the report made without it returns 3.
TEST_F(SettingsCheck, AFileWithoutAStorableNameIsOutAsInTheReport) {
    // "." is there, but no name is left to store it under.
    Ini("AddFile1=.\r\nReportsDir=Reports\r\n");
    Lines lines;
    EXPECT_EQ(Check(&lines), 0);
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "- "), (Lines{".  no name to store it under"}));
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "+ "), Lines{});

    CCasewrightApp app;
    app.InitialErrorCode = "E-1";
    BatchOptions options;
    options.Batch = true;
    options.Description = "x";
    // A report made without it: status 3, the report named.
    std::ostringstream out, err;
    EXPECT_EQ(RunBatch(app, options, out, err), 3);
    EXPECT_NE(err.str().find("1 files could not be added to the incident report ZIP file"), std::string::npos)
        << err.str();
    EXPECT_NE(out.str().find("\nArchive: "), std::string::npos) << out.str();
}

// One good entry of each kind stands among the bad ones and must bring no "! " line. The problems
// are expected in the order of the settings, as the whole list is compared.
TEST_F(SettingsCheck, EachProblem) {
    File("Logs/a.log", 0);
    fs::create_directories(site_ / "Info");
    WriteFile(site_ / "plain.txt", "not a directory");
    Ini("InfoDir1=Info\r\n"
        "InfoDir2=NoInfo\r\n"
        "InfoDir3=plain.txt\r\n"
        "AddDir1=Logs,*.log,30,5,0\r\n"
        "AddDir2=No Logs,*.log,30,5,0\r\n"
        "AddDir3=Logs,*.log,30,5\r\n"
        "AddDir4=It's,*.log,1,1,0\r\n"
        "AddFile1=Logs/a.log\r\n"
        "AddFile2=Logs/none.log\r\n"
        "ReportsDir=NoReports\r\n");
    Lines lines;
    EXPECT_EQ(Check(&lines), 1);
    const std::string syntax = "has been skipped because of wrong syntax: AddDir";
    // The directory "No Logs" is reported as NoLogs, since spaces are dropped when an entry is
    // split. AddDir3 has four fields where five are needed, and AddDir4 is refused for its
    // apostrophe.
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "! "),
              (Lines{"InfoDir2: NoInfo does not exist", "InfoDir3: plain.txt is not a directory",
                     "AddDir2: the directory NoLogs does not exist",
                     "AddDir3: Following entry of \"Report.ini\" " + syntax + "3=Logs,*.log,30,5",
                     "AddDir4: Following entry of \"Report.ini\" " + syntax + "4=It's,*.log,1,1,0",
                     "AddFile2: Logs/none.log does not exist",
                     "ReportsDir: NoReports does not exist: the archive cannot be created"}));
    // The missing file shows up twice, as a problem above and here among the files left out.
    // Missing directories and entries of wrong syntax give no such line.
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "- "), (Lines{"Logs/none.log  does not exist"}));

    // A reports directory that is a file, then one that cannot be written.
    Ini("ReportsDir=plain.txt\r\n");
    EXPECT_EQ(Check(&lines), 1);
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "! "),
              (Lines{"ReportsDir: plain.txt is not a directory: the archive cannot be created"}));

    Ini("ReportsDir=Reports\r\n");
    // The same directory passes while it can be written, so the failure that follows comes from
    // the permission alone.
    EXPECT_EQ(Check(&lines), 0);
#ifdef _WIN32
    ASSERT_TRUE(SetFileAttributesA("Reports", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    const bool kept = (GetFileAttributesA("Reports") & FILE_ATTRIBUTE_READONLY) != 0;
    // The attribute was read back first because it may not have been kept, and the expected status
    // follows from that.
    EXPECT_EQ(Check(&lines), kept ? 1 : 0);
    SetFileAttributesA("Reports", FILE_ATTRIBUTE_DIRECTORY);
    // Wine keeps no read-only attribute on a directory.
    if (!kept) return;
#else
    // Root may write anywhere: the system test looks at one as another user.
    if (geteuid() == 0) return;
    // Reading and entering stay allowed and only writing is taken away, so the directory is still
    // found as one.
    fs::permissions(site_ / "Reports", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(Check(&lines), 1);
    // The permissions are restored before the comparison, which needs only the lines already
    // collected.
    fs::permissions(site_ / "Reports", fs::perms::owner_all);
#endif
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "! "),
              (Lines{"ReportsDir: Reports is not writable: the archive cannot be created"}));
}

#ifndef _WIN32
// A name of 40 characters and its separator add 41 each time: from 20 characters, six rounds give
// 266. One long name would not do, since file systems commonly limit a single name to 255.
TEST_F(SettingsCheck, WorkingDirectoryTooLongForReportIni) {
    // The report reads Report.ini only from a working directory of at most
    // 255 characters.
    fs::path deep = site_.Path();
    while (deep.string().size() <= 255) deep /= std::string(40, 'd');
    fs::create_directories(deep / "Reports");
    // none.txt does not exist, so a check that did read this file would show an AddFile1 line and
    // a second problem.
    WriteFile(deep / "Report.ini", "[ReportSettings]\r\nAddFile1=none.txt\r\n");
    ScopedCwd inDeep(deep);
    Lines lines;
    EXPECT_EQ(Check(&lines), 1);
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "! "),
              (Lines{"the working directory's path is longer than 255 characters or cannot be read: the report reads "
                     "no Report.ini and every key takes its default"}));
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "AddFile"), Lines{});
}
#endif

TEST_F(SettingsCheck, RegistryProblemsNameWhatIncidentInfoShows) {
    Ini(std::string("SystemIntegrationRegistryPath=") + kRegistryPath + "\r\n");
    const std::string key = std::string("HKEY_CURRENT_USER\\") + kRegistryPath + "\\SystemIntegration";
    Lines lines;

    // No value has been set yet, so the key itself is missing and one line stands for all nine
    // values.
    EXPECT_EQ(Check(&lines), 1);
    EXPECT_EQ(
        testsupport::LinesStartingWith(lines, "! "),
        (Lines{"registry key " + key + " cannot be opened: IncidentInfo.txt shows \"Unknown\" for all nine values"}));

    // Eight of the nine values, with OptionWord5 left out to be the single one missing.
    const std::vector<RegValue> all = {Dword("SerialNumber", 123456),     Dword("PrintCounter", 7),
                                       Dword("MeterCounter", 0xFFFFFFFF), Dword("WorkingHoursCounter", 7200),
                                       Dword("OptionWord1", 1),           Dword("OptionWord2", 2),
                                       Dword("OptionWord3", 3),           Dword("OptionWord4", 4)};
    registry_.Set(all);
    EXPECT_EQ(Check(&lines), 1);
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "! "),
              (Lines{"registry value OptionWord5 is missing: IncidentInfo.txt shows \"Option Word 5: Unknown\""}));
    // 0xFFFFFFFF is shown as a signed 32-bit number, and the 7200 of the working hours counter,
    // taken as seconds, as 2 hours.
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "    Meter Counter: "), (Lines{"-1"}));
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "    Working Hours: "), (Lines{"2"}));

    auto withFive = all;
    withFive.push_back(Dword("OptionWord5", 5));
    registry_.Set(withFive);
    EXPECT_EQ(Check(&lines), 0);

    // Only one value, and of another type: everything else is not read.
    registry_.Set({{"PrintCounter", platform::kRegSz, {'7', 0}}});
    EXPECT_EQ(Check(&lines), 1);
    // A value of the wrong type ends the reading, so the eight others are reported as not read and
    // not as missing. The value at fault comes first, then the others in the order in which
    // IncidentInfo.txt shows them.
    Lines expected = {
        "registry value PrintCounter is of type REG_SZ, not a 32-bit number: IncidentInfo.txt shows "
        "\"Print Counter: Unknown\""};
    const char* const others[][2] = {{"SerialNumber", "Serial Number"},        {"MeterCounter", "Meter Counter"},
                                     {"WorkingHoursCounter", "Working Hours"}, {"OptionWord1", "Option Word 1"},
                                     {"OptionWord2", "Option Word 2"},         {"OptionWord3", "Option Word 3"},
                                     {"OptionWord4", "Option Word 4"},         {"OptionWord5", "Option Word 5"}};
    for (const auto& o : others)
        expected.push_back(std::string("registry value ") + o[0] +
                           " not read: the reading ends at PrintCounter: "
                           "IncidentInfo.txt shows \"" +
                           o[1] + ": Unknown\"");
    EXPECT_EQ(testsupport::LinesStartingWith(lines, "! "), expected);

    // The type is right but the length is not. Only the first problem is compared, which must name
    // this value.
    registry_.Set({{"SerialNumber", platform::kRegDword, {1, 2, 3}}});
    EXPECT_EQ(Check(&lines), 1);
    const Lines problems = testsupport::LinesStartingWith(lines, "! ");
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems.front(),
              "registry value SerialNumber holds 3 bytes, not four: IncidentInfo.txt shows \"Serial Number: Unknown\"");
}

// Without a number of its own the check counts one thread per processor the
// program may run on: narrowed to two (taskset, start /affinity), two.
TEST_F(SettingsCheck, OneThreadPerProcessorTheProgramMayRunOn) {
    Ini("CompressionThreads=0\r\n");
    const std::vector<int> usable = UsableProcessors();
    ASSERT_FALSE(usable.empty());
    // Declared outside the block because the output is examined after the processor mask has been
    // given back.
    Lines lines;
    {
        // Linux: the check runs on this thread, whose mask is its own.
        ScopedAffinity narrowed({usable.begin(), usable.begin() + (usable.size() > 1 ? 2 : 1)});
        ASSERT_TRUE(narrowed.Ok());
        // The status is of no interest here, only the line on threads is.
        Check(&lines);
    }
    // The line is searched for and not counted off, and the one right after it gives the number of
    // threads that 0 leads to.
    const auto at = std::find(lines.begin(), lines.end(), "CompressionThreads=0");
    ASSERT_NE(at, lines.end());
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(at[1], usable.size() > 1 ? "    2 threads compress the archive" : "    1 thread compresses the archive");
}

// Shows the difference between a setting as printed and as used: the entry of AddDir1 keeps its
// spaces and is split on the line below it, 3abc is read as 3, and 200 is printed as given while
// the threads stop at 22.
TEST_F(SettingsCheck, SettingsAreShownAsRead) {
    File("Logs/a.log", 0);
    Ini("InfoDir1=Logs\r\n"
        "AddDir1=Logs, *.log, 30, 5, 12\r\n"
        "AddFile1=Logs/a.log\r\n"
        "ReportsDir=Reports\r\n"
        "AutoCloseAfterReportCompletion=3abc\r\n"
        "CompressionThreads=200\r\n");
    Lines lines;
    // The start offset 12 lies past the end of the 5 bytes of a.log. That makes an empty entry and
    // is no problem.
    EXPECT_EQ(Check(&lines), 0);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[2], "InfoDir1=Logs");
    EXPECT_EQ(lines[3], "AddDir1=Logs, *.log, 30, 5, 12");
    EXPECT_EQ(lines[4], "    directory Logs, pattern *.log, 30 minutes before, 5 minutes after, start offset 12");
    EXPECT_EQ(lines[5], "AddFile1=Logs/a.log");
    EXPECT_EQ(lines[6], "ReportsDir=Reports");
    EXPECT_EQ(lines[7], "SystemIntegrationRegistryPath=");
    EXPECT_EQ(lines[8], "AutoCloseAfterReportCompletion=3");
    EXPECT_EQ(lines[9], "CompressionThreads=200");
    EXPECT_EQ(lines[10], "    22 threads compress the archive");

    // No Report.ini: the defaults, and a Reports directory that is there.
    fs::remove(site_ / "Report.ini");
    // A missing Report.ini is no problem in itself, unlike one that is there but cannot be read.
    // No default names a file to add, hence the 0 files below.
    EXPECT_EQ(Check(&lines), 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ReportsDir=Reports"), lines.end());
    EXPECT_EQ(lines.back().rfind("0 files would be packed", 0), 0u) << lines.back();
}

}  // namespace
