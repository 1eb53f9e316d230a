/*
 * Checks how one comma-separated directory value is split into its fields, and how spaces are
 * stripped from such a text. A table drives the parser: each row holds a text, the number of
 * fields it must yield and the values expected. The space removal is checked apart, on whole
 * strings.
 */
#include "archive/add_dir_entry.h"

#include <gtest/gtest.h>

namespace {

using archive::AddDirEntry;
using archive::ParseAddDirEntry;
using archive::RemoveBlanks;

TEST(AddDirEntry, ParsesLikeTheScanFormat) {
    const struct {
        // A std::string, not a char pointer, so that a row can carry a zero byte and the text
        // after it.
        std::string value;
        // Fields read before the first one that fails: "30 ,5,0" stops after the 30, giving 3.
        int fields;
        const char* directory;
        const char* pattern;
        std::int32_t before, after, offset;
    } cases[] = {
        {"Logs,*.log,30,5,0", 5, "Logs", "*.log", 30, 5, 0},
        {"C:\\Logs,\\*.log,-1,-1,-1", 5, "C:\\Logs", "\\*.log", -1, -1, -1},
        {"Logs,*.log,+3,\t-4,\n5xyz", 5, "Logs", "*.log", 3, -4, 5},        // white space and sign before numbers
        {"Logs,*.log,30,5,0,anything,else", 5, "Logs", "*.log", 30, 5, 0},  // the rest is ignored
        {"\tLogs,a?c,1,2,3", 5, "\tLogs", "a?c", 1, 2, 3},                  // text fields keep white space
        {"Logs,*.log,99999999999,-99999999999,2147483648", 5, "Logs", "*.log", 2147483647, -2147483647 - 1, 2147483647},
        {"Logs,*.log,30,5", 4, "Logs", "*.log", 30, 5, 0},
        {"Logs,*.log,30,5,", 4, "Logs", "*.log", 30, 5, 0},
        {"Logs,*.log,30,5,-", 4, "Logs", "*.log", 30, 5, 0},
        {"Logs,*.log,30 ,5,0", 3, "Logs", "*.log", 30, 0, 0},  // a literal comma must follow
        {"Logs,*.log,a,2,3", 2, "Logs", "*.log", 0, 0, 0},
        {"Logs,,1,2,3", 1, "Logs", "", 0, 0, 0},
        {"Lo'gs,*.log,1,2,3", 1, "Lo", "", 0, 0, 0},  // an apostrophe ends a text field
        {"Logs,*'.log,1,2,3", 2, "Logs", "*", 0, 0, 0},
        {",*.log,1,2,3", 0, "", "", 0, 0, 0},
        {"", 0, "", "", 0, 0, 0},
        {std::string("Logs\0,*.log,1,2,3", 17), 1, "Logs", "", 0, 0, 0},  // the text ends at a zero byte
        {std::string(259, 'd') + ",p,1,2,3", 5, nullptr, "p", 1, 2, 3},
        {std::string(260, 'd') + ",p,1,2,3", 1, nullptr, "", 0, 0, 0},  // at most 259 characters
    };
    for (const auto& c : cases) {
        AddDirEntry e;
        EXPECT_EQ(ParseAddDirEntry(c.value, e), c.fields) << c.value;
        // Null in the rows with 259 and 260 characters, where the count alone shows the limit.
        if (c.directory != nullptr) {
            EXPECT_EQ(e.Directory, c.directory) << c.value;
        }
        if (c.fields >= 2) {
            EXPECT_EQ(e.Pattern, c.pattern) << c.value;
        }
        // Numbers are compared only when all five fields were read; in shorter rows the table's
        // numbers go unchecked.
        if (c.fields >= 5) {
            EXPECT_EQ(e.MinutesBefore, c.before) << c.value;
            EXPECT_EQ(e.MinutesAfter, c.after) << c.value;
            EXPECT_EQ(e.StartOffset, c.offset) << c.value;
        }
    }
}

TEST(AddDirEntry, RemoveBlanksTakesOnlySpaces) {
    // Spaces inside a name go too: "Machine Logs" becomes "MachineLogs".
    EXPECT_EQ(RemoveBlanks("C:\\Machine Logs, \\*.log , 30, 5, 0"), "C:\\MachineLogs,\\*.log,30,5,0");
    EXPECT_EQ(RemoveBlanks("a\tb\r\n c"), "a\tb\r\nc");
    EXPECT_EQ(RemoveBlanks("   "), "");
}

}  // namespace
