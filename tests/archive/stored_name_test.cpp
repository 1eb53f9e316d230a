// The names entries are stored under.
#include "archive/stored_name.h"

#include <gtest/gtest.h>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/test_support.h"

namespace {

using archive::MakeStoredName;

TEST(StoredName, FollowsTheNameRulesAndNeverLeavesTheFolder) {
    const struct {
        const char* source;
        const char* stored;
    } cases[] = {
        {"C:\\Logs\\a.log", "Logs/a.log"},
        {"Logs\\a.log", "Logs/a.log"},
        {"Logs/a.log", "Logs/a.log"},
        {"\\\\server\\share\\x.txt", "x.txt"},
        {"\\\\server\\share\\Logs\\x.txt", "Logs/x.txt"},
        {"//server/share/Logs/x.txt", "Logs/x.txt"},
        {"\\\\?\\Z:\\Logs\\a.log", "Logs/a.log"},
        {"\\\\.\\Z:\\Logs\\a.log", "Logs/a.log"},
        {"\\\\?\\UNC\\server\\share\\Logs\\a.log", "Logs/a.log"},
        {"\\\\?\\unc\\server\\share\\a.log", "a.log"},
        {"d:relative\\x.txt", "relative/x.txt"},
        {"IncidentInfo.txt", "IncidentInfo.txt"},
        {"/var/log/syslog", "var/log/syslog"},
        {"../Logs/a.log", "Logs/a.log"},
        {"..\\..\\Logs\\a.log", "Logs/a.log"},
        {"./Logs/./a.log", "Logs/a.log"},
        {"Logs/../../etc/passwd", "etc/passwd"},
        {"L\\.\\..\\L\\b.log", "L/b.log"},
        {"C:\\Logs\\Old\\..\\a.log", "Logs/a.log"},
        {"a/b/c/../../d", "a/d"},
        {"a/b/../../../x", "x"},
        {"C:..\\x.txt", "x.txt"},
        {"Logs/a.log/..", "Logs"},
        {"Logs//a.log", "Logs/a.log"},
        {"C:\\Logs\\", "Logs"},
        {"C:\\", ""},
        {"..", ""},
        {"/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MakeStoredName(c.source), c.stored) << c.source;
}

#ifdef _WIN32
// Code page 932: the trail byte of the katakana SO (0x83 0x5C) is no
// separator. Runs in archive_tests_cp932 (wine in a Japanese locale).
TEST(DoubleByteCodePage, StoredNamesKeepTheirCharacters) {
    if (std::getenv("CASEWRIGHT_TEST_CODE_PAGE") == nullptr)
        return testsupport::NotApplicable(testsupport::Reason::OwnCodePageEntry, "archive_tests_cp932");
    ASSERT_EQ(GetACP(), 932u) << "wine did not start in the Japanese locale";
    EXPECT_EQ(MakeStoredName("C:\\Logs\\\x83\x5C\\\x83\x5C.log"), "Logs/\x83\x5C/\x83\x5C.log");
    EXPECT_EQ(MakeStoredName("\\\\?\\C:\\\x83\x5C\\..\\a.log"), "a.log");
    bool utf8 = true;
    EXPECT_EQ(archive::EncodeStoredName("Logs/\x83\x5C.log", utf8), "Logs/\x83\x5C.log");
    EXPECT_FALSE(utf8);
}
#endif

}  // namespace
