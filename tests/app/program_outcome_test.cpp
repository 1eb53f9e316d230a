// The real program in batch mode and as the settings check, run as a
// machine's control program runs it, on both builds (the Windows one under
// wine): its exit status says whether a report was made and whether it is
// complete, standard error says what went wrong and why, and only the files
// of the report made get an "Archive:" line.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "platform/files.h"
#include "platform/lock.h"
#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace testsupport;
using Lines = std::vector<std::string>;

const char kSep = platform::kPathSeparator;

// On Linux launcher comes before the program (taskset ...).
ProgramRun RunIn(const fs::path& dir, const std::string& args, const std::string& launcher = "") {
    return RunProgramIn(CASEWRIGHT_EXE, dir, args, launcher);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ProgramOutcome : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(site_ / "Reports");
        WriteFile(site_ / "Logs" / "a.log", "log a");
        Ini("AddDir1=Logs,*.log,-1,-1,0\r\n");
    }
    void Ini(const std::string& lines) { WriteFile(site_ / "Report.ini", "[ReportSettings]\r\n" + lines); }
    std::string InSite(const std::string& name) const { return site_.Str() + kSep + name; }
    std::vector<fs::path> Zips() const { return Files(site_ / "Reports", ".zip"); }
    // Nothing of the run is left in the working directory.
    void ExpectWorkingDirectoryClean() {
        for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Casewright.lock"})
            EXPECT_FALSE(fs::is_regular_file(site_ / name)) << name;
    }

    TempDir site_;
};

// Exit status 0: a complete report; 3: a report made without something,
// said on standard error, the report named all the same; 1: no report.
TEST_F(ProgramOutcome, TheExitStatusTellsCompleteFromPartialFromNone) {
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
        int Status;
        Lines ErrHas;   // parts of standard error, each found in order
        Lines Entries;  // of the report made; none when no report is made
        std::function<void()> Undo;
    };
    std::unique_ptr<platform::DirectoryLock> holder;
    const Lines all = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log"};
    const Case cases[] = {
        {"complete", [] {}, 0, {}, all, [] {}},
        {"a file that exists but cannot be stored",
         [&] { Ini("AddDir1=Logs,*.log,-1,-1,0\r\nAddFile1=.\r\n"); },
         3,
         {"casewright: warning: 1 files could not be added to the incident report ZIP file\n"},
         all,
         [&] { Ini("AddDir1=Logs,*.log,-1,-1,0\r\n"); }},
        {"a text file an earlier run left that cannot be replaced",
         [&] {
#ifdef _WIN32
             WriteFile(site_ / "IncidentInfo.txt", "Error Code: OLD-1\r\n");
             SetFileAttributesA((site_ / "IncidentInfo.txt").string().c_str(), FILE_ATTRIBUTE_READONLY);
#else
             // Root may remove every file: a directory stands under the name.
             fs::create_directory(site_ / "IncidentInfo.txt");
#endif
         },
         3,
         {"casewright: warning: These text files are missing from the incident report:\n",
          "casewright: " + InSite("IncidentInfo.txt") + ": an earlier file stands there and cannot be replaced: "},
         {"DirInfo.txt", "SysInfo.txt", "Logs/a.log"},
         [&] {
#ifdef _WIN32
             SetFileAttributesA((site_ / "IncidentInfo.txt").string().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
             fs::remove_all(site_ / "IncidentInfo.txt");
         }},
        {"a directory named like the lock file",
         [&] { fs::create_directory(site_ / "Casewright.lock"); },
         1,
         {"casewright: error: The lock file of the working directory cannot be used:\n",
          "casewright: " + InSite("Casewright.lock") + ": is a directory\n",
          "casewright: This report was not created."},
         {},
         [&] {
             EXPECT_TRUE(fs::is_directory(site_ / "Casewright.lock"));
             fs::remove(site_ / "Casewright.lock");
         }},
        {"another report holds the working directory",
         [&] {
             holder = std::make_unique<platform::DirectoryLock>();
             ASSERT_EQ(holder->TryAcquire((site_ / "Casewright.lock").string()), platform::LockResult::Acquired);
         },
         1,
         {"casewright: error: Another incident report is being created in the working directory\n",
          "casewright: " + site_.Str() + "\n"},
         {},
         [&] { holder.reset(); }},
        {"no reports directory",
         [&] { fs::remove_all(site_ / "Reports"); },
         1,
         {"casewright: error: Create of incident report ZIP file failed\n",
          "casewright: " + site_.Str() + kSep + "Reports" + kSep + "IncidentReport_"},
         {},
         [&] { fs::create_directories(site_ / "Reports"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const fs::path& zip : Zips()) fs::remove(zip);
        c.Prepare();
        const ProgramRun run = RunIn(site_.Path(), "--batch /e=E-1 --description x");
        c.Undo();
        EXPECT_EQ(run.Status, c.Status) << run.Out << run.Err;
        std::size_t at = 0;
        for (const std::string& part : c.ErrHas) {
            const std::size_t found = run.Err.find(part, at);
            EXPECT_NE(found, std::string::npos) << "\"" << part << "\" not in\n" << run.Err;
            if (found != std::string::npos) at = found + part.size();
        }
        if (c.ErrHas.empty()) {
            EXPECT_EQ(run.Err, "");
        }
        const Lines out = testsupport::SplitLines(run.Out);
        ASSERT_FALSE(out.empty());
        const auto zips = Zips();
        if (c.Entries.empty()) {
            EXPECT_EQ(out.back(), "Ready");
            EXPECT_TRUE(zips.empty());
            EXPECT_EQ(testsupport::LinesStartingWith(out, "Archive: "), Lines{});
        } else {
            ASSERT_EQ(zips.size(), 1u);
            EXPECT_EQ(out.back(), "Archive: " + zips[0].string());
            EXPECT_EQ(testsupport::LinesStartingWith(out, "Archive: ").size(), 1u);
            EXPECT_EQ(ArchiveNames(zips[0]), c.Entries);
        }
        ExpectWorkingDirectoryClean();
    }
}

// A Report.ini that stands there but cannot be read: the report runs on the
// defaults, says so once, and is not complete; the check shows it.
// The window of an incident at a local time the clocks pass twice (read as
// its first occurrence) or skip (read with the offset in force before the
// change): files are judged by the instants they were written at, the check
// prints the bound the report uses, and the report packs what the check
// lists. Each run is a program of its own that starts in the zone.
struct ClockChangeCase {
    const char* Zone;
    const char* Flags;     // /d= and /t=
    std::int64_t OpensAt;  // the window's lower bound, seconds since 1970 UTC
    const char* Shown;     // that bound as the check prints it
};

TEST_F(ProgramOutcome, WindowsAtTheClockChangesAreMeasuredInTheFilesOwnSeconds) {
    const ClockChangeCase cases[] = {
        // EST5EDT names no dates of change: both runtimes take the United States'
        // rules, from the second Sunday of March to the first Sunday of November.
        // 01.11.2026 01:30 EDT is 05:30Z, 01:30 EST is 06:30Z.
        {"EST5EDT", "/d=01.11.2026 /t=01:30:00", 1793511000, "01.11.2026 01:30:00"},
        // 08.03.2026 02:30 does not occur; with EST's offset it is 07:30Z.
        {"EST5EDT", "/d=08.03.2026 /t=02:30:00", 1772955000, "08.03.2026 03:30:00"},
#ifndef _WIN32
        // The Windows C runtime (msvcrt) takes those same rules for any TZ
        // string, whatever dates it names; the Linux one follows them.
        // 25.10.2026 02:30 CEST is 00:30Z; the clocks show 02:30 again at 01:30Z.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "/d=25.10.2026 /t=02:30:00", 1792888200, "25.10.2026 02:30:00"},
        // 29.03.2026 02:30 does not occur; with CET's offset it is 01:30Z.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "/d=29.03.2026 /t=02:30:00", 1774747800, "29.03.2026 03:30:00"},
#endif
    };
    Ini("AddDir1=Rep,*.log,0,-1,0\r\nReportsDir=Reports\r\n");
    // Name order is time order; where the hour repeats, d.log and e.log show
    // the wall clock of b.log and c.log again.
    const struct {
        const char* Name;
        std::int64_t Offset;
        bool Inside;
    } files[] = {{"a.log", -1, false},  {"b.log", 0, false},   {"c.log", 1, true},
                 {"d.log", 3599, true}, {"e.log", 3600, true}, {"f.log", 86400, true}};
    for (const ClockChangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.Zone) + " " + c.Flags);
        fs::remove_all(site_ / "Rep");
        for (const fs::path& zip : Zips()) fs::remove(zip);
        Lines inside = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"};
        Lines listed;
        for (const auto& f : files) {
            WriteFile(site_ / "Rep" / f.Name, "log\r\n");
            SetLastWriteTime(site_ / "Rep" / f.Name, c.OpensAt + f.Offset);
            if (f.Inside) inside.push_back(std::string("Rep/") + f.Name);
            listed.push_back(f.Inside ? "+ Rep/" + std::string(f.Name) + "  inside the window"
                                      : "- Rep" + std::string(1, kSep) + f.Name + "  before the window");
        }
        ScopedEnv zone("TZ", c.Zone);
        const ProgramRun check = RunIn(site_.Path(), std::string("--check ") + c.Flags);
        EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
        const Lines lines = testsupport::SplitLines(check.Out);
        EXPECT_EQ(testsupport::LinesStartingWith(lines, "AddDir1: "),
                  Lines{"Rep" + std::string(1, kSep) + "*.log, last written after " + c.Shown + ", no upper bound"})
            << check.Out;
        Lines judged;
        for (const std::string& line : lines)
            if (line.rfind("+ ", 0) == 0 || line.rfind("- ", 0) == 0) judged.push_back(line);
        EXPECT_EQ(judged, listed);

        const ProgramRun report = RunIn(site_.Path(), std::string("--batch /e=E-1 --description x ") + c.Flags);
        EXPECT_EQ(report.Status, 0) << report.Out << report.Err;
        const std::vector<fs::path> zips = Zips();
        ASSERT_EQ(zips.size(), 1u) << report.Out << report.Err;
        EXPECT_EQ(ArchiveNames(zips.front()), inside);
    }
}

TEST_F(ProgramOutcome, AReportIniThatCannotBeReadIsSaid) {
    Ini("ReportsDir=Other\r\nAddDir1=Logs,*.log,-1,-1,0\r\n");
#ifdef _WIN32
    // Held by another program that shares nothing.
    UnreadableFile held(site_ / "Report.ini");
    const std::string reason = "";
#else
    // Larger than the profile reader reads (root reads every file).
    WriteFile(site_ / "Report.ini", "[ReportSettings]\r\nReportsDir=Other\r\n" + std::string(17 << 20, ';'));
    const std::string reason = ": is larger than 16 MiB";
#endif
    const std::string problem =
        "Report.ini cannot be read, the report is made with the default settings: " + InSite("Report.ini") + reason;
    const ProgramRun check = RunIn(site_.Path(), "--check");
    EXPECT_EQ(check.Status, 1) << check.Out << check.Err;
    const Lines checked = testsupport::LinesStartingWith(testsupport::SplitLines(check.Out), "! ");
    ASSERT_EQ(checked.size(), 1u) << check.Out;
    EXPECT_EQ(checked[0].rfind(problem, 0), 0u) << checked[0];

    const ProgramRun run = RunIn(site_.Path(), "--batch /e=E-1 --description x");
    EXPECT_EQ(run.Status, 3) << run.Out << run.Err;
    const Lines out = testsupport::SplitLines(run.Out);
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "Creating report started...");
    EXPECT_EQ(out[1].rfind(problem, 0), 0u) << out[1];
    EXPECT_EQ(run.Err.rfind("casewright: warning: " + problem, 0), 0u) << run.Err;
    EXPECT_EQ(testsupport::SplitLines(run.Err).size(), 1u) << run.Err;
    ASSERT_EQ(Zips().size(), 1u);  // the default reports directory
    EXPECT_EQ(out.back(), "Archive: " + Zips()[0].string());
    EXPECT_EQ(ArchiveNames(Zips()[0]), (Lines{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}));
}

// Without a window nobody sees what a malformed /d= or /t= would become: it
// is bad usage, and nothing is written.
TEST_F(ProgramOutcome, PresetsThatAreNotExactlyADateOrATimeAreBadUsage) {
    const char* const bad[] = {
        "/d=2026-01-01", "/d=1.1", "/d=15.03.04",  "/d=31.04.2004", "/d=29.02.2025", "/d=32.13.1969", "/d=1.1.1969",
        "/d=1.1.2038",   "/d=",    "/d=+1.1.2004", "/d= 1.1.2004",  "/d=1.1.2004x",  "/d=001.1.2004", "-d=1.1.02004",
        "/t=7h",         "/t=9",   "/t=",          "/t=24:00:00",   "/t=12:60:00",   "/t=12:00:60",   "/t=-1:00:00",
        "/t=1:2:3:4",    "/t=1:2", "/t=001:00:00", "/t=12:00:00 ",
    };
    for (const char* flag : bad) {
        SCOPED_TRACE(flag);
        for (const char* mode : {"--batch /e=E-1 --description x ", "--check "}) {
            const ProgramRun run = RunIn(site_.Path(), mode + std::string("\"") + flag + "\"");
            EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err.rfind("casewright: " + std::string(flag + 1), 0), 0u) << run.Err;
        }
        EXPECT_TRUE(Zips().empty());
        ExpectWorkingDirectoryClean();
    }
    // The exact forms are taken, the latest leap day and second included.
    const ProgramRun made =
        RunIn(site_.Path(), "--batch /e=E-1 --description x /d=29.2.2024 /t=23:59:59 /d=1.01.1971 -t=0:0:0");
    EXPECT_EQ(made.Status, 0) << made.Err;
    ASSERT_EQ(Zips().size(), 1u);
    const std::string info = ArchiveEntry(Zips()[0], "IncidentInfo.txt");
    EXPECT_TRUE(Contains(info, "Date:       Friday, January 01, 1971\r\nTime:       00:00:00\r\n")) << info;
}

// Messages name the file and the system's reason, on a line of their own.
TEST_F(ProgramOutcome, AMissingDescriptionFileIsNamedWithTheReason) {
    const ProgramRun run = RunIn(site_.Path(), "--batch /e=E-1 --description-file gone.txt");
    EXPECT_EQ(run.Status, 2);
    const Lines err = testsupport::SplitLines(run.Err);
    ASSERT_EQ(err.size(), 2u) << run.Err;
    EXPECT_EQ(err[0], "casewright: cannot read the description file");
    EXPECT_EQ(err[1], "casewright: " + InSite("gone.txt") + ": No such file or directory");
    EXPECT_TRUE(Zips().empty());
}

// The check says beforehand what would refuse a report.
TEST_F(ProgramOutcome, TheCheckNamesALockFileThatCannotBeLocked) {
    fs::create_directory(site_ / "Casewright.lock");
    const ProgramRun run = RunIn(site_.Path(), "--check");
    EXPECT_EQ(run.Status, 1);
    EXPECT_EQ(testsupport::LinesStartingWith(testsupport::SplitLines(run.Out), "! "),
              Lines{"Casewright.lock: " + InSite("Casewright.lock") +
                    " is a directory: a report is refused, no lock can be taken"});
    EXPECT_TRUE(fs::is_directory(site_ / "Casewright.lock"));
}

// -C enters the site first, wherever it stands on the line and relative to
// the directory before, so that a menu entry or a control program started
// elsewhere makes the site's report; nothing is written where it started.
TEST_F(ProgramOutcome, DashCEntersTheSiteBeforeTheReport) {
    TempDir elsewhere;
    const std::string site = "\"" + site_.Str() + "\"";
    const std::string parent = "\"" + site_.Path().parent_path().string() + "\"";
    const std::string name = "\"" + site_.Path().filename().string() + "\"";
    for (const std::string& args :
         {"-C " + site + " --batch /e=E-1 --description x", "--batch /e=E-1 --description x -C=" + site,
          "-C " + parent + " --batch -C " + name + " /e=E-1 --description x"}) {
        SCOPED_TRACE(args);
        for (const fs::path& zip : Zips()) fs::remove(zip);
        const ProgramRun run = RunIn(elsewhere.Path(), args);
        EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
        EXPECT_EQ(run.Err, "");
        const auto zips = Zips();
        ASSERT_EQ(zips.size(), 1u) << run.Out << run.Err;
        const Lines out = testsupport::SplitLines(run.Out);
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back(), "Archive: " + zips[0].string());
        EXPECT_EQ(ArchiveNames(zips[0]), (Lines{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log"}));
        ExpectWorkingDirectoryClean();
        EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
    }
}

// A directory of -C that cannot be entered ends the program before anything
// else, naming the directory as given and the system's reason.
TEST_F(ProgramOutcome, ADirectoryOfDashCThatCannotBeEnteredIsBadUsage) {
    TempDir elsewhere;
    WriteFile(elsewhere / "file", "not a directory");
    struct Case {
        std::string Directory;
        std::string Reason;  // the system's text, where both builds give it alike
    };
    const Case cases[] = {
        {InSite("gone"), "No such file or directory"},
        {"gone", "No such file or directory"},
        {(elsewhere / "file").string(), "Not a directory"},
    };
    std::vector<std::string> modes = {"--batch /e=E-1 --description x", "--check"};
#ifndef _WIN32
    modes.push_back("/e=E-1");  // the window, which without a display says it on standard error alone
#endif
    for (const Case& c : cases) {
        for (const std::string& mode : modes) {
            SCOPED_TRACE(c.Directory + " " + mode);
            const ProgramRun run = RunIn(elsewhere.Path(), "-C \"" + c.Directory + "\" " + mode);
            EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
            EXPECT_EQ(run.Out, "");
            const Lines err = testsupport::SplitLines(run.Err);
            ASSERT_EQ(err.size(), 2u) << run.Err;
            EXPECT_EQ(err[0], "casewright: cannot enter the directory of -C");
#ifdef _WIN32
            EXPECT_EQ(err[1].rfind("casewright: " + c.Directory + ": ", 0), 0u) << err[1];
            EXPECT_GT(err[1].size(), ("casewright: " + c.Directory + ": ").size()) << err[1];
#else
            EXPECT_EQ(err[1], "casewright: " + c.Directory + ": " + c.Reason);
#endif
        }
    }
    EXPECT_TRUE(Zips().empty());
    ExpectWorkingDirectoryClean();
}

// The words of two hyphens are the program's own: a misspelt one ends the
// program with status 2 before any window or report, names the word and
// points to --help. Single-letter flags that mean nothing are ignored.
TEST_F(ProgramOutcome, AnUnknownWordOfTwoHyphensIsBadUsageInEveryMode) {
    struct Case {
        const char* Args;
        const char* Error;
    };
    const Case cases[] = {
        {"--bacth /e=E-1 --description x", "unknown option --bacth"},
        {"--batch --bacth /e=E-1 --description x", "unknown option --bacth"},
        {"--batch /e=E-1 --description x --splt", "unknown option --splt"},
        {"--check --verbose", "unknown option --verbose"},
        {"/e=E-1 --foo=bar", "unknown option --foo=bar"},
        {"/e=E-1 --split", "--split goes with --batch"},
        {"/e=E-1 --description x", "--description goes with --batch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args);
        const ProgramRun run = RunIn(site_.Path(), c.Args);
        EXPECT_EQ(run.Status, 2) << run.Out << run.Err;
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, "casewright: " + std::string(c.Error) + "\nTry 'casewright --help' for more information.\n");
    }
    // Flags of one letter keep their rule: what means nothing is ignored.
    const ProgramRun run = RunIn(site_.Path(), "--batch /e=E-1 --description x -x /C /q=1");
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(Zips().size(), 1u);
}

// As GNU tools give them: the usage with every form and the exit statuses of
// every mode on standard output, and the version line first, then the
// copyright and the licence.
TEST_F(ProgramOutcome, HelpAndVersionAsGnuToolsGiveThem) {
    std::string help;
    for (const char* word : {"--help", "-h", "/?", "/e=E-1 --help", "--batch -h"}) {
        SCOPED_TRACE(word);
        const ProgramRun run = RunIn(site_.Path(), word);
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");
        if (help.empty()) help = run.Out;
        EXPECT_EQ(run.Out, help);
    }
    EXPECT_EQ(help.rfind("Usage: casewright [-C DIR] [/d=DD.MM.YYYY] [/t=H:M:S] [/e=CODE]\n", 0), 0u) << help;
    for (const char* part :
         {"  or:  casewright [-C DIR] --batch [/d=DD.MM.YYYY] [/t=H:M:S] [/e=CODE]\n"
          "           (--description TEXT | --description-file FILE) [--split]\n",
          "  or:  casewright [-C DIR] --check [/d=DD.MM.YYYY] [/t=H:M:S]\n",
          "  or:  casewright --help | -h | /? | --version\n", "  -C DIR, -C=DIR ", "  --split ",
          "  --description TEXT, --description=TEXT\n", "  --description-file FILE, --description-file=FILE\n",
          "  -h, /?, --help ", "  --version ", "\nExit status:\n  window:   0 ", "\n  --batch:  0 a complete report",
          "; 3 a report was made", "; 1 no report was made", "; 2 bad usage or input",
          "\n  --check:  0 no problem; 1 a problem", "\n  --help, --version: 0.\n",
#ifdef _WIN32
          "see README.txt beside\ncasewright.exe.\n"
#else
          "see man casewright.\n"
#endif
         }) {
        EXPECT_NE(help.find(part), std::string::npos) << "\"" << part << "\" not in\n" << help;
    }
    for (const std::string& line : testsupport::SplitLines(help)) EXPECT_LE(line.size(), 79u) << line;

    const ProgramRun version = RunIn(site_.Path(), "--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Err, "");
    const Lines lines = testsupport::SplitLines(version.Out);
    ASSERT_GE(lines.size(), 3u) << version.Out;
    EXPECT_EQ(lines[0], "casewright 0.87.01");
    EXPECT_EQ(lines[1], "Copyright (C) 2026 The Casewright developers");
    EXPECT_EQ(lines[2], "License MIT: <https://opensource.org/license/mit>");
}

// "One thread per processor" counts the processors the program may run on:
// taskset on Linux, the affinity mask a child takes from its parent (as with
// start /affinity) on Windows. The system information keeps the machine's
// count.
TEST_F(ProgramOutcome, OneThreadPerProcessorCountsTheProcessorsTheProgramMayUse) {
    const std::vector<int> usable = UsableProcessors();
    ASSERT_FALSE(usable.empty());
    const std::vector<int> two(usable.begin(), usable.begin() + (usable.size() > 1 ? 2 : 1));
#ifdef _WIN32
    // The child takes its parent's mask.
    ScopedAffinity narrowed(two);
    ASSERT_TRUE(narrowed.Ok());
    const std::string launcher;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::string machine = std::to_string(info.dwNumberOfProcessors);
#else
    std::string launcher = "taskset -c " + std::to_string(two[0]);
    if (two.size() > 1) launcher += "," + std::to_string(two[1]);
    const std::string machine = std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
#endif
    // Two of them where there are two, else the one.
    const std::string threads =
        usable.size() > 1 ? "    2 threads compress the archive\n" : "    1 thread compresses the archive\n";
    const ProgramRun check = RunIn(site_.Path(), "--check", launcher);
    const ProgramRun run = RunIn(site_.Path(), "--batch /e=E-1 --description x", launcher);
    EXPECT_NE(check.Out.find("CompressionThreads=0\n" + threads), std::string::npos) << check.Out << check.Err;
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    ASSERT_EQ(Zips().size(), 1u);
    const std::string sysInfo = ArchiveEntry(Zips()[0], "SysInfo.txt");
    EXPECT_TRUE(Contains(sysInfo, "Number of CPUs: " + machine + "\r\n")) << sysInfo;
}

}  // namespace
