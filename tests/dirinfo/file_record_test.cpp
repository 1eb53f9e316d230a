/*
 * Tests the splitting, checksum, ordered insertion and directory scan of file records against real
 * files in temporary directories. Records come either from MakeRecord, which sets just a path and
 * a size, or from ScanDirectory, which turns directory entries into records and places them in a
 * FileRecordList. Placement is judged in two ways: by short lists written out by hand, and by
 * running the same insertions through NaiveAddSorted on a plain vector and comparing index by
 * index. The scan tests build on the insertion tests, since a scan in a given order has to end in
 * the same list as adding its records singly in the order they arrive.
 */
#include "dirinfo/file_record.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "platform/files.h"
#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using dirinfo::FileRecord;
using dirinfo::FileRecordList;
using testsupport::TempDir;
using testsupport::WriteFile;

// The count comes first and the character second, giving a string of one separator that can be
// joined to paths with +.
const std::string kSep(1, platform::kPathSeparator);

// The fields not set here keep their defaults, so Attributes stays at 0xFFFFFFFF and such a record
// would test as having any attribute bit. The insertion tests can use it because the orders look
// at Path and Size alone.
FileRecord MakeRecord(const std::string& path, std::uint64_t size = 0) {
    FileRecord record;
    record.Path = path;
    record.Size = size;
    return record;
}

// Copies the paths in list order, so one EXPECT_EQ compares both content and sequence and prints
// the two lists on failure.
template <typename List>
std::vector<std::string> Paths(const List& list) {
    std::vector<std::string> paths;
    for (const auto& record : list) paths.push_back(record.Path);
    return paths;
}

// The insertion as the old program did it: walk from the front to the first
// record that meets the condition, insert there.
int NaiveAddSorted(std::vector<FileRecord>& records, const FileRecord& record, int order) {
    // The range test relies on the four key orders having consecutive codes. For another code the
    // walk starts at the end, so the loop does not run and the record is appended.
    const bool keyOrder = order >= dirinfo::SortSizeAscending && order <= dirinfo::SortNameDescending;
    std::size_t place = keyOrder ? 0 : records.size();
    for (; place < records.size(); ++place) {
        const FileRecord& r = records[place];
        // The length is the shorter path plus one, which takes in its closing zero byte. "ab"
        // against "abc" compares three bytes, and zero against 'c' puts the shorter path first;
        // equal paths give 0. Bytes are compared raw, without treating '/' as '\\', so the paths
        // given to this helper must not depend on that rule: here "/d/a/x.txt" would come before
        // "/d/a0.txt", while the list puts it after.
        const int byPath =
            std::memcmp(r.Path.c_str(), record.Path.c_str(), std::min(r.Path.size(), record.Path.size()) + 1);
        bool meets = false;
        // Each condition includes equality, which puts a new record ahead of those with the same
        // key. Adding size 5 to sizes 3, 5, 5 in ascending order stops at index 1. Changing >= to
        // > would move it behind its equals, to index 3.
        switch (order) {
        case dirinfo::SortSizeAscending:
            meets = r.Size >= record.Size;
            break;
        case dirinfo::SortSizeDescending:
            meets = r.Size <= record.Size;
            break;
        case dirinfo::SortNameAscending:
            meets = byPath >= 0;
            break;
        case dirinfo::SortNameDescending:
            meets = byPath <= 0;
            break;
        }
        if (meets) break;
    }
    // If no record met the condition, place equals the size and the insertion is at the end.
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(place), record);
    return static_cast<int>(place);
}

// ---------------------------------------------------------------------------
// Path splitting
// ---------------------------------------------------------------------------

struct SplitCase {
    std::string Path;
    std::string BaseName;
    std::string Extension;
};

// The name starts after the last '/', '\\' or ':', and the extension starts at the last dot within
// the name. A dot in a directory, as in "Release1.2", therefore gives no extension. The extension
// keeps its dot, so "name." yields "." and ".profile" is an extension with an empty base name.
TEST(FileRecordTest, SplitsPathsLikeTheRuntime) {
    // Both pieces exceed the 255 characters that a part can hold. The base name is cut to 255
    // letters; the extension is cut to 255 including its dot, so 254 letters remain.
    const std::string longBase(300, 'b');
    const std::string longExt = "." + std::string(300, 'e');
    const std::vector<SplitCase> cases = {
        {"C:\\Logs\\trace", "trace", ""},
        {"C:\\Logs\\.profile", "", ".profile"},
        {"C:\\Logs\\a.tar.gz", "a.tar", ".gz"},
        {"C:\\Release1.2\\readme", "readme", ""},
        {"/var/log/a.b/c", "c", ""},
        {"/var/log/trace.log", "trace", ".log"},
        {"dir/sub\\x.txt", "x", ".txt"},
        {"dir\\sub/x.txt", "x", ".txt"},
        {"C:name.exe", "name", ".exe"},
        {"C:", "", ""},
        {"", "", ""},
        {"name.", "name", "."},
        {"plain", "plain", ""},
        {"dir/", "", ""},
        {"/x/" + longBase + ".txt", std::string(255, 'b'), ".txt"},
        {"/x/a" + longExt, "a", longExt.substr(0, 255)},
        {"/x/\xc3\xa4rger.\xc3\xa9xe", "\xc3\xa4rger", ".\xc3\xa9xe"},
    };
    for (const auto& c : cases) {
        const FileRecord record = MakeRecord(c.Path);
        EXPECT_EQ(record.GetBaseName(), c.BaseName) << c.Path;
        EXPECT_EQ(record.GetExtension(), c.Extension) << c.Path;
        // The file name is joined from the two cut parts and can be shorter than the name in the
        // path: 300 letters plus ".txt" come back as 255 + 4 = 259 characters.
        EXPECT_EQ(record.GetFileName(), c.BaseName + c.Extension) << c.Path;
    }
}

TEST(FileRecordTest, DefaultRecordAndFillFromEntry) {
    const FileRecord empty;
    EXPECT_EQ(empty.Path, "");
    EXPECT_EQ(empty.Attributes, 0xFFFFFFFFu);
    EXPECT_EQ(empty.Size, 0u);

    platform::DirEntry entry;
    entry.Name = "trace.log";
    entry.Attributes = platform::kAttrArchive | platform::kAttrHidden;
    // The value needs 33 bits. If it passed through a 32-bit field it would come back as
    // 0x23456789.
    entry.Size = 0x123456789ull;
    entry.CreationTime = 100;
    entry.LastAccessTime = 200;
    entry.LastWriteTime = 300;
    // The record starts with a path of its own, which shows that filling replaces the old text and
    // does not add to it.
    FileRecord record = MakeRecord("old");
    record.FillFromEntry(entry, "Logs" + kSep);
    EXPECT_EQ(record.Path, "Logs" + kSep + "trace.log");
    EXPECT_EQ(record.Attributes, platform::kAttrArchive | platform::kAttrHidden);
    EXPECT_EQ(record.Size, 0x123456789ull);
    EXPECT_EQ(record.CreationTime, 100);
    EXPECT_EQ(record.LastAccessTime, 200);
    EXPECT_EQ(record.LastWriteTime, 300);

    // No separator is inserted between directory text and name.
    record.FillFromEntry(entry, "Data");
    EXPECT_EQ(record.Path, "Datatrace.log");
}

// ---------------------------------------------------------------------------
// CRC-32
// ---------------------------------------------------------------------------

TEST(FileRecordTest, Crc32OfFiles) {
    TempDir dir;
    WriteFile(dir / "check.bin", "123456789");
    WriteFile(dir / "empty.bin", "");
    // 0xCBF43926 is the well-known check value of CRC-32 for the digits 1 to 9. The next three
    // lines give 0 for an empty file, a missing file and a directory, so a caller cannot tell from
    // 0 alone whether reading failed.
    EXPECT_EQ(MakeRecord((dir / "check.bin").string(), 9).ComputeCrc32(), 0xCBF43926u);
    EXPECT_EQ(MakeRecord((dir / "empty.bin").string()).ComputeCrc32(), 0u);
    EXPECT_EQ(MakeRecord((dir / "missing.bin").string()).ComputeCrc32(), 0u);
    EXPECT_EQ(MakeRecord(dir.Str()).ComputeCrc32(), 0u) << "a directory has no content";

    // Several read blocks, and a file that grew since the scan (recorded
    // size smaller than the content).
    std::string big(3 * 1024 * 1024 + 17, '\0');
    std::uint32_t seed = 12345;
    for (char& c : big) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat quickly; the
        // lowest byte alone would cycle after 256 steps. The fixed seed gives the same content on
        // each run.
        c = static_cast<char>(seed >> 24);
    }
    WriteFile(dir / "big.bin", big);
    // The expected value comes from one zlib call over the whole buffer, so a mistake in carrying
    // the checksum from block to block would show as a difference.
    const auto expected = static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(big.data()), static_cast<uInt>(big.size())));
    EXPECT_EQ(MakeRecord((dir / "big.bin").string(), big.size()).ComputeCrc32(), expected);
    // The recorded size of 10 does not limit the reading: the checksum still covers the file to
    // its end.
    EXPECT_EQ(MakeRecord((dir / "big.bin").string(), 10).ComputeCrc32(), expected);
}

TEST(FileRecordTest, Crc32OfUnreadableFileIsZero) {
    TempDir dir;
    const auto path = dir / "locked.bin";
    WriteFile(path, "content");
    testsupport::UnreadableFile locked(path);
    // The text carries two results out of the call. The first word comes from a separate attempt
    // to open the file and proves that it could not be read in this setting; without it, the 0
    // would not be tied to a refused open.
    const std::string seen = testsupport::Unprivileged([&] {
        return std::string(std::ifstream(path).is_open() ? "readable" : "unreadable") + " " +
               std::to_string(MakeRecord(path.string(), 7).ComputeCrc32());
    });
    EXPECT_EQ(seen, "unreadable 0");
}

// ---------------------------------------------------------------------------
// AddSorted
// ---------------------------------------------------------------------------

TEST(FileRecordListTest, EqualKeysTheRecordAddedLastStandsFirst) {
    // The walk stops at the first size not below the new one. "three" stops at once on 5 and takes
    // index 0. "second5" passes 3 and stops on the equal 5, taking index 1 and pushing "first5"
    // back.
    FileRecordList ascending;
    EXPECT_EQ(ascending.AddSorted(MakeRecord("first5", 5), dirinfo::SortSizeAscending), 0);
    EXPECT_EQ(ascending.AddSorted(MakeRecord("three", 3), dirinfo::SortSizeAscending), 0);
    EXPECT_EQ(ascending.AddSorted(MakeRecord("second5", 5), dirinfo::SortSizeAscending), 1);
    EXPECT_EQ(Paths(ascending), (std::vector<std::string>{"three", "second5", "first5"}));

    // Here the walk stops at the first size not above the new one: "three" passes 5 and goes to
    // the end, while "second5" stops on the equal 5 at index 0.
    FileRecordList descending;
    EXPECT_EQ(descending.AddSorted(MakeRecord("first5", 5), dirinfo::SortSizeDescending), 0);
    EXPECT_EQ(descending.AddSorted(MakeRecord("three", 3), dirinfo::SortSizeDescending), 1);
    EXPECT_EQ(descending.AddSorted(MakeRecord("second5", 5), dirinfo::SortSizeDescending), 0);
    EXPECT_EQ(Paths(descending), (std::vector<std::string>{"second5", "first5", "three"}));
}

TEST(FileRecordListTest, SizesCompareAsFull64BitValues) {
    // 5 GiB has the low 32 bits of 1 GiB.
    FileRecordList list;
    // Cut to 32 bits, 4 GiB would count as 0 and 5 GiB as 1 GiB, giving the order 4GiB, 5GiB,
    // 1GiB+1. None of the three would stand where the full values put it.
    list.AddSorted(MakeRecord("5GiB", 5ull << 30), dirinfo::SortSizeAscending);
    list.AddSorted(MakeRecord("1GiB+1", (1ull << 30) + 1), dirinfo::SortSizeAscending);
    list.AddSorted(MakeRecord("4GiB", 4ull << 30), dirinfo::SortSizeAscending);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"1GiB+1", "4GiB", "5GiB"}));
    EXPECT_EQ(list[2].Size, 5ull << 30);
}

TEST(FileRecordListTest, PathsCompareAsUnsignedBytes) {
    // The byte 0xC3 is 195 unsigned and has to follow 'a' at 97; read as a signed char it would be
    // -61 and come first. The pair "/d/a0.txt" and "/d/a/x.txt" depends on the separator rule,
    // since raw '/' (0x2F) is below '0' (0x30) but 0x5C is above it.
    const std::vector<std::string> added = {"C:\\D\\a\\x.txt", "C:\\D\\a.txt", "C:\\D\\\xc3\xa4.txt",
                                            "C:\\D\\B.txt",    "/d/a/x.txt",   "/d/a.txt",
                                            "/d/a0.txt"};
    FileRecordList ascending, descending;
    for (const auto& path : added) {
        ascending.AddSorted(MakeRecord(path), dirinfo::SortNameAscending);
        descending.AddSorted(MakeRecord(path), dirinfo::SortNameDescending);
    }
    // '/' sorts as '\\' (0x5C): after 'C' and the digits.
    const std::vector<std::string> expected = {"C:\\D\\B.txt", "C:\\D\\a.txt", "C:\\D\\a\\x.txt", "C:\\D\\\xc3\xa4.txt",
                                               "/d/a.txt",     "/d/a0.txt",    "/d/a/x.txt"};
    EXPECT_EQ(Paths(ascending), expected);
    EXPECT_EQ(Paths(descending), std::vector<std::string>(expected.rbegin(), expected.rend()));
}

TEST(FileRecordListTest, OtherCodesAppend) {
    for (int order : {0, 1, 6, -3, 99}) {
        FileRecordList list;
        // The sizes 2, 1, 3 and the names b, a, c are out of order in both directions, so a result
        // of b, a, c means that neither key was used.
        EXPECT_EQ(list.AddSorted(MakeRecord("b", 2), order), 0);
        EXPECT_EQ(list.AddSorted(MakeRecord("a", 1), order), 1);
        EXPECT_EQ(list.AddSorted(MakeRecord("c", 3), order), 2);
        EXPECT_EQ(Paths(list), (std::vector<std::string>{"b", "a", "c"})) << order;
    }
}

TEST(FileRecordListTest, UnsortedListIsWalkedFromTheFront) {
    // On a list that is not in the order, the place is the first record that
    // meets the condition, not where a sorted list would put the record.
    FileRecordList list;
    list.Add(MakeRecord("nine", 9));
    list.Add(MakeRecord("one", 1));
    list.Add(MakeRecord("seven", 7));
    // Size 5 stops at "nine" on index 0. Size 8 then passes "five" and stops at "nine" on index 1.
    // Size 10 meets nothing and goes to the end, index 5. A binary search would assume an order
    // that this list does not have.
    EXPECT_EQ(list.AddSorted(MakeRecord("five", 5), dirinfo::SortSizeAscending), 0);
    EXPECT_EQ(list.AddSorted(MakeRecord("eight", 8), dirinfo::SortSizeAscending), 1);
    EXPECT_EQ(list.AddSorted(MakeRecord("ten", 10), dirinfo::SortSizeAscending), 5);
    EXPECT_EQ(Paths(list), (std::vector<std::string>{"five", "eight", "nine", "one", "seven", "ten"}));
    // A sorted list stays sorted under a different order's insertions only
    // where the keys happen to agree; switching back walks again.
    EXPECT_EQ(list.AddSorted(MakeRecord("zz", 0), dirinfo::SortNameAscending), 6);
    EXPECT_EQ(list.AddSorted(MakeRecord("a", 0), dirinfo::SortNameAscending), 0);
}

TEST(FileRecordListTest, MixedOrdersPlaceAsTheWalkFromTheFront) {
    // Runs of insertions with changing orders and plain appends, checked
    // against the walk from the front: index returned and resulting list.
    FileRecordList list;
    std::vector<FileRecord> reference;
    std::uint32_t seed = 7;
    // Returns a number from 0 to n - 1. The shift drops the low eight bits, which vary least, and
    // the fixed seed keeps a failing step repeatable.
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    const int orders[] = {dirinfo::SortAppend, dirinfo::SortSizeAscending, dirinfo::SortSizeDescending,
                          dirinfo::SortNameAscending, dirinfo::SortNameDescending};
    int order = dirinfo::SortSizeAscending;
    for (int i = 0; i < 600; ++i) {
        // The order is redrawn about once in 40 steps, which leaves long runs in one order as well
        // as switches onto a list sorted by another key.
        if (next(40) == 0) order = orders[next(5)];
        // The first character is one of six letters and the second a byte from 0x7C to 0x83, so
        // pairs fall on both sides of 0x80 where signed and unsigned comparison disagree. With 48
        // paths and six sizes, equal keys come up often in 600 steps.
        const FileRecord record = MakeRecord(
            std::string(1, static_cast<char>('a' + next(6))) + std::string(1, static_cast<char>(0x7c + next(8))),
            next(6));
        // About one record in 25 is appended whatever the current order, which breaks the sorting,
        // so the later insertions have to cope with a list out of order.
        if (next(25) == 0) {
            list.Add(record);
            reference.push_back(record);
            continue;
        }
        // Both calls change their own list and have to run on each step. The test stops at the
        // first differing index, because after that the lists no longer match and later failures
        // would say nothing new.
        ASSERT_EQ(list.AddSorted(record, order), NaiveAddSorted(reference, record, order)) << "step " << i;
    }
    ASSERT_EQ(list.GetCount(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        EXPECT_EQ(list[i].Path, reference[i].Path) << i;
        EXPECT_EQ(list[i].Size, reference[i].Size) << i;
    }
}

#ifdef _WIN32
// Under a double-byte ANSI code page a lead byte and its trail byte are one
// character: they compare as one 16-bit value with the lead byte high, and a
// trail byte 0x5C is no separator. Code page 932 (Japanese): A is 0x41, the
// half-width full stop U+FF61 0xA1, the ideographic comma U+3001 0x81 0x41,
// the katakana SO U+30BD 0x83 0x5C. The CTest entry dirinfo_tests_cp932 runs
// this under wine in a Japanese locale; in the other runs it is skipped.
TEST(DoubleByteCodePage, CharactersCompareAndSplitWhole) {
    if (std::getenv("CASEWRIGHT_TEST_CODE_PAGE") == nullptr)
        return testsupport::NotApplicable(testsupport::Reason::OwnCodePageEntry, "dirinfo_tests_cp932");
    // The byte strings below stand for these characters in code page 932 alone, so the test stops
    // under another one.
    ASSERT_EQ(GetACP(), 932u) << "wine did not start in the Japanese locale";
    const std::string a = "A", stop = "\xA1", comma = "\x81\x41", so = "\x83\x5C";

    // The character in so ends with 0x5C. A search byte by byte would take that for a separator
    // and find an empty base name in the first two cases but the last.
    const struct {
        std::string Path, BaseName, Extension;
    } splits[] = {
        {"C:\\Logs\\" + so + ".log", so, ".log"},
        {"C:\\Logs\\" + so, so, ""},
        {"C:\\" + so + "\\a.txt", "a", ".txt"},
        {"C:\\Logs\\" + so + so + "." + so, so + so, "." + so},
    };
    for (const auto& c : splits) {
        const FileRecord record = MakeRecord(c.Path);
        EXPECT_EQ(record.GetBaseName(), c.BaseName) << c.Path;
        EXPECT_EQ(record.GetExtension(), c.Extension) << c.Path;
    }

    // Files named with these characters, listed by the real directory search.
    TempDir dir;
    // The names are given as wide strings, so the files get the intended characters and the scan
    // has to produce the code page bytes itself.
    for (const wchar_t* name : {L"\u30BD.log", L"A.log", L"\u3001.log", L"\uFF61.log"})
        WriteFile(dir.Path() / name, "x");
    const std::string root = dir.Str() + kSep;
    for (const int order : {dirinfo::SortNameAscending, dirinfo::SortNameDescending}) {
        FileRecordList list;
        EXPECT_EQ(dirinfo::ScanDirectory(list, root, "*.*", false, order, false), 4);
        // As 16-bit values the names start with 0x0041, 0x00A1, 0x8141 and 0x835C, which is the
        // order listed. Compared by single bytes, 0xA1 would come after 0x81 and 0x83 and stop
        // would move to the end.
        std::vector<std::string> expected = {root + a + ".log", root + stop + ".log", root + comma + ".log",
                                             root + so + ".log"};
        if (order == dirinfo::SortNameDescending) std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(Paths(list), expected) << order;
        for (const auto& record : list) EXPECT_EQ(record.GetExtension(), ".log") << record.Path;
    }
}
#endif

// ---------------------------------------------------------------------------
// ScanDirectory
// ---------------------------------------------------------------------------

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The closing separator is needed because the scan joins directory text and entry name as
        // they are.
        Root = Dir.Str() + kSep;
        WriteFile(Dir / "b.txt", "bb");
        WriteFile(Dir / "a.txt", "a");
        WriteFile(Dir / "sub" / "c.log", "ccc");
        WriteFile(Dir / "sub" / "deeper" / "d.txt", "dddd");
        // A directory whose name matches "*.log", used to check that the mask neither lists it as
        // a file nor keeps the scan from entering it.
        std::filesystem::create_directories(Dir / "x.log");
        WriteFile(Dir / "x.log" / "y.log", "yyyyy");
    }

    TempDir Dir;
    std::string Root;
};

TEST_F(ScanTest, SubdirectoriesBeforeOwnFiles) {
    FileRecordList list;
    std::atomic<std::int32_t> counter{0};
    // Eight records are the five files and three directories. The return value and the counter
    // report the same number. A directory's record comes first, then its contents by the same
    // rule, so "deeper" and its file precede c.log, and the root's own files come last.
    EXPECT_EQ(dirinfo::ScanDirectory(list, Root, "*.*", true, dirinfo::SortAppend, true, nullptr, &counter), 8);
    EXPECT_EQ(counter.load(), 8);
    const std::vector<std::string> expected = {
        Root + "sub",
        Root + "sub" + kSep + "deeper",
        Root + "sub" + kSep + "deeper" + kSep + "d.txt",
        Root + "sub" + kSep + "c.log",
        Root + "x.log",
        Root + "x.log" + kSep + "y.log",
        Root + "a.txt",
        Root + "b.txt",
    };
    // The platform gives the entries of a directory in name order, so the
    // append order is fixed; a directory record carries the directory bit.
    EXPECT_EQ(Paths(list), expected);
    EXPECT_TRUE(list[0].Attributes & platform::kAttrDirectory);
    EXPECT_FALSE(list[6].Attributes & platform::kAttrDirectory);
    EXPECT_EQ(list[6].Size, 1u);
    EXPECT_EQ(list[7].Size, 2u);
}

TEST_F(ScanTest, RecursionDirectoriesAndMask) {
    FileRecordList flat;
    // Without recursion the two directories of the root are still listed, as the last argument
    // asks for directory records, but nothing below them is: two files and two directories.
    EXPECT_EQ(dirinfo::ScanDirectory(flat, Root, "*.*", false, dirinfo::SortNameAscending, true), 4);
    EXPECT_EQ(Paths(flat), (std::vector<std::string>{Root + "a.txt", Root + "b.txt", Root + "sub", Root + "x.log"}));

    FileRecordList filesOnly;
    EXPECT_EQ(dirinfo::ScanDirectory(filesOnly, Root, "*", true, dirinfo::SortNameAscending, false), 5);
    for (const auto& record : filesOnly) EXPECT_FALSE(record.Attributes & platform::kAttrDirectory) << record.Path;

    // The mask selects files only: the directory x.log is no file, and
    // subdirectories are searched whatever the mask.
    FileRecordList logs;
    EXPECT_EQ(dirinfo::ScanDirectory(logs, Root, "*.log", true, dirinfo::SortNameAscending, false), 2);
    EXPECT_EQ(Paths(logs), (std::vector<std::string>{Root + "sub" + kSep + "c.log", Root + "x.log" + kSep + "y.log"}));
}

TEST_F(ScanTest, MissingDirectoryAddsNothing) {
    FileRecordList list;
    list.AddSorted(MakeRecord("kept", 1), dirinfo::SortNameAscending);
    // A directory that does not exist gives 0, the same result as one with no matching files, and
    // leaves the earlier record in place.
    EXPECT_EQ(dirinfo::ScanDirectory(list, Root + "missing" + kSep, "*.*", true, dirinfo::SortNameAscending, false), 0);
    EXPECT_EQ(Paths(list), std::vector<std::string>{"kept"});
}

TEST_F(ScanTest, DirectoryTextIsAPlainPrefix) {
    WriteFile(Dir / "Data" / "inside.txt", "i");
    WriteFile(Dir / "Data1.txt", "1");
    WriteFile(Dir / "DataX" / "other.txt", "o");
    FileRecordList list;
    // Without a closing separator the text and the mask form the pattern "Data*.*" in the root,
    // which finds Data1.txt and the directories Data and DataX. The prefix is then put before each
    // found name, giving "DataData1.txt". The subdirectories are looked for as "DataData" and
    // "DataDataX", which do not exist, so inside.txt and other.txt are not reached.
    EXPECT_EQ(dirinfo::ScanDirectory(list, Root + "Data", "*.*", true, dirinfo::SortNameAscending, false), 1);
    EXPECT_EQ(Paths(list), std::vector<std::string>{Root + "DataData1.txt"});
}

TEST_F(ScanTest, StopFlagEndsTheScan) {
    std::atomic<int> stop{1};
    std::atomic<std::int32_t> counter{0};
    FileRecordList list;
    // The first entry of the root is a.txt; after it the scan ends before
    // its second phase.
    EXPECT_EQ(dirinfo::ScanDirectory(list, Root, "*.*", true, dirinfo::SortAppend, true, &stop, &counter), 0);
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(counter.load(), 0);

    // A flag that is present but zero does not stop the scan. The list is still empty from the
    // stopped scan, and without directory records the five files are counted.
    std::atomic<int> go{0};
    EXPECT_EQ(dirinfo::ScanDirectory(list, Root, "*.*", true, dirinfo::SortAppend, false, &go, &counter), 5);
    EXPECT_EQ(counter.load(), 5);
}

TEST_F(ScanTest, LinkedDirectoriesAreListedButNotEntered) {
    std::error_code ec;
    // The link leads back to the root, so entering it would repeat the tree inside itself. The
    // error code form reports a failure through ec where the other form would throw.
    std::filesystem::create_directory_symlink(Dir.Path(), Dir / "sub" / "loop", ec);
#ifdef _WIN32
    // The runtime makes no links on Windows, and wine's CreateSymbolicLinkW
    // reports success and makes none either.
    if (ec)
        return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly,
                                          "links cannot be made under wine: " + ec.message());
#endif
    ASSERT_FALSE(ec) << "cannot create a directory link here: " << ec.message();
    std::filesystem::create_symlink(Dir / "a.txt", Dir / "sub" / "alias.txt", ec);
    ASSERT_FALSE(ec) << "cannot create a file link here: " << ec.message();
    FileRecordList list;
    // The eight entries of the tree plus the two links. If "loop" were entered, the number would
    // be larger.
    EXPECT_EQ(dirinfo::ScanDirectory(list, Root, "*.*", true, dirinfo::SortNameAscending, true), 10);
    std::vector<std::string> expected = {Root + "a.txt",
                                         Root + "b.txt",
                                         Root + "sub",
                                         Root + "sub" + kSep + "alias.txt",
                                         Root + "sub" + kSep + "c.log",
                                         Root + "sub" + kSep + "deeper",
                                         Root + "sub" + kSep + "deeper" + kSep + "d.txt",
                                         Root + "sub" + kSep + "loop",
                                         Root + "x.log",
                                         Root + "x.log" + kSep + "y.log"};
    EXPECT_EQ(Paths(list), expected);
    EXPECT_EQ(list[3].Size, 1u) << "a linked file counts with its target";
    EXPECT_TRUE(list[7].Attributes & platform::kAttrReparsePoint);
}

// Whatever the list held before, a scan leaves the records exactly where
// adding them one by one with AddSorted would have put them.
TEST(ScanOrderTest, ScanPlacesRecordsAsAddSortedWould) {
    TempDir dir;
    const std::string root = dir.Str() + kSep;
    // Three directories of 20 files each. The sizes run from 0 to 4, each occurring four times per
    // directory, so size orders meet many equal keys; the names alternate between 'F' and 'f',
    // which differ when compared as bytes.
    for (int d = 0; d < 3; ++d)
        for (int f = 0; f < 20; ++f) {
            const std::string name = (f % 2 ? "F" : "f") + std::to_string(f) + ".txt";
            WriteFile(dir / ("d" + std::to_string(d)) / name,
                      std::string(static_cast<std::size_t>((f * 7 + d) % 5), 'x'));
        }
    WriteFile(dir / "top.txt", "xx");
    // Records already in the list; the first and last share a path with a
    // scanned file but not its size, so their place among equal paths shows.
    const std::vector<FileRecord> existing = {MakeRecord(root + "d1" + kSep + "f4.txt", 2), MakeRecord("zzz", 3),
                                              MakeRecord("", 0), MakeRecord(root + "top.txt", 9)};

    for (int order : {dirinfo::SortSizeAscending, dirinfo::SortSizeDescending, dirinfo::SortNameAscending,
                      dirinfo::SortNameDescending}) {
        for (bool prefilled : {false, true}) {
            FileRecordList scanned;
            std::vector<FileRecord> reference;
            if (prefilled)
                for (const auto& record : existing) {
                    scanned.AddSorted(record, order);
                    NaiveAddSorted(reference, record, order);
                }
            // The second pass scans into a list that already holds the results of the first, so
            // each path meets an equal one and the new record has to go ahead of it.
            for (int pass = 0; pass < 2; ++pass) {
                // A scan in append order shows the sequence in which records arrive. Feeding that
                // sequence to the reference one by one gives the list the sorted scan has to
                // match, including the order among equal keys.
                FileRecordList arrival;
                dirinfo::ScanDirectory(arrival, root, "*.*", true, dirinfo::SortAppend, true);
                for (const auto& record : arrival) NaiveAddSorted(reference, record, order);
                ASSERT_EQ(dirinfo::ScanDirectory(scanned, root, "*.*", true, order, true),
                          static_cast<int>(arrival.GetCount()));
            }
            // Equal counts are required before the loop, which uses one index for both lists. Each
            // pass adds 64 records: 61 files and three directories.
            ASSERT_EQ(scanned.GetCount(), reference.size());
            for (std::size_t i = 0; i < scanned.GetCount(); ++i) {
                EXPECT_EQ(scanned[i].Path, reference[i].Path) << "order " << order << " index " << i;
                EXPECT_EQ(scanned[i].Size, reference[i].Size) << "order " << order << " index " << i;
            }
        }
    }
}

}  // namespace
