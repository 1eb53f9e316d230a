// IncidentInfo.txt written into a temporary folder, with the machine values
// read from a real registry store file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "incident/incident_info.h"
#include "platform/time.h"
#include "tests/support/test_support.h"

namespace {

using incident::MachineReadEnd;
using incident::MachineValues;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The machine values are not read from this path itself but from its SystemIntegration subkey
// under HKEY_CURRENT_USER, as kKey spells it out. The two must name the same place, or the stores
// written here are never found.
const char* const kPath = "Software\\Kova";
const char* const kKey = "[HKEY_CURRENT_USER\\Software\\Kova\\SystemIntegration]";
const std::string kRule(80, '-');

// 15 March 2004, 10:00:00 UTC, and 1 January 2000, 14:05:09 UTC.
constexpr std::int64_t kDate = 1079344800;
// Only the day of Date and only the clock time of Time reach the report. Two instants years apart
// make a mix-up visible: 10:00:00 or January 2000 must not appear anywhere.
constexpr std::int64_t kTime = 946735509;

using testsupport::ScopedEnv;

// The Windows build reads the real registry, not the store file these tests
// write; there the registry reading is shown by the fake key of
// machine_values_test.cpp and by the end-to-end run under wine.
#ifdef _WIN32
#define SKIP_WITHOUT_STORE()                                               \
    return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly, \
                                      "the Windows build reads the registry, not a store file")
#else
// The empty expression keeps the semicolon after the macro valid. In the other branch the macro is
// a return statement, so it has to stand in the test body itself and not in a helper.
#define SKIP_WITHOUT_STORE() (void)0
#endif

// A store file as the registry editor exports it, with one key.
std::string Store(const std::string& values, const std::string& key = kKey) {
    // Each entry in values brings its own line end, so the last CR LF adds a blank line after the
    // key. With empty values the key is present but holds nothing, which is a different case from
    // a missing key.
    return "Windows Registry Editor Version 5.00\r\n\r\n" + key + "\r\n" + values + "\r\n";
}

// Splits only at CR LF, so a lone LF stays inside its line and makes a comparison fail. Text after
// the last CR LF is marked instead of being passed off as a full line: "a\r\n\r\nb" gives "a", ""
// and "b<no line end>". Content that ends in CR LF adds no empty element, so the size is the true
// number of lines.
std::vector<std::string> Lines(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(content.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Builds the expected texts by naming just the values that were read; the rest stay "Unknown".
// Texts({{I::kSerialNumber, "10"}}) therefore also asserts that the other eight were not filled
// in.
std::array<std::string, incident::kMachineValueCount> Texts(std::initializer_list<std::pair<int, const char*>> known) {
    std::array<std::string, incident::kMachineValueCount> texts;
    texts.fill("Unknown");
    for (const auto& [index, text] : known) texts[index] = text;
    return texts;
}

// The order has to match MachineValueIndex, because the tests pair kLabels[i] with the text at
// index i.
const char* const kLabels[incident::kMachineValueCount] = {
    "Serial Number: ", "Print Counter: ", "Meter Counter: ", "Working Hours: ", "Option Word 1: ",
    "Option Word 2: ", "Option Word 3: ", "Option Word 4: ", "Option Word 5: "};

class IncidentInfoTest : public ::testing::Test {
protected:
    // The variable names a file that does not exist until WriteStore is called, so a test that
    // skips that call runs without a store. TZ is fixed to UTC so that the expected dates and
    // times do not depend on the machine.
    IncidentInfoTest() : registry_("CASEWRIGHT_REGISTRY", (dir_ / "machine.reg").string().c_str()), tz_("TZ", "UTC0") {
        incident_.Date = kDate;
        incident_.Time = kTime;
        incident_.ErrorCode = "E-4711";
        incident_.Description = "Paper jam in unit 2";
    }

    // Has to come before Write or ReadMachineValues in a test, since the store is looked up at the
    // path the constructor put into the environment.
    void WriteStore(const std::string& content) { WriteFile(dir_ / "machine.reg", content); }

    // Runs the writer and returns the raw bytes of the file, line ends included. With an empty
    // registryPath the machine block is left out and no store is needed, which is why the tests
    // calling Write("") do without SKIP_WITHOUT_STORE.
    std::string Write(const std::string& registryPath = kPath) {
        incident::WriteIncidentInfo(OutPath(), &incident_, "IncidentReport_1503_140509.zip", registryPath);
        return ReadFile(dir_ / "IncidentInfo.txt");
    }
    std::string OutPath() const { return (dir_ / "IncidentInfo.txt").string(); }

    // Declared before registry_, whose initial value is built from this folder's path. Members are
    // initialised in declaration order, so moving it below would use a folder that is not yet
    // constructed.
    TempDir dir_;
    ScopedEnv registry_;
    ScopedEnv tz_;
    IncidentData incident_;
};

TEST_F(IncidentInfoTest, WholeFileWithMachineValues) {
    SKIP_WITHOUT_STORE();
    // The numbers are chosen to be easy to follow: 0x0001e240 is 123456, 0x3039 is 12345 and 0x4d2
    // is 1234. The hours counter holds seconds, so 0x1c20 = 7200 shows as 2. OptionWord5 is stored
    // with its high byte first, so 00,00,01,00 is 256.
    WriteStore(
        Store("\"SerialNumber\"=dword:0001e240\r\n"
              "\"PrintCounter\"=dword:00003039\r\n"
              "\"MeterCounter\"=dword:000004d2\r\n"
              "\"WorkingHoursCounter\"=dword:00001c20\r\n"
              "\"OptionWord1\"=dword:00000001\r\n"
              "\"OptionWord2\"=dword:00000002\r\n"
              "\"OptionWord3\"=dword:00000003\r\n"
              "\"OptionWord4\"=dword:00000004\r\n"
              "\"OptionWord5\"=hex(5):00,00,01,00\r\n"));
    const std::string expected =
        "--------------------\r\n"
        "KOVA Incident Report\r\n"
        "--------------------\r\n"
        "\r\n" +
        kRule + "\r\n" +
        "Date:       Monday, March 15, 2004\r\n"
        "Time:       14:05:09\r\n"
        "Error Code: E-4711\r\n"
        "File Name:  IncidentReport_1503_140509.zip\r\n" +
        kRule + "\r\n" + "\r\n" + kRule + "\r\n" +
        "Serial Number: 123456\r\n"
        "Print Counter: 12345\r\n"
        "Meter Counter: 1234\r\n"
        "Working Hours: 2\r\n"
        "Option Word 1: 1\r\n"
        "Option Word 2: 2\r\n"
        "Option Word 3: 3\r\n"
        "Option Word 4: 4\r\n"
        "Option Word 5: 256\r\n" +
        kRule + "\r\n" + "\r\n" + kRule + "\r\n" +
        "Description:\r\n"
        "\r\n"
        "Paper jam in unit 2\r\n" +
        kRule + "\r\n";
    EXPECT_EQ(Write(), expected);
    // Pins the line numbers the other tests rely on: a title of 3 lines and a blank, the header
    // values at 5 to 8, the machine values at 12 to 20, the description text at 26 and the closing
    // rule at 27.
    EXPECT_EQ(Lines(expected).size(), 28u);
}

TEST_F(IncidentInfoTest, NoRegistryPathLeavesOutTheMachineBlock) {
    // The store does hold a value, so the missing block can only come from the empty path and not
    // from a lack of data.
    WriteStore(Store("\"SerialNumber\"=dword:0000000a\r\n"));
    const std::vector<std::string> lines = Lines(Write(""));
    // 28 lines less the nine values and the rule, blank line and rule that go with them leaves 16.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[8], "File Name:  IncidentReport_1503_140509.zip");
    EXPECT_EQ(lines[9], kRule);
    EXPECT_EQ(lines[10], "");
    EXPECT_EQ(lines[11], kRule);
    EXPECT_EQ(lines[12], "Description:");
    EXPECT_EQ(lines[14], "Paper jam in unit 2");
    EXPECT_EQ(lines[15], kRule);
    // An empty path is reported as NotRead, which keeps it apart from KeyNotOpened, where a read
    // was tried.
    EXPECT_EQ(incident::ReadMachineValues("").End, MachineReadEnd::NotRead);
}

TEST_F(IncidentInfoTest, DateAndTimeShowLocalTime) {
#ifdef _WIN32
    return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly,
                                      "the Windows runtime does not read the rules part of a POSIX TZ text");
#endif
    // 23:30 UTC is already the next day in Central Europe; July is summer time.
    ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    incident_.Date = 1079393400;  // 15 March 2004, 23:30 UTC
    incident_.Time = 962452800;   // 1 July 2000, 12:00 UTC
    const std::vector<std::string> lines = Lines(Write(""));
    ASSERT_EQ(lines.size(), 16u);
    // 16 March lies before the change to summer time, so one hour is added: 23:30 becomes 00:30 on
    // Tuesday.
    EXPECT_EQ(lines[5], "Date:       Tuesday, March 16, 2004");
    // In July two hours are added, so 12:00 UTC shows as 14:00. A fixed offset for both values
    // would fail one of these two checks.
    EXPECT_EQ(lines[6], "Time:       14:00:00");
}

// The first day the date flag takes, at midnight local time: east of UTC
// that lies before 1970 in UTC, which the Windows runtime cannot convert.
TEST_F(IncidentInfoTest, TheFirstDayOf1970IsWrittenInEveryZone) {
    for (const char* zone : {"CET-1CEST,M3.5.0,M10.5.0/3", "JST-9", "UTC0", "EST5EDT,M3.2.0,M11.1.0"}) {
        ScopedEnv tz("TZ", zone);
        // The zone has to be taken over before MakeLocalTime is called below, so that midnight is
        // worked out for this zone and not for the one of the previous round.
        platform::RefreshTimeZone();
        std::tm midnight{};
        // tm_year counts from 1900 and tm_mon from 0, so 70 with the zeroed month is January 1970.
        midnight.tm_year = 70;
        midnight.tm_mday = 1;
        // For JST-9 this is -32400 and for CET-1 it is -3600, while EST5 gives 18000. A negative
        // Date must therefore be treated as an ordinary day and not as an error.
        incident_.Date = platform::MakeLocalTime(midnight);
        std::tm noon{};
        noon.tm_year = 100;
        noon.tm_mday = 1;
        noon.tm_hour = 12;
        noon.tm_min = 34;
        noon.tm_sec = 56;
        incident_.Time = platform::MakeLocalTime(noon);
        const std::vector<std::string> lines = Lines(Write(""));
        ASSERT_EQ(lines.size(), 16u) << zone;
        EXPECT_EQ(lines[5], "Date:       Thursday, January 01, 1970") << zone;
        EXPECT_EQ(lines[6], "Time:       12:34:56") << zone;
    }
    // The last zone guard ended with the loop, so the zone is read once more for the TZ value that
    // holds now.
    platform::RefreshTimeZone();
}

// The years these two values stand for do not fit into the int of std::tm. The label is still
// written with nothing after it, so the number of lines and the place of the error code do not
// change.
TEST_F(IncidentInfoTest, TimeThatCannotBeConvertedGivesEmptyText) {
    incident_.Date = std::numeric_limits<std::int64_t>::max();
    incident_.Time = std::numeric_limits<std::int64_t>::min();
    const std::vector<std::string> lines = Lines(Write(""));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[5], "Date:       ");
    EXPECT_EQ(lines[6], "Time:       ");
    EXPECT_EQ(lines[7], "Error Code: E-4711");
}

TEST_F(IncidentInfoTest, DescriptionLineBreaksBecomeOneCrLfEach) {
    incident_.Description = "First line\r\nSecond line\r\n\r\nFourth line";
    const std::string content = Write("");
    // Two CRs in a row would appear if the LF of an existing CR LF were expanded to CR LF a second
    // time.
    EXPECT_EQ(content.find("\r\r"), std::string::npos);
    const std::vector<std::string> lines = Lines(content);
    // Four description lines instead of one make 16 + 3 = 19. The blank line inside the text
    // counts as one of them.
    ASSERT_EQ(lines.size(), 19u);
    EXPECT_EQ(lines[14], "First line");
    EXPECT_EQ(lines[15], "Second line");
    EXPECT_EQ(lines[16], "");
    EXPECT_EQ(lines[17], "Fourth line");
    EXPECT_EQ(lines[18], kRule);
}

TEST_F(IncidentInfoTest, TextsAreWrittenAsTheyCome) {
    // The percent sequences would be swallowed or replaced if the text were used as a format
    // string, and the bytes above 0x7F would change if it were converted to another encoding.
    incident_.ErrorCode = "E=\xC4\xD6%d%s";
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the "be" of the next word would be read as part of it.
    incident_.Description =
        "100% \xFC"
        "berhitzt\t(\"hot\")";
    const std::vector<std::string> lines = Lines(Write(""));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[7], "Error Code: E=\xC4\xD6%d%s");
    EXPECT_EQ(lines[14], incident_.Description);
}

TEST_F(IncidentInfoTest, ExistingFileIsReplaced) {
    // The old file is much longer than a report, so writing over it without cutting it off would
    // leave a tail of x. The new report contains no x at all, which makes the search below
    // conclusive.
    WriteFile(dir_ / "IncidentInfo.txt", std::string(5000, 'x') + "\r\nold report\r\n");
    const std::string content = Write("");
    EXPECT_EQ(content.find('x'), std::string::npos);
    EXPECT_EQ(Lines(content).size(), 16u);
    // 22 characters are the 20 dashes of the title line and its CR LF.
    EXPECT_EQ(content.substr(0, 22), "--------------------\r\n");
}

TEST_F(IncidentInfoTest, NoFormWritesNoFile) {
    incident::WriteIncidentInfo(OutPath(), nullptr, "IncidentReport_1503_140509.zip", kPath);
    EXPECT_FALSE(testsupport::fs::exists(dir_ / "IncidentInfo.txt"));
}

// The missing folder is not created and the call comes back without an exception, which would fail
// the test.
TEST_F(IncidentInfoTest, FileThatCannotBeCreatedIsPassedOver) {
    const std::string path = (dir_ / "no-such-folder" / "IncidentInfo.txt").string();
    incident::WriteIncidentInfo(path, &incident_, "IncidentReport_1503_140509.zip", kPath);
    EXPECT_FALSE(testsupport::fs::exists(path));
}

TEST_F(IncidentInfoTest, MalformedStoreGivesUnknownAndTheRestOfTheFile) {
    SKIP_WITHOUT_STORE();
    // The text has no editor header, and its key line lacks the closing bracket. The value line
    // itself is well formed, so showing 10 would mean the reader had accepted a broken store.
    WriteStore(
        "this is not a registry file\r\n[HKEY_CURRENT_USER\\Software\\Kova\\SystemIntegration\r\n"
        "\"SerialNumber\"=dword:0000000a\r\n");
    const std::vector<std::string> lines = Lines(Write());
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[1], "KOVA Incident Report");
    EXPECT_EQ(lines[5], "Date:       Monday, March 15, 2004");
    EXPECT_EQ(lines[6], "Time:       14:05:09");
    EXPECT_EQ(lines[7], "Error Code: E-4711");
    EXPECT_EQ(lines[8], "File Name:  IncidentReport_1503_140509.zip");
    EXPECT_EQ(lines[11], kRule);
    for (int i = 0; i < incident::kMachineValueCount; ++i) {
        // The label has to become a std::string first, since two character pointers cannot be
        // added.
        EXPECT_EQ(lines[12 + i], std::string(kLabels[i]) + "Unknown");
    }
    EXPECT_EQ(lines[21], kRule);
    EXPECT_EQ(lines[24], "Description:");
    EXPECT_EQ(lines[26], "Paper jam in unit 2");
    EXPECT_EQ(lines[27], kRule);
}

// ---------------------------------------------------------------------------
// The machine values for one store each: read directly, and as the file shows them.
// ---------------------------------------------------------------------------
struct ValueCase {
    // Also serves as the last part of the test name, so it has to be unique in the suite and made
    // of letters, digits and underscores.
    const char* Name;
    std::optional<std::string> StoreText;  // no store file at all when empty
    std::array<std::string, incident::kMachineValueCount> Expected;
    // Tells apart cases whose texts look alike: an empty key gives nine times "Unknown" with
    // Complete, a missing one the same texts with KeyNotOpened.
    MachineReadEnd End;
};

// Lets GoogleTest print the case by name in a failure instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const ValueCase& c) { return out << c.Name; }

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class MachineValueCaseTest : public IncidentInfoTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(MachineValueCaseTest, ReadAndWritten) {
    SKIP_WITHOUT_STORE();
    const ValueCase& c = GetParam();
    // Without a store text the file is not even created, although the environment still points to
    // its path.
    if (c.StoreText) WriteStore(*c.StoreText);

    const MachineValues values = incident::ReadMachineValues(kPath);
    EXPECT_EQ(values.Texts, c.Expected);
    EXPECT_EQ(values.End, c.End);

    const std::vector<std::string> lines = Lines(Write());
    ASSERT_EQ(lines.size(), 28u);
    for (int i = 0; i < incident::kMachineValueCount; ++i) {
        EXPECT_EQ(lines[12 + i], kLabels[i] + c.Expected[i]) << "line " << 13 + i;
    }
}

using I = incident::MachineValueIndex;

// A value of a wrong type or size ends the reading: those before it keep their texts, those after
// it stay "Unknown" even when they are well formed. Hours are unsigned seconds divided by 3600 and
// rounded down, so 7199 gives 1 and 0xffffffff gives 1193046. The other counters are shown as
// signed, so the same bits give -1. Names match only in exact case, and a value under an unknown
// name is passed over whatever its type.
INSTANTIATE_TEST_SUITE_P(
    Store, MachineValueCaseTest,
    ::testing::Values(
        ValueCase{
            "KeyMissing",
            Store("\"SerialNumber\"=dword:0000000a\r\n", "[HKEY_CURRENT_USER\\Software\\Other\\SystemIntegration]"),
            Texts({}), MachineReadEnd::KeyNotOpened},
        ValueCase{"ValuesOnlyInTheParentKey",
                  Store("\"SerialNumber\"=dword:0000000a\r\n", "[HKEY_CURRENT_USER\\Software\\Kova]"), Texts({}),
                  MachineReadEnd::KeyNotOpened},
        ValueCase{"NoStoreFile", std::nullopt, Texts({}), MachineReadEnd::KeyNotOpened},
        ValueCase{"MalformedStore", std::string("garbage\r\n\"SerialNumber\"=dword:0000000a\r\n"), Texts({}),
                  MachineReadEnd::KeyNotOpened},
        ValueCase{"EmptyKey", Store(""), Texts({}), MachineReadEnd::Complete},
        ValueCase{"OnlySerialAndPrint", Store("\"SerialNumber\"=dword:0000000a\r\n\"PrintCounter\"=dword:00003039\r\n"),
                  Texts({{I::kSerialNumber, "10"}, {I::kPrintCounter, "12345"}}), MachineReadEnd::Complete},
        ValueCase{"WorkingHours7199", Store("\"WorkingHoursCounter\"=dword:00001c1f\r\n"),
                  Texts({{I::kWorkingHoursCounter, "1"}}), MachineReadEnd::Complete},
        ValueCase{"WorkingHours7200", Store("\"WorkingHoursCounter\"=dword:00001c20\r\n"),
                  Texts({{I::kWorkingHoursCounter, "2"}}), MachineReadEnd::Complete},
        ValueCase{"WorkingHoursLargest", Store("\"WorkingHoursCounter\"=dword:ffffffff\r\n"),
                  Texts({{I::kWorkingHoursCounter, "1193046"}}), MachineReadEnd::Complete},
        ValueCase{"MeterCounterLargestShowsMinusOne", Store("\"MeterCounter\"=dword:ffffffff\r\n"),
                  Texts({{I::kMeterCounter, "-1"}}), MachineReadEnd::Complete},
        ValueCase{"SignBoundary",
                  Store("\"OptionWord1\"=dword:7fffffff\r\n\"OptionWord2\"=dword:80000000\r\n"
                        "\"OptionWord3\"=dword:00000000\r\n"),
                  Texts({{I::kOptionWord1, "2147483647"}, {I::kOptionWord2, "-2147483648"}, {I::kOptionWord3, "0"}}),
                  MachineReadEnd::Complete},
        ValueCase{"BigEndianDword",
                  Store("\"SerialNumber\"=hex(5):00,00,01,02\r\n\"PrintCounter\"=hex(5):ff,ff,ff,fe\r\n"),
                  Texts({{I::kSerialNumber, "258"}, {I::kPrintCounter, "-2"}}), MachineReadEnd::Complete},
        ValueCase{"DwordWrittenAsHexBytesIsLittleEndian", Store("\"SerialNumber\"=hex(4):02,01,00,00\r\n"),
                  Texts({{I::kSerialNumber, "258"}}), MachineReadEnd::Complete},
        ValueCase{"StringStopsTheReading",
                  Store("\"SerialNumber\"=dword:00000001\r\n\"PrintCounter\"=\"12\"\r\n"
                        "\"MeterCounter\"=dword:00000003\r\n\"OptionWord5\"=dword:00000005\r\n"),
                  Texts({{I::kSerialNumber, "1"}}), MachineReadEnd::WrongType},
        ValueCase{"QwordStopsTheReading",
                  Store("\"OptionWord1\"=dword:00000001\r\n\"OptionWord2\"=hex(b):02,00,00,00,00,00,00,00\r\n"
                        "\"OptionWord3\"=dword:00000003\r\n"),
                  Texts({{I::kOptionWord1, "1"}}), MachineReadEnd::WrongType},
        ValueCase{"ShortDwordStopsTheReading",
                  Store("\"SerialNumber\"=dword:00000001\r\n\"PrintCounter\"=hex(4):0a,00\r\n"
                        "\"MeterCounter\"=dword:00000003\r\n"),
                  Texts({{I::kSerialNumber, "1"}}), MachineReadEnd::WrongSize},
        ValueCase{"NamesDifferingInCaseAreIgnored",
                  Store("\"serialNumber\"=dword:00000005\r\n\"PRINTCOUNTER\"=dword:00000006\r\n"
                        "\"MeterCounter\"=dword:00000007\r\n\"optionword1\"=\"text\"\r\n"),
                  Texts({{I::kMeterCounter, "7"}}), MachineReadEnd::Complete},
        ValueCase{"OtherValuesOfAnyTypeAreSkipped",
                  Store("\"Comment\"=\"machine 12\"\r\n\"Blob\"=hex:01,02,03\r\n\"OptionWord\"=dword:00000001\r\n"
                        "\"OptionWord5\"=dword:00000009\r\n"),
                  Texts({{I::kOptionWord5, "9"}}), MachineReadEnd::Complete}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.Name); });

}  // namespace
