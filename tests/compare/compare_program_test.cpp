// casewright --compare on reports the real program makes of a site before
// and after changes, on both builds (the Windows one under wine): the
// output, the exit bits, split sets, bare listings, damaged inputs and
// usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "compare/zip_reader.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace testsupport;
using Lines = std::vector<std::string>;

// The fixed time zone keeps the times in reports and listings independent of the host's setting.
// CASEWRIGHT_REGISTRY is added only when a file is named: Report() names one, while Compare() and
// the usage tests leave it out.
ProgramRun RunIn(const fs::path& dir, const std::string& args, const std::string& registryFile = "") {
    const std::string registry = registryFile.empty() ? "" : "CASEWRIGHT_REGISTRY=" + ShQuote(registryFile);
    return RunProgramIn(CASEWRIGHT_EXE, dir, args, "TZ=Europe/Berlin " + registry);
}

// Matches a whole line, so text added to either end of an expected line makes it fail. Contains()
// below is for messages of which only a part is fixed.
bool Has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// SetUp() writes this key into Report.ini and SetMachineValues() stores the values beneath it.
// Both must use the same name, or the reports would not show the values a test has set.
const char* const kKey = "Software\\CasewrightCompareTest";

// A site with three listed folders and the machine's values; reports are
// made with --batch and kept outside the site, one name each.
class CompareProgram : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(site_ / "Reports");
        WriteFile(site_ / "Machine/Bin/controller.exe", "controller v1");
        WriteFile(site_ / "Machine/Bin/motion.dll", "motion v1");
        WriteFile(site_ / "Machine/Bin/tool.exe", "tool v1");
        WriteFile(site_ / "Machine/Bin/readme.txt", "read me");
        // Nine bytes with the newline. ChangeSite() makes it 19, which is where the "size 9 -> 19"
        // of the first test comes from.
        WriteFile(site_ / "Machine/Config/machine.cfg", "speed=10\n");
        WriteFile(site_ / "Machine/Logs/shift.log", "shift 1\n");
        // The text ends with a line break and has a single section, so a test can append another
        // setting, as the split test does with AddDir1. ReportsDir must stay the folder that
        // Report() empties.
        WriteFile(site_ / "Report.ini", std::string("[ReportSettings]\r\nInfoDir1=Machine/Bin\r\n") +
                                            "InfoDir2=Machine/Config\r\nInfoDir3=Machine/Logs\r\n" +
                                            "ReportsDir=Reports\r\nSystemIntegrationRegistryPath=" + kKey + "\r\n");
        SetMachineValues(123456, 1000, 5);
    }

    // Sets the three values as the next Report() shall find them. They are written together on
    // every call, so nothing from an earlier step or test remains among them.
    void SetMachineValues(unsigned serial, unsigned printCounter, unsigned option1) {
#ifdef _WIN32
        HKEY key = nullptr;
        const std::string path = std::string(kKey) + "\\SystemIntegration";
        // Opens the key if it is already there. A failed ASSERT leaves only this helper, not the
        // test that called it.
        ASSERT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        // The first element spells out the pair type because the element type of the list is
        // deduced from it; the two braced ones after it are converted to it.
        for (auto [name, value] : {std::pair<const char*, unsigned>{"SerialNumber", serial},
                                   {"PrintCounter", printCounter},
                                   { "OptionWord1",
                                     option1 }}) {
            // The registry takes the value as raw bytes, so it needs an object of exactly the
            // DWORD type whose address and size can be passed.
            const DWORD v = value;
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
        }
        RegCloseKey(key);
#else
        char text[512];
        // A .reg file writes dwords as eight hexadecimal digits: serial 123456 becomes 0001e240
        // and counter 1000 becomes 000003e8.
        std::snprintf(text, sizeof text,
                      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\%s\\SystemIntegration]\r\n"
                      "\"SerialNumber\"=dword:%08x\r\n\"PrintCounter\"=dword:%08x\r\n\"OptionWord1\"=dword:%08x\r\n",
                      kKey, serial, printCounter, option1);
        WriteFile(registry_, text);
#endif
    }

    // A report of the site as it stands, moved to reports_/name (its
    // volumes beside it under the same name).
    fs::path Report(const std::string& name, bool split = false) {
        // --batch makes the report without questions, and the registry file goes along so that the
        // values of the last SetMachineValues() call are used.
        const ProgramRun run =
            RunIn(site_.Path(), std::string("--batch /e=E-1 --description x") + (split ? " --split" : ""),
                  registry_.string());
        EXPECT_EQ(run.Status, 0) << run.Err;
        fs::path zip;
        // The files are moved out of Reports, not copied, so the next call finds only what its own
        // run has made.
        for (const auto& file : fs::directory_iterator(site_ / "Reports")) {
            const std::string ext = file.path().extension().string();
            // The .zip and its volumes get the same stem and keep their extensions. The reader
            // looks for split.000 beside split.zip, so a set with mixed names could not be read.
            fs::path target = reports_ / (name + ext);
            fs::rename(file.path(), target);
            if (ext == ".zip") zip = target;
        }
        // EXPECT and not ASSERT, since ASSERT may only be used in functions that return void. On
        // failure the caller gets an empty path.
        EXPECT_FALSE(zip.empty()) << run.Out << run.Err;
        return zip;
    }

    // Runs inside reports_, so the tests pass bare names and the messages repeat them: "NEW
    // split.zip", without a temporary folder that differs from run to run.
    ProgramRun Compare(const std::string& args) { return RunIn(reports_.Path(), "--compare " + args); }

    // The changes of a service visit: a replaced .dll, a changed config, a
    // new log, a removed file, a moved .exe.
    void ChangeSite() {
        // A .dll is listed with a CRC, so this shows as changed (C). The .cfg below has none, so
        // its new size makes it only possibly changed (P).
        WriteFile(site_ / "Machine/Bin/motion.dll", "motion v2 with more");
        WriteFile(site_ / "Machine/Config/machine.cfg", "speed=12\nmode=fast\n");
        WriteFile(site_ / "Machine/Logs/service.log", "service visit\n");
        fs::remove(site_ / "Machine/Bin/readme.txt");
        // The folder has to exist first, as fs::rename does not create it. The rename keeps the
        // content, so CRC and size stay alike and the pair is reported as one moved file.
        fs::create_directories(site_ / "Machine/Bin/Tools");
        fs::rename(site_ / "Machine/Bin/tool.exe", site_ / "Machine/Bin/Tools/tool.exe");
    }

    TempDir site_;
    TempDir reports_;
    // Initialised from reports_, so it must be declared after it. The file lies outside the site
    // and does not turn up among the site's files.
    fs::path registry_ = reports_ / "machine.reg";
};

const char kSep = platform::kPathSeparator;
// Spells a site path as the build under test lists it. The search starts at index 8, just past
// "Machine/", so "Machine/Bin/Tools/tool.exe" becomes "Machine/Bin\Tools\tool.exe" on Windows and
// stays as it is on Linux. The argument must therefore begin with "Machine/" and a folder name.
std::string P(const std::string& path) {
    std::string p = path;
    // The first part is the configured folder as Report.ini spells it.
    for (std::size_t i = path.find('/', 8); i != std::string::npos && i < p.size(); i = p.find('/', i + 1)) p[i] = kSep;
    return p;
}

// Makes the reports one after another from the same site, so each pair differs only by the steps
// between the two Report() calls. NEW is the first argument of --compare and OLD the second.
TEST_F(CompareProgram, ChangesBetweenTwoReportsAreListedByKindWithTheirBits) {
    Report("before");
    ChangeSite();
    SetMachineValues(123456, 1250, 5);  // a counter moves on its own
    Report("after");
    SetMachineValues(123456, 1300, 7);  // an option word is a difference
    Report("optioned");

    // A report against itself is the base line: zero in each count and status 0.
    const ProgramRun same = Compare("before.zip before.zip");
    EXPECT_EQ(same.Status, 0) << same.Out << same.Err;
    EXPECT_EQ(SplitLines(same.Out).at(0),
              "Summary: files 0 changed, 0 possibly changed, 0 added, 0 removed, 0 moved; system 0 differences; "
              "machine values 0 differences");

    const ProgramRun run = Compare("after.zip before.zip");
    // 1 stands for changed or possibly changed files, 2 for added or moved ones, 4 for removed
    // ones. The counter that moved adds nothing; otherwise 8 would be set too.
    EXPECT_EQ(run.Status, 1 | 2 | 4) << run.Out << run.Err;
    const Lines lines = SplitLines(run.Out);
    ASSERT_FALSE(lines.empty()) << run.Err;
    EXPECT_EQ(lines[0],
              "Summary: files 1 changed, 1 possibly changed, 1 added, 1 removed, 1 moved; system 0 differences; "
              "machine values 0 differences (and 1 counter moved, not counted)")
        << run.Out;
    // Only the beginnings are compared, because the lines go on with CRCs and with file times that
    // depend on when the test ran.
    auto startsWith = [&](const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(startsWith("C " + P("Machine/Bin/motion.dll") + "  crc ")) << run.Out;
    EXPECT_TRUE(startsWith("P " + P("Machine/Config/machine.cfg") + "  size 9 -> 19")) << run.Out;
    EXPECT_TRUE(startsWith("A " + P("Machine/Logs/service.log") + "  size 14, time ")) << run.Out;
    EXPECT_TRUE(startsWith("R " + P("Machine/Bin/readme.txt") + "  size 7, time ")) << run.Out;
    EXPECT_TRUE(startsWith("M " + P("Machine/Bin/Tools/tool.exe") + "  from " + P("Machine/Bin/tool.exe") + ", crc "))
        << run.Out;
    EXPECT_TRUE(Has(lines, "V Print Counter:  1000 -> 1250  (+250, a counter: not counted)")) << run.Out;

    // Between these two the print counter goes from 1250 to 1300 and the option word from 5 to 7.
    // Only the option word counts, so the status is 8 and no file bit is set.
    const ProgramRun optioned = Compare("optioned.zip after.zip");
    EXPECT_EQ(optioned.Status, 8) << optioned.Out << optioned.Err;
    EXPECT_TRUE(Has(SplitLines(optioned.Out), "V Option Word 1:  5 -> 7")) << optioned.Out;

    // Another machine: said first, before the sections.
    SetMachineValues(654321, 1300, 7);
    Report("other-machine");
    const ProgramRun other = Compare("other-machine.zip optioned.zip");
    EXPECT_EQ(other.Status, 8) << other.Out << other.Err;
    const Lines otherLines = SplitLines(other.Out);
    ASSERT_GE(otherLines.size(), 2u);
    EXPECT_EQ(otherLines[1], "Warning: the reports come from two machines: Serial Number 123456 in OLD, 654321 in NEW");
    EXPECT_TRUE(Has(otherLines, "V Serial Number:  123456 -> 654321")) << other.Out;

    // The other way round: what was added is removed.
    EXPECT_EQ(Compare("before.zip optioned.zip").Status, 1 | 2 | 4 | 8);
}

// A bare listing holds files only, so the file bits are the same as between two reports, while
// system and machine values are skipped with a note and 8 cannot be set.
TEST_F(CompareProgram, AReportAgainstABareListingAndAsJson) {
    const fs::path before = Report("before");
    // The technician's known-good listing: DirInfo.txt of the first report.
    compare::ZipReader zip;
    std::string error, listing;
    ASSERT_TRUE(zip.Open(before.string(), error)) << error;
    ASSERT_TRUE(zip.Read("DirInfo.txt", listing, error)) << error;
    // Saved before ChangeSite() and read from the first report, so the listing shows the site as
    // it was before the visit.
    WriteFile(reports_ / "DirInfo.txt", listing);
    ChangeSite();
    Report("after");

    const ProgramRun run = Compare("after.zip DirInfo.txt");
    EXPECT_EQ(run.Status, 1 | 2 | 4) << run.Out << run.Err;
    const Lines lines = SplitLines(run.Out);
    EXPECT_TRUE(Has(lines, "Note: system not compared: OLD is a bare listing")) << run.Out;
    EXPECT_TRUE(Has(lines, "Note: machine values not compared: OLD is a bare listing")) << run.Out;

    const ProgramRun json = Compare("after.zip DirInfo.txt --json");
    EXPECT_EQ(json.Status, 1 | 2 | 4) << json.Err;
    // The output goes through a file, which spares a second round of shell quoting and lets the
    // host's Python read what the Windows build wrote under wine.
    WriteFile(reports_ / "out.json", json.Out);
    std::string checked;
    // Python's own parser proves that the output is valid JSON. Indexing the files by kind works
    // because ChangeSite() yields exactly one of each kind. Backslashes are turned into slashes
    // before the path check, so one script serves both builds. The counters are 0 because the
    // machine values are not compared here.
    const int status =
        RunHost("python3 -c " +
                    ShQuote("import json,sys\n"
                            "d = json.load(open(sys.argv[1], encoding='utf-8'))\n"
                            "assert d['summary'] == {'changed': 1, 'possibly_changed': 1, 'added': 1, 'removed': 1,"
                            " 'moved': 1, 'system': 0, 'machine_values': 0, 'counters': 0}, d['summary']\n"
                            "assert d['exit_status'] == 7\n"
                            "assert d['new']['kind'] == 'report' and d['old']['kind'] == 'listing'\n"
                            "kinds = {f['kind']: f for f in d['files']}\n"
                            "m = kinds['moved']\n"
                            "assert m['old_path'].replace('\\\\', '/').endswith('Bin/tool.exe'), m\n"
                            "assert m['old']['crc'] == m['new']['crc'] and len(m['new']['crc']) == 8\n"
                            "assert kinds['added']['old'] is None and kinds['removed']['new'] is None\n"
                            "assert kinds['possibly_changed']['new']['crc'] is None\n"
                            "assert d['system'] == [] and d['machine_values'] == []\n"
                            "print('ok')\n") +
                    " " + ShQuote(HostPath(reports_ / "out.json")),
                &checked);
    EXPECT_EQ(status, 0) << checked << "\n" << json.Out;
}

TEST_F(CompareProgram, ASplitSetIsReadWithItsVolumes) {
    // Data that deflate cannot shrink: the report needs three volumes.
    std::string noise(3'000'000, '\0');
    std::uint32_t x = 12345;
    // A linear congruential generator with a fixed seed, so the data are the same on every run.
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    WriteFile(site_ / "Machine/Logs/big.trc", noise);
    // WriteFile() gets the complete text, so the settings of SetUp() are read back and the new
    // line is put behind them.
    WriteFile(site_ / "Report.ini", ReadFile(site_ / "Report.ini") + "AddDir1=Machine/Logs,*.trc,-1,-1,0\r\n");
    Report("plain");
    ChangeSite();
    const fs::path split = Report("split", true);
    ASSERT_TRUE(fs::exists(reports_ / "split.000")) << "no volumes";

    const ProgramRun run = Compare("split.zip plain.zip");
    EXPECT_EQ(run.Status, 1 | 2 | 4) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Out, "NEW: split.zip (report of the ")) << run.Out;
    // The number of volumes is left open. Seven files is what the three folders hold after
    // ChangeSite(): three in Bin with Tools, one in Config and three in Logs.
    EXPECT_TRUE(Contains(run.Out, " volumes, 7 files)")) << run.Out;

    // A volume named in place of its .zip is refused with a message that says what it is.
    const ProgramRun volume = Compare("split.000 plain.zip");
    EXPECT_EQ(volume.Status, 16) << volume.Out << volume.Err;
    EXPECT_TRUE(
        Contains(volume.Err, "NEW split.000: cannot be read as a report or listing: a volume of a split report"))
        << volume.Err;

    // With a volume gone the .zip still opens as a file, so the message must name the volume that
    // is missing and not just the archive.
    fs::remove(reports_ / "split.000");
    const ProgramRun missing = Compare("split.zip plain.zip");
    EXPECT_EQ(missing.Status, 16) << missing.Out << missing.Err;
    EXPECT_TRUE(Contains(missing.Err, "NEW split.zip: cannot be read as a report or listing: the volume split.000"))
        << missing.Err;
}

TEST_F(CompareProgram, WhatCannotBeReadIsNamedWithStatus16) {
    const fs::path before = Report("before");
    const std::string bytes = ReadFile(before);
    // A ZIP file ends with its end of central directory record, 22 bytes when it has no comment,
    // so a cut of 30 bytes reaches into the directory as well.
    WriteFile(reports_ / "truncated.zip", bytes.substr(0, bytes.size() - 30));
    std::string corrupt = bytes;
    // XOR with a value other than zero alters each byte it touches, whatever it was before. The
    // range lies near the front, so the records at the end of the archive stay readable and the
    // damage shows only in an entry.
    for (std::size_t i = 60; i < 200 && i < corrupt.size(); ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    WriteFile(reports_ / "corrupt.zip", corrupt);
    // Each message must tell which side failed, so the bad file stands as NEW in some rows and as
    // OLD in others. Err holds the start of the message; the detail after it may vary.
    struct Case {
        const char* Args;
        const char* Err;
    } cases[] = {
        {"truncated.zip before.zip", "casewright: NEW truncated.zip: cannot be read as a report or listing: "},
        {"before.zip corrupt.zip", "casewright: OLD corrupt.zip: cannot be read as a report or listing: damaged "},
        {"missing.zip before.zip", "casewright: NEW missing.zip: cannot be read as a report or listing: cannot open"},
        {"before.zip missing.txt", "casewright: OLD missing.txt: cannot be read as a report or listing: cannot open"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Compare(c.Args);
        EXPECT_EQ(run.Status, 16) << c.Args << "\n" << run.Out << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Err)) << c.Args << "\n" << run.Err;
        // Nothing is printed on standard output, so a script cannot take a partial summary for a
        // result.
        EXPECT_EQ(run.Out, "") << c.Args;
    }
}

TEST_F(CompareProgram, BadUsageIs64InThisModeAndHelpListsTheStatuses) {
    // An empty file is accepted as a listing without files: the runs further down compare it with
    // itself and expect status 0. The refusals in the table thus come from the arguments and not
    // from the file.
    WriteFile(reports_ / "a.txt", "");
    // The unknown option stands before, between and after the other arguments, as the status must
    // be 64 wherever it is found. --json without --compare gives 2, because the mode with status
    // 64 was never chosen.
    struct Case {
        const char* Args;
        int Status;
        const char* Err;
    } cases[] = {
        {"--compare", 64, "--compare needs two files: NEW OLD"},
        {"--compare a.txt", 64, "--compare needs two files: NEW OLD"},
        {"--compare a.txt a.txt --frobnicate", 64, "unknown option --frobnicate"},
        {"--compare --frobnicate a.txt a.txt", 64, "unknown option --frobnicate"},
        {"--frobnicate --compare a.txt a.txt", 64, "unknown option --frobnicate"},
        {"--compare a.txt a.txt /e=E-1", 64, "unexpected argument /e=E-1"},
        {"--compare a.txt a.txt --batch", 64, "--batch does not go with --compare"},
        {"--compare a.txt a.txt --code-page 932", 64, "--code-page 932 is not a code page this program reads"},
        {"--compare a.txt a.txt --code-page=abc", 64, "--code-page needs a number"},
        {"--json", 2, "--json goes with --compare"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunIn(reports_.Path(), c.Args);
        EXPECT_EQ(run.Status, c.Status) << c.Args << "\n" << run.Err;
        EXPECT_TRUE(Contains(run.Err, c.Err)) << c.Args << "\n" << run.Err;
    }
    // The options of the mode may also stand before NEW OLD, as operators type them.
    for (const char* args : {"--compare a.txt a.txt --code-page 1250", "--compare --code-page 1250 a.txt a.txt",
                             "--compare --code-page=1250 --json a.txt a.txt", "--json --compare a.txt a.txt",
                             "--compare -C . a.txt a.txt"}) {
        const ProgramRun run = RunIn(reports_.Path(), args);
        EXPECT_EQ(run.Status, 0) << args << "\n" << run.Err;
        EXPECT_EQ(run.Err, "") << args;
        // The first character is enough to see that --json took effect in either position; the
        // text output starts with "Summary".
        if (std::string(args).find("--json") != std::string::npos) {
            EXPECT_EQ(run.Out.substr(0, 1), "{") << args;
        }
    }
    const ProgramRun help = RunIn(reports_.Path(), "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(Contains(help.Out, "  --compare: 0 nothing differs; else the sum of 1 files changed")) << help.Out;
    EXPECT_TRUE(Contains(help.Out, "  --batch:  0 a complete report was made")) << help.Out;
}

}  // namespace
