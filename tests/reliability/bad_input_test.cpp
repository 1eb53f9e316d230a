// Bad input from outside: Report.ini in every broken shape, a broken machine
// registry store, and command-line values out of every range. Each report
// still comes out, valid, with what could be read.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "app/batch.h"
#include "app/command_line.h"
#include "incident/incident_info.h"
#include "tests/reliability/reliability_support.h"

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::ScopedCwd;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

// Splits at CR LF and keeps empty lines, so that line numbers stay true. Text after the last CR LF
// is dropped: "a\r\n\r\nb" gives "a" and "". A lone CR or LF stays inside its line.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Puts the byte-order mark FF FE first and a zero byte after each character, which is right for
// ASCII only. The result has 2 + 2 * n bytes, a size the cut-off store below counts on.
std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Gives each test a fresh directory as its working directory, with two possible report directories
// and two files to add. Report() runs one job there, checks what must hold for every report, and
// leaves the messages in front_ and the settings read in settings_ for the test to look at.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Reports");
        fs::create_directories(dir_ / "Other");
        WriteFile(dir_ / "a.txt", "a");
        WriteFile(dir_ / "b.txt", "b");
    }

    // One report; the job must end as always, every archive must be valid.
    // Returns the archive made (empty when none was).
    fs::path Report(const std::string& reportsDir = "Reports") {
        // Archives of an earlier run would be counted as this one's, so all three places where a
        // report may land are emptied first.
        for (const fs::path& d : {dir_ / "Reports", dir_ / "Other", dir_.Path()})
            for (const auto& zip : FilesEndingWith(d, ".zip")) fs::remove(zip);
        front_.Clear();
        QuickDoc doc(&front_);
        RunReport(doc);
        // The document ends with this function; the copy lets the test compare the settings
        // afterwards.
        settings_ = doc.GetSettings();
        EXPECT_EQ(front_.Statuses().back(), "Ready");
        ExpectTextFilesRemoved(dir_.Path());
        // An empty name stands for the working directory itself, where a quoted empty ReportsDir
        // puts the archive.
        const auto zips = ExpectOnlyValidArchives(reportsDir.empty() ? dir_.Path() : dir_ / reportsDir);
        // Two archives count as a failure just as none does; callers must check for the empty path
        // before opening it.
        return zips.size() == 1 ? zips[0] : fs::path();
    }

    // The order matters: cwd_ is built from dir_, and as members are destroyed in reverse it ends
    // before the directory does.
    TempDir dir_;
    ScopedCwd cwd_{dir_.Path()};
    ScriptedFrontEnd front_;
    ReportSettings settings_;
};

TEST_F(BadInput, BrokenReportIni) {
    // Names Other and not the default Reports, so the place of the archive alone tells whether the
    // section was read.
    const std::string section = "[ReportSettings]\r\nReportsDir=Other\r\nAddFile1=a.txt\r\n";
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* ReportsDir;  // where the archive must be
        Names AddFiles;
    };
    const std::string noise = NoiseBytes(64 * 1024, 3);
    // One line of 1,048,576 characters, used as junk between the keys and as a value of InfoDir1.
    const std::string longLine(1 << 20, 'L');
    // The length 55 in the NUL case is 17 + 17 + 14 + 1 + 6 and must follow any change of that
    // text; without it the string would end at the NUL. The value itself does end there, giving
    // a.txt. Of duplicated keys and sections the first one counts, so neither the second
    // ReportsDir nor AddFile2 of the second section has an effect. A section line without its
    // closing bracket is no section, which leaves the defaults.
    const Case cases[] = {
        {"missing", "", "Reports", {}},
        {"empty", "", "Reports", {}},
        {"binary garbage", noise, "Reports", {}},
        {"garbage before the section", noise + "\n" + section, "Other", {"a.txt"}},
        {"a NUL byte in a value",
         std::string("[ReportSettings]\nReportsDir=Other\nAddFile1=a.txt\0b.txt\n", 55),
         "Other",
         {"a.txt"}},
        {"very long lines",
         longLine + "\n[ReportSettings]\nInfoDir1=" + longLine + "\nReportsDir=Other\n" + longLine +
             "\nAddFile1=a.txt\n",
         "Other",
         {"a.txt"}},
        {"duplicated section and keys",
         "[ReportSettings]\nReportsDir=Other\nReportsDir=Reports\nAddFile1=a.txt\nAddFile1=b.txt\n"
         "[REPORTSETTINGS]\nAddFile2=b.txt\nReportsDir=Reports\n",
         "Other",
         {"a.txt"}},
        {"byte-order mark", "\xEF\xBB\xBF" + section, "Other", {"a.txt"}},
        {"CR-only line ends",
         "[ReportSettings]\rReportsDir=Other\rAddFile1=a.txt\rAddFile2=b.txt\r",
         "Other",
         {"a.txt", "b.txt"}},
        {"UTF-16 as Notepad saves it", Utf16Le(section), "Other", {"a.txt"}},
        {"empty quoted reports directory", "[ReportSettings]\nReportsDir=\"\"\nAddFile1=a.txt\n", "", {"a.txt"}},
        {"section without end", "[ReportSettings\nReportsDir=Other\n", "Reports", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(dir_ / "Report.ini");
        // "missing" and "empty" have the same bytes; the name alone decides whether the file
        // exists, so renaming the first case would turn it into the second.
        if (std::string(c.Name) != "missing") WriteFile(dir_ / "Report.ini", c.Bytes);
        const fs::path zip = Report(c.ReportsDir);
        // A broken file is passed over in silence; the user gets a report and no message.
        EXPECT_EQ(front_.Messages(), Names{});
        ASSERT_FALSE(zip.empty()) << "no archive in " << c.ReportsDir;
        EXPECT_EQ(settings_.AddFiles, c.AddFiles);
        // The long InfoDir1 may be shortened or left out, but no value longer than 255 characters
        // may come through.
        for (const std::string& value : settings_.InfoDirs) EXPECT_LE(value.size(), 255u);
        // The comparison includes the order: the three fixed texts first, then the added files as
        // the settings list them.
        Names names = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"};
        names.insert(names.end(), c.AddFiles.begin(), c.AddFiles.end());
        EXPECT_EQ(EntryNames(zip), names);
    }
}

TEST_F(BadInput, MalformedAddDirValuesAreReportedOneByOne) {
    WriteLog(dir_ / "Logs" / "x.log", "x", IncidentTime());
    WriteFile(dir_ / "Report.ini",
              "[ReportSettings]\n"
              "AddDir1=Logs,*.log,1,2\n"                                           // four fields
              "AddDir2=Lo'gs,*.log,1,2,0\n"                                        // apostrophe
              "AddDir3=,,,,\n"                                                     // nothing at all
              "AddDir4=Logs,*.log,99999999999999999999,-99999999999999999999,0\n"  // saturated: no window
              "AddDir5=Logs,*.log,x,1,0\n"                                         // not a number
              "AddDir6=Logs,*.log,-1,-1,2147483647\n"                              // offset far past the end
              "AddDir7=" +
                  std::string(300, ',') + "\n");
    const fs::path zip = Report();
    // Stops before the number, so that each expected message adds its own number and the value as
    // written.
    const std::string prefix = "Following entry of \"Report.ini\" has been skipped because of wrong syntax:\nAddDir";
    // Entries 4 and 6 are absent because their syntax is right, however odd their numbers. The 300
    // commas of entry 7 come back as 255, the longest value that is kept.
    EXPECT_EQ(front_.Messages(), (Names{prefix + "1=Logs,*.log,1,2", prefix + "2=Lo'gs,*.log,1,2,0", prefix + "3=,,,,",
                                        prefix + "5=Logs,*.log,x,1,0", prefix + "7=" + std::string(255, ',')}));
    ASSERT_FALSE(zip.empty());
    // AddDir4 has a window without bounds, AddDir6 starts past the end of the file.
    EXPECT_EQ(EntryNames(zip), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/x.log", "Logs/x.log"}));
}

// The machine values of a report made with the registry store holding bytes.
class BadRegistry : public BadInput {
protected:
    // The base must run first, as it prepares the directory. The path given here is the parent
    // key; the values lie in its subkey SystemIntegration, as Store() writes them.
    void SetUp() override {
        BadInput::SetUp();
        WriteFile(dir_ / "Report.ini", "[ReportSettings]\nSystemIntegrationRegistryPath=Software\\KOVA\n");
    }
    // Makes a complete registry export with one key. The line end after the values is added here,
    // so values must come without a final one.
    std::string Store(const std::string& values) const {
        return "Windows Registry Editor Version 5.00\r\n\r\n"
               "[HKEY_CURRENT_USER\\Software\\KOVA\\SystemIntegration]\r\n" +
               values + "\r\n";
    }
    // The base class is built first, so dir_ can be used here. The file need not exist yet; each
    // test writes its own.
    ScopedEnv registry_{"CASEWRIGHT_REGISTRY", (dir_ / "machine.reg").c_str()};
};

const char* const kValidValues =
    "\"SerialNumber\"=dword:0001e240\r\n"
    "\"PrintCounter\"=dword:00000007\r\n"
    "\"MeterCounter\"=hex(5):00,00,01,00\r\n"
    "\"WorkingHoursCounter\"=dword:00001c20\r\n"
    "\"OptionWord1\"=dword:00000001\r\n"
    "\"OptionWord2\"=dword:00000002\r\n"
    "\"OptionWord3\"=dword:00000003\r\n"
    "\"OptionWord4\"=dword:00000004\r\n"
    "\"OptionWord5\"=dword:00000005";
// In the order of the machine values, as shown in the report. The serial number 0x1e240 is 123456;
// hex(5) is a big-endian number, so 00,00,01,00 is 256; the working hours are held in seconds, and
// 0x1c20 = 7200 of them are 2 hours.
const char* const kValidTexts[] = {"123456", "7", "256", "2", "1", "2", "3", "4", "5"};

// A store is taken whole or not at all: one malformed line makes all values "Unknown", also those
// that stand intact before it.
TEST_F(BadRegistry, BrokenStoresGiveUnknownAndTheReportStillComesOut) {
    struct Case {
        const char* Name;
        std::string Bytes;
        bool Readable;
    };
    const std::string valid = Store(kValidValues);
    // The UTF-16 cut keeps the mark, all but the last three characters and one byte of the next,
    // so it ends in half a digit. The last case takes off the line end and four digits, which
    // leaves "dword:0000".
    const Case cases[] = {
        {"valid", valid, true},
        {"binary garbage", NoiseBytes(4096, 4), false},
        {"a malformed line", Store(std::string(kValidValues) + "\r\nthis is no value"), false},
        {"no header", valid.substr(valid.find("\r\n") + 2), false},
        {"UTF-16 cut at an odd byte", Utf16Le(valid).substr(0, 2 + 2 * (valid.size() - 3) + 1), false},
        {"a value line cut off at the end", valid.substr(0, valid.size() - 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(dir_ / "machine.reg", c.Bytes);
        const fs::path zip = Report();
        ASSERT_FALSE(zip.empty());
        EXPECT_EQ(front_.Messages(), Names{});
        const auto lines = CrLfLines(ArchiveEntry(zip, "IncidentInfo.txt"));
        ASSERT_GE(lines.size(), 21u);
        for (int i = 0; i < incident::kMachineValueCount; ++i)
            EXPECT_EQ(lines[12 + i].substr(15), c.Readable ? kValidTexts[i] : "Unknown") << lines[12 + i];
    }
    // A directory in place of the file exists but cannot be read as one. The file has to go first,
    // or the directory could not be made.
    fs::remove(dir_ / "machine.reg");
    fs::create_directory(dir_ / "machine.reg");
    const fs::path zip = Report();
    ASSERT_FALSE(zip.empty());
    EXPECT_NE(ArchiveEntry(zip, "IncidentInfo.txt").find("Serial Number: Unknown"), std::string::npos);
}

// However the store is cut off, a value is either the right number or
// "Unknown": a cut never turns into a wrong counter.
TEST_F(BadRegistry, AStoreCutAtAnyByteNeverGivesAWrongValue) {
    for (const std::string& full : {Store(kValidValues), Utf16Le(Store(kValidValues))}) {
        // Runs from the empty file up to the complete store. The reader is called directly, since
        // a whole report for each of the hundreds of cuts would take far too long.
        for (std::size_t cut = 0; cut <= full.size(); ++cut) {
            WriteFile(dir_ / "machine.reg", full.substr(0, cut));
            const incident::MachineValues values = incident::ReadMachineValues("Software\\KOVA");
            for (int i = 0; i < incident::kMachineValueCount; ++i) {
                // "Unknown" is right at any cut. The danger is a number that still looks whole:
                // dword:0001e24, one digit short, would read as 7716 in place of 123456.
                if (values.Texts[i] != "Unknown") {
                    ASSERT_EQ(values.Texts[i], kValidTexts[i])
                        << "value " << i << " of a store cut after " << cut << " bytes: " << full.substr(0, cut);
                }
            }
        }
    }
}

TEST_F(BadRegistry, LargeAndStrangeStores) {
    std::string many;
    // The values looked for come after these 5000, so the reader has to get through all of them.
    for (int i = 0; i < 5000; ++i) many += "\"V" + std::to_string(i) + "\"=dword:00000001\r\n";
    std::string longName = "\"" + std::string(100000, 'n') + "\"=hex:" + std::string(30000, '0') + "\r\n";
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Serial;
    } const cases[] = {
        {"thousands of other values", Store(many + kValidValues), "123456"},
        {"a very long name and data", Store(longName + kValidValues), "Unknown"},  // hex digits without commas
        {"larger than a store may be", Store(std::string(kValidValues) + "\r\n;" + std::string(17 << 20, 'c')),
         "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(dir_ / "machine.reg", c.Bytes);
        const fs::path zip = Report();
        ASSERT_FALSE(zip.empty());
        // The line end belongs to the search, so that a longer number beginning with the same
        // digits does not match.
        EXPECT_NE(ArchiveEntry(zip, "IncidentInfo.txt").find(std::string("Serial Number: ") + c.Serial + "\r\n"),
                  std::string::npos);
    }
}

// The incident lines a report shows for a command line.
std::vector<std::string> IncidentLinesFor(std::vector<std::string> arguments, const fs::path& dir) {
    // Takes the way of a start with a window: the command line fills the initial values of the
    // application, and these are copied to the scripted front end as if the user had left them
    // unchanged.
    CCasewrightApp app;
    const BatchOptions options = ExtractBatchOptions(arguments);
    EXPECT_EQ(options.Error, "");
    CCasewrightCommandLineInfo info(app);
    info.ParseCommandLine(arguments);
    ScriptedFrontEnd front;
    front.Incident.Date = app.InitialDate;
    front.Incident.Time = app.InitialTime;
    front.Incident.ErrorCode = app.InitialErrorCode;
    for (const auto& zip : FilesEndingWith(dir / "Reports", ".zip")) fs::remove(zip);
    QuickDoc doc(&front);
    RunReport(doc);
    EXPECT_EQ(front.Messages(), Names{});
    const auto zips = ExpectOnlyValidArchives(dir / "Reports");
    // The empty result makes the caller's check of the line count fail before it reaches for a
    // line.
    if (zips.size() != 1) return {};
    return CrLfLines(ArchiveEntry(zips[0], "IncidentInfo.txt"));
}

TEST_F(BadInput, CommandLineValuesOutOfEveryRange) {
    // Asks for a well-formed date between 1970 and 2039, not for a certain one: whatever the
    // command line held, the report must show a date that can exist in form.
    const std::regex dateLine(
        R"(Date:       (Sunday|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday), )"
        R"((January|February|March|April|May|June|July|August|September|October|November|December) )"
        R"(\d\d, (19[7-9]\d|20[0-3]\d))");
    const std::regex timeLine(R"(Time:       ([01]\d|2[0-3]):[0-5]\d:[0-5]\d)");
    // 32 digits, too many for a 64-bit number, so the conversion itself overflows and not just the
    // range of a day or year.
    const std::string huge = "99999999999999999999999999999999";
    const std::vector<std::vector<std::string>> commandLines = {
        {"/d=0.0.0", "/t=0:0:0"},
        {"/d=-1.-1.-1", "/t=-1:-1:-1"},
        {"/d=2147483647.2147483647.2147483647", "/t=2147483647:2147483647:2147483647"},
        {"/d=-2147483648.-2147483648.-2147483648", "/t=-2147483648:-2147483648:-2147483648"},
        {"/d=" + huge + "." + huge + "." + huge, "/t=" + huge + ":" + huge + ":" + huge},
        {"/d=-" + huge, "/t=-" + huge},
        {"/d=31.12.2037", "/t=23:59:59"},
        {"/d=1.1.1970", "/t=0:0:0"},
        {"/d=31.02.2037", "/t=24:60:60"},
        {"/d=...", "/t=:::", "-d=", "-t="},
        {"/d=1 5.0x3.2004", "/t=+1:+2:+3"},
        {"/d=\t15.\t3.\t2004", "/t=\v1:\f2:\r3"},
    };
    // A copy, because the error code is added to it. That code must arrive untouched beside the
    // bad date and time.
    for (auto arguments : commandLines) {
        arguments.push_back("/e=E-1");
        SCOPED_TRACE(arguments[0] + " " + arguments[1]);
        const auto lines = IncidentLinesFor(arguments, dir_.Path());
        ASSERT_GE(lines.size(), 9u);
        EXPECT_TRUE(std::regex_match(lines[5], dateLine)) << lines[5];
        EXPECT_TRUE(std::regex_match(lines[6], timeLine)) << lines[6];
        EXPECT_EQ(lines[7], "Error Code: E-1");
    }

    // Error codes of every length and byte.
    std::string allBytes;
    // Starts at 1, as a NUL would end a command-line argument. CR and LF are left out because the
    // line is found by its line end, which leaves 253 bytes.
    for (int c = 1; c < 256; ++c)
        if (c != '\n' && c != '\r') allBytes += static_cast<char>(c);
    // The empty code still gives its line, the long one is not shortened, and of several equal
    // signs the first one separates.
    for (const std::string& code : {std::string(), std::string(100000, 'e'), allBytes, std::string("a=b=c")}) {
        // Shows the length, as the code itself may have 100000 characters.
        SCOPED_TRACE(code.size());
        const auto lines = IncidentLinesFor({"/e=" + code}, dir_.Path());
        ASSERT_GE(lines.size(), 9u);
        EXPECT_EQ(lines[7], "Error Code: " + code);
    }
}

TEST_F(BadInput, TheProgramWithExtremeArguments) {
    fs::create_directories(dir_ / "Reports");
    const std::string huge(4000, '9');
    // Starts the program as a process of its own, so the exit status is checked as well, which the
    // tests above cannot do.
    const ProgramRun run =
        RunProgram(dir_.Path(), "--batch /d=" + huge + ".-" + huge + ".x /t=-2147483648:2147483647:" + huge +
                                    " /e=" + std::string(60000, 'E') + " --description-file /dev/null" +
                                    " --description-file " + Quote(std::string(5000, 'f')));
    EXPECT_EQ(run.Status, 2) << run.Err;  // the date cannot be read
    // Without a window such a date or time is bad usage: nothing is written.
    const ProgramRun refused =
        RunProgram(dir_.Path(), "--batch /d=" + huge + ".-" + huge + ".x /t=-2147483648:2147483647:" + huge +
                                    " /e=" + std::string(60000, 'E') + " --description y");
    EXPECT_EQ(refused.Status, 2) << refused.Out << refused.Err;
    EXPECT_EQ(refused.Out, "");
    // Must stand before the next run, which does write an archive.
    EXPECT_TRUE(FilesEndingWith(dir_ / "Reports", ".zip").empty());
    // Without the bad date and time the same long error code is accepted, so its length was not
    // the reason for the refusal.
    const ProgramRun made = RunProgram(dir_.Path(), "--batch /e=" + std::string(60000, 'E') + " --description y");
    EXPECT_EQ(made.Status, 0) << made.Out << made.Err;
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    // Exactly one archive, the one of the last run.
    ASSERT_EQ(zips.size(), 1u);
    const auto lines = CrLfLines(ArchiveEntry(zips[0], "IncidentInfo.txt"));
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[7], "Error Code: " + std::string(60000, 'E'));
}

}  // namespace
}  // namespace reliability
