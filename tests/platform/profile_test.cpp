/*
 * Checks the reading of INI values at two levels: ReadProfileString on text in memory and
 * ReadProfileValue on a file path. Both run through the same table of cases with the same expected
 * results, so the two must agree. The other tests fix how relative paths resolve, how results are
 * cut to a buffer size and what damaged text gives.
 */
#include "platform/profile.h"
#include "portable/profile_reader.h"
#include "tests/platform/ini_cases/cases.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

std::string Describe(const inicases::IniCase& c) {
    return std::string(c.File) + " [" + c.Section + "] " + c.Key + " (default \"" + c.Default + "\")";
}

// A file that does not exist gives the same empty text as an empty one, so the in-memory test
// needs no special case for it. The file test has to tell the two apart itself.
std::string CaseFileText(const char* file) {
    const fs::path path = fs::path(CW_INI_CASES_DIR) / file;
    return fs::exists(path) ? ReadFile(path) : std::string();
}

// The reader on the bytes of each file; on Windows it must agree with the system.
TEST(ProfileReader, SharedCases) {
    for (const auto& c : inicases::kIniCases)
        EXPECT_EQ(platform::ReadProfileString(CaseFileText(c.File), c.Section, c.Key, c.Default, 256), c.Expected)
            << Describe(c);
}

// ReadProfileValue on copies of the files in a temporary folder: the reader on
// Linux, GetPrivateProfileStringA on Windows.
TEST(ReadProfileValue, SharedCases) {
    TempDir dir;
    // Many cases may share a file; the set makes each one be copied once.
    std::set<std::string> files;
    for (const auto& c : inicases::kIniCases) files.insert(c.File);
    for (const auto& file : files) {
        const std::string text = CaseFileText(file.c_str());
        // This name is left out on purpose, so its cases run against a path with no file. For the
        // others an empty text means absent test data, which would otherwise pass as a file
        // without keys.
        if (file != "missing.ini") {
            ASSERT_FALSE(text.empty()) << "test data missing: " << file;
            WriteFile(dir / file, text);
        }
    }
    for (const auto& c : inicases::kIniCases)
        EXPECT_EQ(platform::ReadProfileValue(c.Section, c.Key, c.Default, (dir / c.File).string()), c.Expected)
            << Describe(c);
}

TEST(ReadProfileValue, RelativePathIsTheWorkingDirectory) {
    TempDir dir;
    WriteFile(dir / "Report.ini", "[ReportSettings]\r\nReportsDir=Archive\r\n");
    // GetPrivateProfileStringA by itself looks for a bare file name in the Windows directory, so
    // the path must be made absolute first. The default differs from the stored value, so a file
    // not found shows up.
    testsupport::ScopedCwd cwd(dir.Path());
    EXPECT_EQ(platform::ReadProfileValue("ReportSettings", "ReportsDir", "Reports", "Report.ini"), "Archive");
}

TEST(ReadProfileValue, ResultIsCutToTheBuffer) {
    TempDir dir;
    const std::string path = (dir / "cut.ini").string();
    WriteFile(path, "[S]\r\nkey=abcdef\r\n");
    // The size counts a terminating zero: 4 leaves three characters, 7 just holds all six, 1 holds
    // none.
    EXPECT_EQ(platform::ReadProfileValue("S", "key", "", path, 4), "abc");
    EXPECT_EQ(platform::ReadProfileValue("S", "key", "", path, 7), "abcdef");
    EXPECT_EQ(platform::ReadProfileValue("S", "key", "", path, 1), "");
    // The default is cut by the same rule as a stored value.
    EXPECT_EQ(platform::ReadProfileValue("S", "none", "default", path, 4), "def");
}

TEST(ProfileReader, BufferSizes) {
    const std::string text = "[S]\nkey=abcdef\nquoted=\"abcdef\"\n";
    // Size 0 has no room even for the zero and must not be reduced by one, which would wrap around
    // in an unsigned type.
    EXPECT_EQ(platform::ReadProfileString(text, "S", "key", "", 0), "");
    EXPECT_EQ(platform::ReadProfileString(text, "S", "key", "", 1), "");
    EXPECT_EQ(platform::ReadProfileString(text, "S", "key", "", 4), "abc");
    EXPECT_EQ(platform::ReadProfileString(text, "S", "key", "", 7), "abcdef");
    EXPECT_EQ(platform::ReadProfileString(text, "S", "quoted", "", 4), "abc");  // quotes go before the cut
    EXPECT_EQ(platform::ReadProfileString(text, "S", "quoted", "", 100), "abcdef");
    EXPECT_EQ(platform::ReadProfileString(text, "S", "missing", "defaults", 4), "def");
}

TEST(ProfileReader, EmptyAndBrokenTexts) {
    EXPECT_EQ(platform::ReadProfileString("", "S", "k", "d", 256), "d");
    EXPECT_EQ(platform::ReadProfileString("[", "S", "k", "d", 256), "d");
    EXPECT_EQ(platform::ReadProfileString("[S]", "S", "k", "d", 256), "d");
    // A name without "=" is no entry and gives the default; with "=" and nothing after it the
    // value is there and empty. A single quote is no pair, so it stays.
    EXPECT_EQ(platform::ReadProfileString("[S]\nk", "S", "k", "d", 256), "d");
    EXPECT_EQ(platform::ReadProfileString("[S]\nk=", "S", "k", "d", 256), "");
    EXPECT_EQ(platform::ReadProfileString("[S]\nk=\"", "S", "k", "d", 256), "\"");
    // The length is given because the text holds zero bytes. Here they stand on the line of "[S]"
    // and keep it from being a section; in the next text a line end lies between, and the value is
    // found.
    EXPECT_EQ(platform::ReadProfileString(std::string("\0\0\0[S]\nk=v", 10), "S", "k", "d", 256), "d");
    EXPECT_EQ(platform::ReadProfileString(std::string("x\0\n[S]\nk=v", 10), "S", "k", "d", 256), "v");
}

}  // namespace
