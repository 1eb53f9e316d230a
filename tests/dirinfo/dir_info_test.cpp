/*
 * Checks the directory listing end to end: tests build small trees in a temporary directory, have
 * dirinfo::WriteDirInfo write the listing to a second one, and compare the bytes read back.
 * DirInfoTest holds both directories and the helpers that stamp files, run the listing and split
 * it at CR LF, while Line() rebuilds an expected line from its parts. Two tests call
 * dirinfo::FitToWidth and dirinfo::FormatDirInfoLine directly. Expected times hold only while TZ
 * is pinned to UTC, so a test that changes the zone has to pin it again.
 */
#include "dirinfo/dir_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/time.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ScopedCwd;
using testsupport::SetLastWriteTime;
using testsupport::TempDir;
using testsupport::WriteFile;

// A string rather than a char, so that "a" + kSep joins text; a literal plus a char would be
// pointer arithmetic.
const std::string kSep(1, platform::kPathSeparator);
// A whole minute (1084540020 = 18075667 * 60), so adding up to 59 seconds leaves the listed time
// unchanged.
constexpr std::int64_t kMay14th2004At1307 = 1084540020;  // 2004-05-14 13:07:00 UTC

// TZ belongs to the whole process, and the C library takes over a changed value reliably only
// after tzset.
void PinTimeZoneToUtc() {
#ifdef _WIN32
    _putenv_s("TZ", "UTC0");
    _tzset();
#else
    setenv("TZ", "UTC0", 1);
    tzset();
#endif
}

std::string Padded(const std::string& text, std::size_t width) {
    // The comparison comes first because the sizes are unsigned: subtracting a longer text from
    // width would wrap to a huge count. Text that is too long is returned uncut.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// The line as the layout prescribes it, from its parts.
std::string Line(const std::string& name, const std::string& crc, const std::string& time, const std::string& size,
                 const std::string& path) {
    // Offsets from 0: name 0-29, CRC 31-38, time 40-54, size 55-63, path from 65. The time
    // argument brings its own trailing blank, which is why none is added after it. Only the name
    // is cut; a size over nine digits pushes the path to the right.
    return Padded(name, 30).substr(0, 30) + " " + Padded(crc, 8) + " " + time + Padded(size, 9) + " " + path;
}

class DirInfoTest : public ::testing::Test {
protected:
    // Runs before each test. Root ends in a separator, so expected paths are formed by appending a
    // relative name to it.
    void SetUp() override {
        PinTimeZoneToUtc();
        Root = Dir.Str() + kSep;
        OutFile = (Out.Path() / "DirInfo.txt").string();
    }

    // Writes a file with the fixed time stamp.
    void MakeFile(const std::string& rel, const std::string& content = "") {
        WriteFile(Dir / rel, content);
        // The stamp has to follow the write, since writing sets the file's time to now.
        SetLastWriteTime(Dir / rel, kMay14th2004At1307);
    }

    // Runs the listing; returns its lines, checking that each ends with CR LF.
    std::vector<std::string> List(const std::vector<std::string>& infoDirs) {
        dirinfo::WriteDirInfo(infoDirs, OutFile);
        return Lines();
    }

    // The lines of the listing that was made.
    std::vector<std::string> Lines() {
        EXPECT_TRUE(fs::exists(OutFile));
        const std::string text = ReadFile(OutFile);
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Cuts the text at CR LF pairs. Text left after the last pair is reported as a failure and
        // ends the loop, and a line feed without its carriage return stays inside a line, where
        // the check below finds it. An empty file gives no lines.
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "last line without CR LF: " << text.substr(start);
                break;
            }
            const std::string line = text.substr(start, end - start);
            EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in: " << line;
            lines.push_back(line);
            start = end + 2;
        }
        return lines;
    }

    TempDir Dir;
    // Kept apart from Dir, so the listing file never turns up among the files being listed.
    TempDir Out;
    std::string Root;
    std::string OutFile;
};

// Width 0 gives an empty string, and a text of exactly the width comes back unchanged.
TEST_F(DirInfoTest, FitToWidthPadsOrCuts) {
    EXPECT_EQ(dirinfo::FitToWidth("abc", 5), "abc  ");
    EXPECT_EQ(dirinfo::FitToWidth("abcdef", 3), "abc");
    EXPECT_EQ(dirinfo::FitToWidth("abc", 3), "abc");
    EXPECT_EQ(dirinfo::FitToWidth("", 2), "  ");
    EXPECT_EQ(dirinfo::FitToWidth("x", 0), "");
}

// The expected lines are spelled out here instead of being built with Line(), so the column widths
// are checked independently of that helper. A file outside the CRC set gets "-" padded to the
// eight CRC columns.
TEST_F(DirInfoTest, ExactLineLayout) {
    MakeFile("setup.exe", "abc");
    MakeFile("trace.log", "twelve bytes");
    const auto lines = List({Dir.Str()});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "setup.exe                      352441C2 05/14/04 13:07 3         " + Root + "setup.exe");
    EXPECT_EQ(lines[1], "trace.log                      -        05/14/04 13:07 12        " + Root + "trace.log");
    // Fixed columns: CRC at 32, time at 41, size at 56, path at 66 (1-based).
    EXPECT_EQ(lines[0].substr(31, 8), "352441C2");
    EXPECT_EQ(lines[0].substr(40, 15), "05/14/04 13:07 ");
    EXPECT_EQ(lines[0].substr(65), Root + "setup.exe");
}

TEST_F(DirInfoTest, TimeIsLocalTime) {
    MakeFile("a.txt", "x");
    // 13:07:59 must still be listed as 13:07: seconds are dropped, not rounded.
    SetLastWriteTime(Dir / "a.txt", kMay14th2004At1307 + 59);
    MakeFile("b.txt", "x");
    // At UTC+1 in winter this becomes 00:59 on 1 January 2000, so day, month and year all roll
    // over and the year prints as "00".
    SetLastWriteTime(Dir / "b.txt", 946684800 - 60);  // 1999-12-31 23:59 UTC
#ifndef _WIN32
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // summer time in May: +2 h
    tzset();
#endif
    const auto lines = List({Dir.Str()});
    // Goes before the assertions, because a failing ASSERT leaves the test at once and the changed
    // zone would stay set for the rest of the process.
    PinTimeZoneToUtc();
    ASSERT_EQ(lines.size(), 2u);
#ifndef _WIN32
    EXPECT_EQ(lines[0].substr(40, 15), "05/14/04 15:07 ");
    EXPECT_EQ(lines[1].substr(40, 15), "01/01/00 00:59 ");
#endif
}

// Bytes compare as unsigned and case counts: "B" (0x42) comes before "a" (0x61), '-' (0x2D) before
// '.' (0x2E), and the name starting with 0xC3 after "z". Compared by its own value, '/' (0x2F)
// would put a/x.txt ahead of a0.txt (0x30); the expected order has it after.
TEST_F(DirInfoTest, SortedByFullPathAsBytes) {
    for (const char* name : {"a.txt", "B.txt", "a0.txt", "a-b.txt", "z.txt", "\xc3\xa4.txt"}) MakeFile(name, "x");
    MakeFile("a" + kSep + "x.txt", "x");
    const auto lines = List({Dir.Str()});
    std::vector<std::string> paths;
    for (const auto& line : lines) paths.push_back(line.substr(65));
    // The separator sorts as '\\' (0x5C) on both builds: after '.' (0x2E)
    // and the digits, before the lower-case letters.
    std::vector<std::string> expected = {"B.txt", "a-b.txt",     "a.txt", "a0.txt", "a" + kSep + "x.txt",
                                         "z.txt", "\xc3\xa4.txt"};
    for (auto& path : expected) path = Root + path;
    EXPECT_EQ(paths, expected);
}

// The same tree gives the same listing on both builds, but for the
// separator each joins paths with: this text, with '/' for '\\' on Linux.
TEST_F(DirInfoTest, BothBuildsListOneTreeAlike) {
    // The names surround the separator's sort value 0x5C: '-' (0x2D) and '0' (0x30) fall below it,
    // '_' (0x5F) above. Hence Bin0 precedes the contents of Bin, and the files under Sub stand
    // between Sub0.txt and Sub_b.txt.
    const char* const expected =
        "0.txt                          -        05/14/04 13:07 1         Bin0\\0.txt\r\n"
        "Sub-a.txt                      -        05/14/04 13:07 1         Bin\\Sub-a.txt\r\n"
        "Sub0.txt                       -        05/14/04 13:07 1         Bin\\Sub0.txt\r\n"
        "y.dll                          9393585D 05/14/04 13:07 4         Bin\\Sub\\Deep\\y.dll\r\n"
        "z.exe                          F4720E37 05/14/04 13:07 3         Bin\\Sub\\z.exe\r\n"
        "Sub_b.txt                      -        05/14/04 13:07 1         Bin\\Sub_b.txt\r\n"
        "a.txt                          -        05/14/04 13:07 1         Bin\\a.txt\r\n";
    for (const char* name : {"a.txt", "Sub_b.txt", "Sub0.txt", "Sub-a.txt"}) MakeFile("Bin" + kSep + name, "x");
    MakeFile("Bin" + kSep + "Sub" + kSep + "z.exe", "zed");
    MakeFile("Bin" + kSep + "Sub" + kSep + "Deep" + kSep + "y.dll", "deep");
    MakeFile("Bin0" + kSep + "0.txt", "x");
    // Relative arguments keep the temporary root out of the paths, which lets the whole expected
    // text be a constant.
    ScopedCwd cwd(Dir.Path());
    dirinfo::WriteDirInfo({"Bin0", "Bin"}, OutFile);
    std::string text = expected;
    std::replace(text.begin(), text.end(), '\\', platform::kPathSeparator);
    EXPECT_EQ(ReadFile(OutFile), text);
}

// Only the name column is cut; the path still shows the long name in full. A name of exactly 30
// bytes loses nothing and is still followed by the separating blank.
TEST_F(DirInfoTest, LongNamesAreCutToThirtyBytes) {
    const std::string longName = "abcdefghijklmnopqrstuvwxyz0123456789.txt";  // 40 bytes
    const std::string exactName = "exactly-thirty-bytes-long.name";           // 30 bytes
    ASSERT_EQ(exactName.size(), 30u);
    MakeFile(longName, "x");
    MakeFile(exactName, "x");
    const auto lines = List({Dir.Str()});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Line(longName.substr(0, 30), "-", "05/14/04 13:07 ", "1", Root + longName));
    EXPECT_EQ(lines[1], Line(exactName, "-", "05/14/04 13:07 ", "1", Root + exactName));
    EXPECT_EQ(lines[1].substr(29, 2), "e ");
}

TEST_F(DirInfoTest, SizesOfAnyWidthAreWrittenInFull) {
    // Sparse files make the large sizes cheap; none is in the CRC set.
    struct SizeCase {
        std::string Name;
        std::uint64_t Size;
        std::string Text;
    };
    // The sizes cover nine and ten digits, the largest 32-bit value and one beyond it. The names
    // sort in the order of the table, so lines[i] belongs to cases[i].
    const std::vector<SizeCase> cases = {
        {"a0.dat", 0, "0"},
        {"a1.dat", 123456789, "123456789"},
        {"a2.dat", 1000000000, "1000000000"},
        {"a3.dat", 4294967295ull, "4294967295"},
        {"a4.dat", 5000000000ull, "5000000000"},  // low 32 bits: 705032704
    };
    for (const auto& c : cases) {
        MakeFile(c.Name);
        std::error_code ec;
        fs::resize_file(Dir / c.Name, c.Size, ec);
        ASSERT_FALSE(ec) << "cannot make a file of " << c.Size << " bytes here: " << ec.message();
        // Stamped again because resizing the file changes its write time.
        SetLastWriteTime(Dir / c.Name, kMay14th2004At1307);
    }
    const auto lines = List({Dir.Str()});
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(lines[i], Line(c.Name, "-", "05/14/04 13:07 ", c.Text, Root + c.Name));
        // Up to nine digits the path stays at its column; longer sizes keep
        // one blank before the path.
        const std::size_t pathColumn = 65 + (c.Text.size() > 9 ? c.Text.size() - 9 : 0);
        EXPECT_EQ(lines[i].substr(pathColumn), Root + c.Name);
        EXPECT_EQ(lines[i][pathColumn - 1], ' ');
    }
}

TEST_F(DirInfoTest, CrcSetByExtensionInAnyCase) {
    const std::vector<std::string> withCrc = {"a.exe", "b.Exe", "c.EXE", "d.dll", "e.hex",
                                              "f.gcc", "g.bin", "h.sql", "i.SqL", ".exe"};
    // Only the last extension of the file name itself counts: "archive.exe.bak" is out, "exe" has
    // no dot, and the dot in "exe.d" belongs to a directory. The bare name ".exe" above, in
    // contrast, is in the set.
    const std::vector<std::string> withoutCrc = {"readme", "archive.exe.bak",        "x.exe2", "x.ex", "exe",
                                                 "x.txt",  "exe.d" + kSep + "inside"};
    for (const auto& name : withCrc) MakeFile(name, "abc");
    for (const auto& name : withoutCrc) MakeFile(name, "abc");
    const auto lines = List({Dir.Str()});
    ASSERT_EQ(lines.size(), withCrc.size() + withoutCrc.size());
    for (const auto& line : lines) {
        const std::string path = line.substr(65);
        // Each line is looked up by its relative path, since the listing's sorted order differs
        // from the order of the two tables.
        const std::string rel = path.substr(Root.size());
        const bool inSet = std::find(withCrc.begin(), withCrc.end(), rel) != withCrc.end();
        EXPECT_EQ(line.substr(31, 9), inSet ? "352441C2 " : "-        ") << rel;
    }
}

TEST_F(DirInfoTest, EmptyAndUnreadableFilesOfTheCrcSet) {
    // CRC-32 of no bytes is 0, so an empty file shows the same 00000000 that the unreadable file
    // below gets.
    MakeFile("empty.bin");
    const auto lines = List({Dir.Str()});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Line("empty.bin", "00000000", "05/14/04 13:07 ", "0", Root + "empty.bin"));

    MakeFile("locked.dll", "content");
    testsupport::UnreadableFile locked(Dir / "locked.dll");
    // The listing is made by a user the file keeps out (root reads every file).
    fs::remove(OutFile);
    fs::permissions(Out.Path(), fs::perms::all);
    const std::string readable = testsupport::Unprivileged([&] {
        // Probes the file under the same user that makes the listing, which proves that the zero
        // CRC comes from a failed open. The size, 7 bytes of "content", is listed all the same.
        const bool open = std::ifstream(Dir / "locked.dll").is_open();
        dirinfo::WriteDirInfo({Dir.Str()}, OutFile);
        return std::string(open ? "readable" : "unreadable");
    });
    EXPECT_EQ(readable, "unreadable");
    const auto again = Lines();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1], Line("locked.dll", "00000000", "05/14/04 13:07 ", "7", Root + "locked.dll"));
}

// The file is created even with nothing to list, at zero bytes. Directories get no line of their
// own, as the nested empty one shows.
TEST_F(DirInfoTest, NoDirectoriesOrOnlyEmptyOnesGiveAnEmptyFile) {
    EXPECT_TRUE(List({}).empty());
    EXPECT_EQ(fs::file_size(OutFile), 0u);
    fs::create_directories(Dir / "empty" / "nested");
    EXPECT_TRUE(List({(Dir / "empty").string()}).empty());
    EXPECT_EQ(fs::file_size(OutFile), 0u);
}

// A directory that does not exist neither stops the run nor keeps the ones after it from being
// listed.
TEST_F(DirInfoTest, MissingDirectoryContributesNothing) {
    MakeFile("real" + kSep + "a.txt", "a");
    const auto lines = List({(Dir / "missing").string(), (Dir / "real").string()});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(65), Root + "real" + kSep + "a.txt");
}

// "b" is passed before "a", yet its files come second: sorting covers all directories together,
// not each one in turn.
TEST_F(DirInfoTest, DirectoriesFeedOneSortedListing) {
    MakeFile("b" + kSep + "1.txt", "x");
    MakeFile("b" + kSep + "sub" + kSep + "2.txt", "x");
    MakeFile("a" + kSep + "3.txt", "x");
    std::vector<std::string> paths;
    for (const auto& line : List({(Dir / "b").string(), (Dir / "a").string()})) paths.push_back(line.substr(65));
    EXPECT_EQ(paths, (std::vector<std::string>{Root + "a" + kSep + "3.txt", Root + "b" + kSep + "1.txt",
                                               Root + "b" + kSep + "sub" + kSep + "2.txt"}));
}

// Nothing removes duplicates. y.txt is reached through d, through d's subdirectory s and through d
// again, three times in all; x.txt only through the two passes over d. The y lines lead because
// 's' sorts before 'x'.
TEST_F(DirInfoTest, DuplicatedAndNestedDirectoriesListFilesTwice) {
    MakeFile("d" + kSep + "x.txt", "x");
    MakeFile("d" + kSep + "s" + kSep + "y.txt", "y");
    const std::string d = (Dir / "d").string();
    std::vector<std::string> paths;
    for (const auto& line : List({d, d + kSep + "s", d})) paths.push_back(line.substr(65));
    const std::string x = d + kSep + "x.txt";
    const std::string y = d + kSep + "s" + kSep + "y.txt";
    EXPECT_EQ(paths, (std::vector<std::string>{y, y, y, x, x}));
}

// The separator is added to the argument as given, without looking at how it ends. The doubled
// form is the expected text, so tidying the path would change the listing.
TEST_F(DirInfoTest, TrailingSeparatorIsDoubled) {
    MakeFile("Data" + kSep + "file.txt", "x");
    const auto plain = List({Root + "Data"});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].substr(65), Root + "Data" + kSep + "file.txt");
    const auto trailing = List({Root + "Data" + kSep});
    ASSERT_EQ(trailing.size(), 1u);
    EXPECT_EQ(trailing[0].substr(65), Root + "Data" + kSep + kSep + "file.txt");
}

// The path column starts with the argument as passed and is not made absolute. app.exe comes
// second although its name sorts first, because "file.txt" is compared with "old" in the full
// path.
TEST_F(DirInfoTest, RelativeDirectoryStaysRelative) {
    MakeFile("Logs" + kSep + "file.txt", "x");
    MakeFile("Logs" + kSep + "old" + kSep + "app.exe", "abc");
    ScopedCwd cwd(Dir.Path());
    const auto lines = List({"Logs"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], Line("file.txt", "-", "05/14/04 13:07 ", "1", "Logs" + kSep + "file.txt"));
    EXPECT_EQ(lines[1], Line("app.exe", "352441C2", "05/14/04 13:07 ", "3", "Logs" + kSep + "old" + kSep + "app.exe"));
}

TEST_F(DirInfoTest, ControlCharactersInNamesKeepOneLinePerFile) {
#ifdef _WIN32
    return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly,
                                      "Windows file names hold no control characters");
#endif
    // Line feed, carriage return and tab each become one '?', in the name and the path column
    // alike. The CRC of "abc" in the expected line shows that the file is still opened under its
    // real name.
    const std::string name = "line\nbreak\r\tname.exe";
    WriteFile(Dir / name, "abc");
    SetLastWriteTime(Dir / name, kMay14th2004At1307);
    const auto lines = List({Dir.Str()});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              Line("line?break??name.exe", "352441C2", "05/14/04 13:07 ", "3", Root + "line?break??name.exe"));
}

TEST_F(DirInfoTest, ManyFilesOneLineEach) {
    // Enough lines for well over 64 KiB of listing.
    std::vector<std::string> expected;
    for (int i = 0; i < 1200; ++i) {
        char name[32];
        // Four digits with leading zeros make byte order equal numeric order, so expected is built
        // already sorted.
        std::snprintf(name, sizeof name, "f%04d.txt", i);
        MakeFile(std::string("many") + kSep + name, std::string(static_cast<std::size_t>(i % 7), 'x'));
        expected.push_back(Line(name, "-", "05/14/04 13:07 ", std::to_string(i % 7), Root + "many" + kSep + name));
    }
    const auto lines = List({Dir.Str()});
    // A line takes 65 columns, 14 bytes for the directory and file name, 2 for CR LF, and the
    // length of Root. With a Root of 29 bytes that is 1200 * 110 = 132000, just over the 131072
    // asked for.
    EXPECT_GT(fs::file_size(OutFile), 128u * 1024u);
    EXPECT_EQ(lines, expected);
}

// The missing parent directory is not created, and the call has to return normally: an exception
// leaving it would fail the test.
TEST_F(DirInfoTest, OutputThatCannotBeCreatedIsDropped) {
    MakeFile("a.txt", "x");
    const std::string badOut = (Out.Path() / "no-such-dir" / "DirInfo.txt").string();
    dirinfo::WriteDirInfo({Dir.Str()}, badOut);
    EXPECT_FALSE(fs::exists(badOut));
}

TEST_F(DirInfoTest, ExistingFileIsReplaced) {
    // Longer than the new listing, so leftovers of the old content would show up in the size
    // check, which allows one line plus its CR LF.
    WriteFile(OutFile, std::string(5000, 'o'));
    MakeFile("a.txt", "x");
    const auto lines = List({Dir.Str()});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(fs::file_size(OutFile), lines[0].size() + 2);
}

TEST_F(DirInfoTest, FormatDirInfoLineOfARecord) {
    dirinfo::FileRecord record;
    // Size and time come from the record and only the CRC needs the file, so a missing file still
    // gives a full line. The eleven digits of the size push the path two columns to the right.
    record.Path = Root + "gone.exe";  // does not exist: CRC 0
    record.Size = 12345678901ull;
    record.LastWriteTime = kMay14th2004At1307;
    EXPECT_EQ(dirinfo::FormatDirInfoLine(record),
              Line("gone.exe", "00000000", "05/14/04 13:07 ", "12345678901", Root + "gone.exe"));
    // A time that could not be represented gives no time text, and with it
    // no trailing blank.
    record.LastWriteTime = platform::kInvalidTime;
    record.Size = 7;
    EXPECT_EQ(dirinfo::FormatDirInfoLine(record),
              Padded("gone.exe", 30) + " 00000000 " + Padded("7", 9) + " " + Root + "gone.exe");
}

#ifdef _WIN32
// Code page 1252 (wine in an English locale): a name the ANSI code page
// cannot spell is listed as the conversion gives it, with '?' for each
// character it lacks, never as a near name that does not exist (U+03A9 is
// no "O"). Runs in dirinfo_tests_cp1252.
TEST_F(DirInfoTest, WideNameDirInfoListsTheAnsiFormWithQuestionMarks) {
    // The test means something only in a process running under code page 1252, so any other run
    // reports it as not applicable.
    const char* codePage = std::getenv("CASEWRIGHT_TEST_CODE_PAGE");
    if (codePage == nullptr || std::string(codePage) != "1252")
        return testsupport::NotApplicable(testsupport::Reason::OwnCodePageEntry, "dirinfo_tests_cp1252");
    ASSERT_EQ(GetACP(), 1252u) << "wine did not start in the English locale";
    for (const wchar_t* name : {L"\u03A9mega.log", L"\u65E5\u672C\u8A9E.log", L"\u20ACuro.log"}) {
        WriteFile(Dir.Path() / name, "abc");
        SetLastWriteTime(Dir.Path() / name, kMay14th2004At1307);
    }
    const auto lines = List({Dir.Str()});
    // The three CJK characters give one '?' each, while the euro sign exists in code page 1252 as
    // 0x80 and is kept. Sorting uses these converted names: '?' (0x3F) before 'm', and 0x80 last.
    const std::vector<std::string> expected = {
        Line("???.log", "-", "05/14/04 13:07 ", "3", Root + "???.log"),
        Line("?mega.log", "-", "05/14/04 13:07 ", "3", Root + "?mega.log"),
        Line("\x80uro.log", "-", "05/14/04 13:07 ", "3", Root + "\x80uro.log"),
    };
    EXPECT_EQ(lines, expected);
}
#endif

}  // namespace
