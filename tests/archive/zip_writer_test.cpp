#include "archive/zip64_limits_for_testing.h"
#include "archive/zip_writer.h"

#include "archive/source_file.h"
#include "archive/stored_name.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <random>

#include "tests/archive/archive_test_support.h"
#include "tests/archive/zip_inspect.h"
#include "tests/support/test_support.h"
#include "platform/time.h"
#include "platform/dir_search.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

using archive::FileException;
using archive::ZipException;
using archive::ZipWriter;
using archivetest::JoinVolumes;
using archivetest::SameBytes;
using archivetest::ShellQuote;
using archivetest::Stored;
using archivetest::VolumeFiles;
using testsupport::ArchiveEntry;
using testsupport::ArchiveNames;
using testsupport::CheckArchive;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

std::string RandomBytes(std::size_t n, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::string LogText(std::size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; ++i)
        s += "2024-03-15 14:05:" + std::to_string(i % 60) + " [INFO] axis " + std::to_string(i % 7) + " position " +
             std::to_string(i * 37 % 1000) + "\r\n";
    s.resize(n);
    return s;
}

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

class ZipWriterTest : public ::testing::Test {
protected:
    TempDir dir;
    fs::path Zip(const std::string& name = "out.zip") const { return dir / name; }
};

// ---------------------------------------------------------------------------

// The DOS date and time of local fields; the bounds of the format.
constexpr std::uint32_t Dos(unsigned year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
                            unsigned second = 0) {
    return (((year - 1980) << 9 | month << 5 | day) << 16) | (hour << 11 | minute << 5 | second / 2);
}
constexpr std::uint32_t kDosEarliest = Dos(1980, 1, 1);
constexpr std::uint32_t kDosLatest = Dos(2107, 12, 31, 23, 59, 58);

// A time the format cannot hold is stored as the nearest one it holds, so
// that no file stored earlier than another comes out later.
TEST(DosTime, LocalFieldsWithTwoSecondStepsAndTheFormatsBounds) {
    const struct {
        int year, month, day, hour, minute, second;
        std::uint32_t dos;
    } cases[] = {
        {2021, 6, 15, 13, 45, 31, Dos(2021, 6, 15, 13, 45, 30)},
        {1980, 1, 1, 0, 0, 0, kDosEarliest},
        {1980, 1, 1, 0, 0, 3, Dos(1980, 1, 1, 0, 0, 2)},
        {1979, 12, 31, 23, 59, 59, kDosEarliest},
        {1975, 6, 15, 12, 0, 0, kDosEarliest},
        {1969, 7, 20, 20, 17, 0, kDosEarliest},
        {2107, 12, 31, 23, 59, 58, kDosLatest},
        {2107, 12, 31, 23, 59, 59, kDosLatest},
        {2107, 6, 15, 12, 0, 0, Dos(2107, 6, 15, 12)},
        {2108, 1, 1, 0, 0, 0, kDosLatest},
        {2200, 3, 1, 8, 0, 0, kDosLatest},
    };
    for (const auto& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(archive::MakeDosDateTime(t), c.dos)
            << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":" << c.second;
    }
}

// The calendar time of a local wall-clock time in the zone the writer takes
// file times to: on Windows the system's zone, on Linux TZ's.
std::int64_t WallClockToUtc(int year, int month, int day, int hour, int minute, int second) {
#ifdef _WIN32
    SYSTEMTIME local{}, utc{};
    local.wYear = static_cast<WORD>(year);
    local.wMonth = static_cast<WORD>(month);
    local.wDay = static_cast<WORD>(day);
    local.wHour = static_cast<WORD>(hour);
    local.wMinute = static_cast<WORD>(minute);
    local.wSecond = static_cast<WORD>(second);
    FILETIME file{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &file)) {
        ADD_FAILURE() << "no UTC for a local time of " << year;
        return 0;
    }
    const std::uint64_t ticks = (std::uint64_t(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    return static_cast<std::int64_t>(ticks / 10000000u) - 11644473600LL;
#else
    return testsupport::LocalCalendarTime(year, month, day, hour, minute, second);
#endif
}

// Real files at the format's bounds, east of UTC, where local 1980 begins in
// 1979 UTC.
TEST_F(ZipWriterTest, TimesOutsideTheFormatAreStoredAsItsNearestTime) {
    testsupport::ScopedEnv zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    platform::RefreshTimeZone();
    const struct {
        const char* name;
        std::int64_t utc;
        std::uint32_t dos;
    } cases[] = {
        {"last-second-of-1979.log", WallClockToUtc(1979, 12, 31, 23, 59, 59), kDosEarliest},
        {"first-second-of-1980.log", WallClockToUtc(1980, 1, 1, 0, 0, 0), kDosEarliest},
        {"second-two-of-1980.log", WallClockToUtc(1980, 1, 1, 0, 0, 2), Dos(1980, 1, 1, 0, 0, 2)},
        {"moon-landing.log", -14182980, kDosEarliest},  // 1969-07-20 20:17 UTC
        {"mid-1979.log", 298296000, kDosEarliest},      // 1979-06-15 12:00 UTC
        {"last-of-2107.log", WallClockToUtc(2107, 12, 31, 23, 59, 58), kDosLatest},
        {"mid-2107.log", WallClockToUtc(2107, 6, 15, 12, 0, 0), Dos(2107, 6, 15, 12)},
        {"first-of-2108.log", WallClockToUtc(2108, 1, 1, 0, 0, 0), kDosLatest},
        {"mid-2108.log", WallClockToUtc(2108, 6, 15, 12, 0, 0), kDosLatest},
    };
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    for (const auto& c : cases) {
        WriteFile(dir / c.name, c.name);
        testsupport::SetLastWriteTime(dir / c.name, c.utc);
        EXPECT_TRUE(zip.AddFile((dir / c.name).string(), 9, 0)) << c.name;
    }
    zip.Close();
    platform::RefreshTimeZone();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& e = a.Entries[i];
        EXPECT_EQ(std::uint32_t(e.Date) << 16 | e.Time, cases[i].dos) << cases[i].name;
        EXPECT_EQ(e.Local.Date, e.Date) << cases[i].name;
        EXPECT_EQ(e.Local.Time, e.Time) << cases[i].name;
    }
}

// A file last written before 1970 (local time), as on a controller without a
// clock west of UTC, gets the earliest DOS time like every time before 1980.
TEST_F(ZipWriterTest, FilesFromBefore1970AreStoredWithThe1980Date) {
    const struct {
        const char* name;
        std::int64_t utc;  // last-write time, seconds since 1970 UTC
        int month, day;    // of the local date, the same in every zone at noon UTC
    } cases[] = {
        {"before-1970.log", -17236800, 6, 15},  // 1969-06-15 12:00 UTC
        {"long-before.log", -946728000, 1, 1},  // 1940-01-01 12:00 UTC
        {"after-1970.log", 15768000, 7, 2},     // 1970-07-02 12:00 UTC
    };
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    for (const auto& c : cases) {
        WriteFile(dir / c.name, c.name);
        testsupport::SetLastWriteTime(dir / c.name, c.utc);
        EXPECT_TRUE(zip.AddFile((dir / c.name).string(), 9, 0)) << c.name;
        // The settings check's probe follows the writer.
        archive::SourceFile source;
        EXPECT_EQ(archive::OpenSource((dir / c.name).string(), 0, source), archive::SourceOpen::Opened) << c.name;
        EXPECT_EQ(source.LocalWriteTime.tm_mon + 1, c.month) << c.name;
        EXPECT_EQ(source.LocalWriteTime.tm_mday, c.day) << c.name;
    }
    zip.Close();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(std::uint32_t(a.Entries[i].Date) << 16 | a.Entries[i].Time, kDosEarliest) << cases[i].name;
        EXPECT_EQ(a.Entries[i].Local.Date, a.Entries[i].Date) << cases[i].name;
    }
}

#ifndef _WIN32
// The epoch itself lies in 1969 west of UTC.
TEST_F(ZipWriterTest, TheEpochWestOfUtcIsStoredWithThe1980Date) {
    testsupport::ScopedEnv zone("TZ", "America/New_York");
    WriteFile(dir / "epoch.log", "no clock");
    testsupport::SetLastWriteTime(dir / "epoch.log", 0);
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    ASSERT_TRUE(zip.AddFile((dir / "epoch.log").string(), 9, 0));
    zip.Close();
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    // 1969-12-31 19:00:00 local: the earliest time the format holds.
    EXPECT_EQ(std::uint32_t(a.Entries[0].Date) << 16 | a.Entries[0].Time, kDosEarliest);
}
#endif

TEST_F(ZipWriterTest, PlainArchiveHoldsEntriesInOrderWithTheirHeaderFields) {
    const std::string text = LogText(200000);  // several 65,535-byte blocks
    WriteFile(dir / "src/b.log", text);
    WriteFile(dir / "src/empty.txt", "");
    fs::create_directories(dir / "src/Sub");
    WriteFile(dir / "src/a.log", "first");

    std::tm local{};
    local.tm_year = 2021 - 1900;
    local.tm_mon = 5;
    local.tm_mday = 15;
    local.tm_hour = 13;
    local.tm_min = 45;
    local.tm_sec = 31;
    local.tm_isdst = -1;
    testsupport::SetLastWriteTime(dir / "src/b.log", std::mktime(&local));

    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    const std::string src = (dir / "src").string();
    EXPECT_TRUE(zip.AddFile(src + "/b.log", 9, 0));
    EXPECT_TRUE(zip.AddFile(src + "/empty.txt", 9, 0));
    EXPECT_TRUE(zip.AddFile(src + "/Sub", 9, 0));
    EXPECT_TRUE(zip.AddFile(src + "/a.log", 9, 0));
    EXPECT_TRUE(zip.AddFile(src + "/a.log", 9, 0));  // no duplicate check
    zip.Close();

    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    const std::string prefix = Stored(src) + "/";
    EXPECT_EQ(ArchiveNames(Zip()), (std::vector<std::string>{prefix + "b.log", prefix + "empty.txt", prefix + "Sub/",
                                                             prefix + "a.log", prefix + "a.log"}));
    EXPECT_TRUE(SameBytes(ArchiveEntry(Zip(), prefix + "b.log"), text));

    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), 5u);
    for (const auto& e : a.Entries) {
        EXPECT_EQ(e.MadeBy, 20) << e.Name;  // 2.0, host MS-DOS
        EXPECT_EQ(e.Needed, 20);
        EXPECT_EQ(e.Flags, 2);
        EXPECT_EQ(e.Internal, 0);
        EXPECT_TRUE(e.Extra.empty());
        EXPECT_TRUE(e.Comment.empty());
        EXPECT_EQ(e.Disk, 0);
        // The local header carries the same values once the data is written.
        EXPECT_EQ(e.Local.Needed, 20);
        EXPECT_EQ(e.Local.Flags, e.Flags);
        EXPECT_EQ(e.Local.Method, e.Method);
        EXPECT_EQ(e.Local.Crc, e.Crc);
        EXPECT_EQ(e.Local.CompressedSize, e.CompressedSize);
        EXPECT_EQ(e.Local.UncompressedSize, e.UncompressedSize);
        EXPECT_EQ(e.Local.Time, e.Time);
        EXPECT_EQ(e.Local.Date, e.Date);
        EXPECT_EQ(e.Local.Name, e.Name);
        EXPECT_TRUE(e.Local.Extra.empty());
        // No data descriptors: the next header follows the data directly.
        EXPECT_EQ(ziptest::U32At(a.Bytes, e.Local.DataStart + e.CompressedSize) == 0x04034b50 ||
                      ziptest::U32At(a.Bytes, e.Local.DataStart + e.CompressedSize) == 0x02014b50,
                  true);
    }
    EXPECT_EQ(a.Entries[0].Method, 8);
    EXPECT_EQ(a.Entries[0].Crc, Crc(text));
    EXPECT_EQ(a.Entries[0].UncompressedSize, text.size());
    EXPECT_EQ(a.Entries[0].External, platform::kAttrArchive);
    EXPECT_EQ(a.Entries[0].Date, (41 << 9) | (6 << 5) | 15);
    EXPECT_EQ(a.Entries[0].Time, (13 << 11) | (45 << 5) | 15);
    EXPECT_EQ(a.Entries[1].UncompressedSize, 0u);
    EXPECT_EQ(a.Entries[2].Method, 0);  // directory: stored, no data
    EXPECT_EQ(a.Entries[2].CompressedSize, 0u);
    EXPECT_EQ(a.Entries[2].External & platform::kAttrDirectory, platform::kAttrDirectory);
    EXPECT_EQ(a.Count, 5);
}

TEST_F(ZipWriterTest, NamesThatAreNotAsciiAreStoredAsUtf8WithBit11) {
#ifdef _WIN32
    return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly,
                                      "the Windows build stores names in the OEM code page");
#endif
    WriteFile(dir / "Lögs/été.log", "x");
    WriteFile(dir / "plain.log", "y");
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    {
        testsupport::ScopedCwd cwd(dir.Path());
        ASSERT_TRUE(zip.AddFile("Lögs/été.log", 9, 0));
        ASSERT_TRUE(zip.AddFile("plain.log", 9, 0));
    }
    zip.Close();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_EQ(ArchiveNames(Zip()), (std::vector<std::string>{"Lögs/été.log", "plain.log"}));
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    EXPECT_EQ(a.Entries[0].Flags, 0x0802);
    EXPECT_EQ(a.Entries[0].Local.Flags, 0x0802);
    EXPECT_EQ(a.Entries[1].Flags, 0x0002);
}

#ifdef _WIN32
// The OEM code page has no "…": the conversion makes two of them "..", a name
// that leads out of its folder. Such a name keeps its own characters, as
// UTF-8 with bit 11. Runs in archive_tests_cp1252 (wine in an English locale).
TEST_F(ZipWriterTest, NamesThatTheOemConversionMakesUnsafeKeepTheirCharacters) {
    const char* codePage = std::getenv("CASEWRIGHT_TEST_CODE_PAGE");
    if (codePage == nullptr || std::string(codePage) != "1252")
        return testsupport::NotApplicable(testsupport::Reason::OwnCodePageEntry, "archive_tests_cp1252");
    ASSERT_EQ(GetACP(), 1252u) << "wine did not start in the English locale";
    fs::create_directories(dir / "L");
    WriteFile(dir.Path() / L"L" / L"\u2026\u2026", "two ellipses");
    WriteFile(dir.Path() / L"L" / L"\u00e9t\u00e9.log", "summer");
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    const std::string folder = (dir / "L").string();
    ASSERT_TRUE(zip.AddFile(folder + "\\\x85\x85", 9, 0));
    ASSERT_TRUE(zip.AddFile(folder + "\\\xe9t\xe9.log", 9, 0));
    zip.Close();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), 2u);
    EXPECT_EQ(a.Entries[0].Name, Stored(dir / "L") + "/\xE2\x80\xA6\xE2\x80\xA6");
    EXPECT_EQ(a.Entries[0].Flags, 0x0802);
    EXPECT_EQ(a.Entries[0].Local.Name, a.Entries[0].Name);
    // A name the OEM code page holds is stored in it, without the flag.
    EXPECT_EQ(a.Entries[1].Name, Stored(dir / "L") + "/\x82t\x82.log");
    EXPECT_EQ(a.Entries[1].Flags, 0x0002);
    EXPECT_EQ(ArchiveEntry(Zip(), Stored(dir / "L") + "/\xE2\x80\xA6\xE2\x80\xA6"), "two ellipses");
}
#endif

TEST_F(ZipWriterTest, SourcesThatCannotBeAddedGiveFalseAndNothingElse) {
    WriteFile(dir / "ok.txt", "ok");
#ifndef _WIN32
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
#endif
    ZipWriter zip;
    EXPECT_FALSE(zip.AddFile((dir / "ok.txt").string(), 9, 0));  // not open
    zip.Open(Zip().string(), false, 0);
    EXPECT_FALSE(zip.AddFile((dir / "missing.txt").string(), 9, 0));
    EXPECT_FALSE(zip.AddFile("..", 9, 0));                     // nothing left of the name
    EXPECT_FALSE(zip.AddFile((dir / "pipe").string(), 9, 0));  // a pipe would block; missing on Windows
    EXPECT_TRUE(zip.AddFile((dir / "ok.txt").string(), 9, 0));
    zip.Close();
    EXPECT_EQ(ArchiveNames(Zip()).size(), 1u);
    EXPECT_FALSE(zip.AddFile((dir / "ok.txt").string(), 9, 0));  // closed
    zip.Close();                                                 // closing twice does nothing
    EXPECT_TRUE(CheckArchive(Zip()).Ok);
}

TEST_F(ZipWriterTest, EntryEndsWhereTheFileEndedWhenItWasOpened) {
    // The archive itself (under its working name until it is finished) grows
    // while it is read: its entry still ends.
    WriteFile(dir / "a.log", LogText(100000));
    const std::string writing = Zip().string() + report::kPartSuffix;
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    ASSERT_TRUE(zip.AddFile((dir / "a.log").string(), 9, 0));
    // Read as the writer reads it: on Windows the held working file opens
    // only for readers that share deletion.
    std::string before;
    {
        platform::InputFile in;
        ASSERT_TRUE(in.Open(writing, platform::ShareMode::Any));
        char buffer[4096];
        for (long long n; (n = in.Read(buffer, sizeof buffer)) > 0;) before.append(buffer, static_cast<std::size_t>(n));
    }
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(zip.AddFile(writing, 9, 0));
    zip.Close();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_TRUE(SameBytes(ArchiveEntry(Zip(), Stored(writing)), before));
    EXPECT_FALSE(fs::exists(writing));
}

TEST_F(ZipWriterTest, OpenThrowsWhenTheArchiveCannotBeCreated) {
    ZipWriter zip;
    EXPECT_THROW(zip.Open((dir / "no/such/dir/x.zip").string(), false, 0), FileException);
    EXPECT_THROW(zip.Open((dir / "no/such/dir/x.zip").string(), true, 1440000), FileException);
    // No file name (an archive name that could not be made): a directory, never an archive.
    EXPECT_THROW(zip.Open(dir.Str() + "/", false, 0), FileException);
    EXPECT_THROW(zip.Open("", false, 0), FileException);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_FALSE(zip.IsOpen());
    zip.Close();  // never opened: nothing happens
}

TEST_F(ZipWriterTest, StartOffsetSelectsTheContent) {
    const std::string body = "0123456789abcdefghij";
    std::string withHeader = std::string("\x06\x00\x00\x00", 4) + "xyZZZZZZ";  // content from byte 6
    const struct {
        const char* label;
        std::string content;
        std::int32_t offset;
        std::string expected;
    } cases[] = {
        {"positive offset", body, 5, body.substr(5)},
        {"offset at the end", body, 20, ""},
        {"offset beyond the end", body, 1000, ""},
        {"zero", body, 0, body},
        {"other negative value", body, -5, body},
        {"-1, offset in the first four bytes", withHeader, -1, withHeader.substr(6)},
        {"-1 on a file of four bytes", std::string("\x02\x00\x00\x00", 4), -1, std::string("\x02\x00\x00\x00", 4)},
        {"-1 on a file of two bytes", "ab", -1, "ab"},
        {"-1 on an empty file", "", -1, ""},
        {"-1 with the offset beyond the end", std::string("\x00\x01\x00\x00zz", 6), -1, ""},
    };
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    int i = 0;
    for (const auto& c : cases) {
        WriteFile(dir / ("f" + std::to_string(i++)), c.content);
        EXPECT_TRUE(zip.AddFile((dir / ("f" + std::to_string(i - 1))).string(), 9, c.offset)) << c.label;
    }
    zip.Close();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    const std::string prefix = Stored(dir.Path()) + "/f";
    i = 0;
    for (const auto& c : cases)
        EXPECT_EQ(archivetest::Unzipped(Zip(), prefix + std::to_string(i++)), c.expected) << c.label;
}

TEST_F(ZipWriterTest, NegativeOffsetInTheFileKeepsTheWholeFile) {
    WriteFile(dir / "before.log", "kept");
    const std::string bad = std::string("\xFF\xFF\xFF\xFF", 4) + "data";
    WriteFile(dir / "bad.log", bad);
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    ASSERT_TRUE(zip.AddFile((dir / "before.log").string(), 9, 0));
    EXPECT_TRUE(zip.AddFile((dir / "bad.log").string(), 9, -1));
    zip.Close();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_EQ(ArchiveNames(Zip()), (std::vector<std::string>{Stored(dir / "before.log"), Stored(dir / "bad.log")}));
    EXPECT_EQ(ArchiveEntry(Zip(), Stored(dir / "bad.log")), bad);
}

#ifndef _WIN32
// A write that fails halfway through an entry (the file-size limit stands in
// for a full disk): the entry is rolled back, the archive stays valid.

TEST_F(ZipWriterTest, FailedWriteRollsTheEntryBackAndTheArchiveStaysValid) {
    WriteFile(dir / "small.log", LogText(5000));
    WriteFile(dir / "big.bin", RandomBytes(400000));
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    {
        archivetest::FileSizeLimit limit(100000);
        ASSERT_TRUE(zip.AddFile((dir / "small.log").string(), 9, 0));
        EXPECT_THROW(zip.AddFile((dir / "big.bin").string(), 9, 0), FileException);
        EXPECT_TRUE(zip.AddFile((dir / "small.log").string(), 9, 0));  // goes on after the rolled-back entry
        zip.Close();
    }
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_EQ(ArchiveNames(Zip()).size(), 2u);
}

TEST_F(ZipWriterTest, CloseThrowsWhenTheCentralDirectoryCannotBeWritten) {
    WriteFile(dir / "small.log", LogText(5000));
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    ASSERT_TRUE(zip.AddFile((dir / "small.log").string(), 9, 0));
    {
        archivetest::FileSizeLimit limit(fs::file_size(Zip().string() + report::kPartSuffix));
        EXPECT_THROW(zip.Close(), FileException);
    }
    EXPECT_FALSE(zip.IsOpen());
    // Nothing is left that could pass for the archive.
    EXPECT_FALSE(fs::exists(Zip()));
    EXPECT_FALSE(fs::exists(Zip().string() + report::kPartSuffix));
}

#endif

// Beyond 65,535 entries every file is still stored; the count goes into the
// ZIP64 end record, which every reader here takes.
TEST_F(ZipWriterTest, MoreThan65535Entries) {
    fs::create_directories(dir / "d");
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    for (int i = 0; i < 70000; ++i) ASSERT_TRUE(zip.AddFile((dir / "d").string(), 9, 0)) << i;
    zip.Close();
    EXPECT_EQ(zip.NotStoredCount(), 0u);
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    EXPECT_TRUE(a.Zip64End);  // 0xFFFF in the end record means "see the ZIP64 record"
    EXPECT_EQ(a.RealCount, 70000u);
    // Testing every entry with all four readers takes long; list with Python,
    // test with the others.
    EXPECT_EQ(ArchiveNames(Zip()).size(), 70000u);
    for (const char* tool : {"unzip -tqq", "7z t -bd", "bsdtar -tf"}) {
        std::string out;
        EXPECT_EQ(testsupport::RunHost(std::string(tool) + " " + ShellQuote(Zip()) + " >/dev/null", &out), 0)
            << tool << "\n"
            << out;
    }
}

// Sources that exist but whose name leaves nothing to store are counted, so
// that the operator can be told.
TEST_F(ZipWriterTest, SourcesThatCannotBeStoredAreCounted) {
    WriteFile(dir / "ok.txt", "ok");
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    EXPECT_FALSE(zip.AddFile(".", 9, 0));
    EXPECT_FALSE(zip.AddFile("..", 9, 0));
    EXPECT_FALSE(zip.AddFile((dir / "missing.txt").string(), 9, 0));  // nothing there: not counted
    EXPECT_TRUE(zip.AddFile((dir / "ok.txt").string(), 9, 0));
    zip.Close();
    EXPECT_EQ(zip.NotStoredCount(), 2u);
}

// A file that reports size 0 (as the pseudo-files of /proc do) gives an empty
// entry, however much it would hand out when read.
TEST_F(ZipWriterTest, FileThatReportsSizeZeroGivesAnEmptyEntry) {
#ifdef _WIN32
    const std::string source = "Z:\\proc\\version";
#else
    const std::string source = "/proc/version";
#endif
    platform::FileStatus status;
    ASSERT_TRUE(platform::GetFileStatus(source, status));
    ASSERT_EQ(status.Size, 0u) << "/proc/version reports a size";
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    ASSERT_TRUE(zip.AddFile(source, 9, 0));
    zip.Close();
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_EQ(ArchiveEntry(Zip(), "proc/version"), "");
}

// The archive, its volumes and its final name never replace a file that is
// already there (and never follow a link there).
TEST_F(ZipWriterTest, NeverReplacesAnExistingFile) {
    WriteFile(dir / "big.bin", RandomBytes(300000));
    const std::string earlier = "an earlier file";
    struct Case {
        const char* Label;
        bool Spanned;
        const char* Planted;  // file name in dir
        bool Link;            // planted as a link to dir/target
    } cases[] = {
        {"working name of a plain archive", false, "out.zip.part", false},
        {"final name of a plain archive", false, "out.zip", false},
        {"first volume", true, "out.000", false},
        {"second volume", true, "out.001", false},
        {"final name of a spanned archive", true, "out.zip", false},
#ifndef _WIN32
        {"link under the working name", false, "out.zip.part", true},
        {"link under the final name", false, "out.zip", true},
        {"link under the second volume", true, "out.001", true},
        {"link under the final name of a spanned archive", true, "out.zip", true},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        for (const auto& e : fs::directory_iterator(dir.Path()))
            if (e.path().filename() != "big.bin") fs::remove(e.path());
        const fs::path planted = dir / c.Planted;
#ifndef _WIN32
        if (c.Link) {
            WriteFile(dir / "target", earlier);
            fs::create_symlink(dir / "target", planted);
        } else
#endif
        {
            WriteFile(planted, earlier);
        }
        bool failed = false;
        try {
            ZipWriter zip;
            zip.Open(Zip().string(), c.Spanned, 200000);
            zip.AddFile((dir / "big.bin").string(), 9, 0);
            zip.Close();
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(ReadFile(c.Link ? dir / "target" : planted), earlier);
        EXPECT_EQ(fs::is_symlink(planted), c.Link);
        // What the failed archive wrote is gone; nothing else was touched.
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir.Path())) left.push_back(e.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected = {"big.bin", c.Planted};
        if (c.Link) expected.push_back("target");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(left, expected);
    }
}

#ifndef _WIN32
TEST_F(ZipWriterTest, ArchiveAndVolumesAreReadableByOwnerAndGroupOnly) {
    WriteFile(dir / "big.bin", RandomBytes(300000));
    const mode_t saved = umask(0);
    for (bool spanned : {false, true}) {
        ZipWriter zip;
        zip.Open(Zip(spanned ? "s.zip" : "p.zip").string(), spanned, 200000);
        ASSERT_TRUE(zip.AddFile((dir / "big.bin").string(), 9, 0));
        zip.Close();
    }
    umask(saved);
    for (const char* name : {"p.zip", "s.zip", "s.000"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0640u) << name;
    }
}
#endif

// ---------------------------------------------------------------------------
// ZIP64, reached with small files through lowered limits.

TEST_F(ZipWriterTest, Zip64FieldsWhereSizesAndOffsetsNeedThem) {
    const std::string grows = RandomBytes(5000, 2);  // below the reserve size: plain header, then retried
    const std::string large = LogText(300000);       // from the reserve size: ZIP64 local header
    const std::string small = "tiny";                // offset past the limit
    WriteFile(dir / "grows.bin", grows);
    WriteFile(dir / "large.log", large);
    WriteFile(dir / "small.txt", small);
    for (bool spanned : {false, true}) {
        SCOPED_TRACE(spanned ? "spanned" : "plain");
        const fs::path z = Zip(spanned ? "spanned.zip" : "plain.zip");
        ZipWriter zip;
        archive::ScopedZip64LimitsForTesting limits(1000, 100000);
        zip.Open(z.string(), spanned, 8000);
        ASSERT_TRUE(zip.AddFile((dir / "grows.bin").string(), 9, 0));
        ASSERT_TRUE(zip.AddFile((dir / "large.log").string(), 9, 0));
        ASSERT_TRUE(zip.AddFile((dir / "small.txt").string(), 9, 0));
        zip.Close();
        const auto volumes = spanned ? VolumeFiles(z) : std::vector<std::string>{z.string()};
        if (spanned) {
            EXPECT_GT(volumes.size(), 2u);
        }
        const auto a = ziptest::Inspect(volumes);
        ASSERT_TRUE(a.Ok) << a.Error;
        ASSERT_EQ(a.Entries.size(), 3u);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(a.Entries[i].Needed, 45) << i;
            EXPECT_EQ(a.Entries[i].Local.Needed, 45) << i;
        }
        EXPECT_EQ(a.Entries[0].Local.Extra.size(), 20u);  // retried with room for ZIP64 sizes
        EXPECT_EQ(a.Entries[1].Local.Extra.size(), 20u);
        if (!spanned) {
            // Offsets in volumes stay small; in the plain archive they pass the limit.
            EXPECT_EQ(a.Entries[2].Offset, 0xFFFFFFFFu);
            EXPECT_EQ(a.Entries[2].Needed, 45);
            EXPECT_EQ(a.Entries[2].Local.Needed, 45);
            EXPECT_TRUE(a.Zip64End);
        }
        const fs::path readable = spanned ? JoinVolumes(dir, volumes) : z;
        const auto check = CheckArchive(readable);
        ASSERT_TRUE(check.Ok) << check.Log;
        const std::string prefix = Stored(dir.Path()) + "/";
        EXPECT_TRUE(SameBytes(ArchiveEntry(readable, prefix + "grows.bin"), grows));
        EXPECT_TRUE(SameBytes(ArchiveEntry(readable, prefix + "large.log"), large));
        EXPECT_EQ(ArchiveEntry(readable, prefix + "small.txt"), small);
    }
}

// The policy "always": every entry, a directory's too, and the end of the
// archive carry the ZIP64 fields, and every reader takes them.
TEST_F(ZipWriterTest, Zip64PolicyAlwaysWritesZip64RecordsThatEveryReaderReads) {
    const std::string blocks = RandomBytes(300000, 7);  // several blocks: sizes known only once written
    const std::string small = "tiny";                   // one block: sizes known up front
    WriteFile(dir / "blocks.bin", blocks);
    WriteFile(dir / "small.txt", small);
    fs::create_directories(dir / "Sub");
    const struct {
        const char* name;
        bool spanned;
        std::uint64_t volumeSize;
    } cases[] = {{"plain", false, 0}, {"volumes", true, 60000}, {"one-volume", true, 10000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path z = Zip(std::string(c.name) + ".zip");
        ZipWriter zip;
        zip.SetZip64Policy(archive::Zip64Policy::Always);
        zip.Open(z.string(), c.spanned, c.volumeSize);
        ASSERT_TRUE(zip.AddFile((dir / "blocks.bin").string(), 9, 0));
        ASSERT_TRUE(zip.AddFile((dir / "small.txt").string(), 9, 0));
        ASSERT_TRUE(zip.AddFile((dir / "Sub").string(), 9, 0));
        zip.Close();
        const auto volumes = c.spanned ? VolumeFiles(z) : std::vector<std::string>{z.string()};
        EXPECT_EQ(volumes.size() > 1, c.volumeSize == 60000);
        const auto a = ziptest::Inspect(volumes);
        ASSERT_TRUE(a.Ok) << a.Error;
        ASSERT_EQ(a.Entries.size(), 3u);
        for (std::size_t i = 0; i < a.Entries.size(); ++i) {
            EXPECT_EQ(a.Entries[i].Needed, 45) << i;
            EXPECT_EQ(a.Entries[i].Local.Needed, 45) << i;
            EXPECT_EQ(a.Entries[i].Local.Extra.size(), 20u) << i;
            EXPECT_EQ(a.Entries[i].UncompressedSize, 0xFFFFFFFFu) << i;
            EXPECT_EQ(a.Entries[i].Offset, 0xFFFFFFFFu) << i;
        }
        EXPECT_EQ(a.Entries[0].RealUncompressed, blocks.size());
        EXPECT_TRUE(a.Zip64End);
        const fs::path readable = volumes.size() > 1 ? JoinVolumes(dir, volumes) : z;
        const auto check = CheckArchive(readable);
        ASSERT_TRUE(check.Ok) << check.Log;
        const std::string prefix = Stored(dir.Path()) + "/";
        EXPECT_TRUE(SameBytes(ArchiveEntry(readable, prefix + "blocks.bin"), blocks));
        EXPECT_EQ(ArchiveEntry(readable, prefix + "small.txt"), small);
    }
}

// A small archive: no ZIP64 field as needed (the default), all of them always.
TEST_F(ZipWriterTest, Zip64PolicyDecidesTheFieldsOfASmallArchive) {
    WriteFile(dir / "small.txt", "tiny");
    for (archive::Zip64Policy policy : {archive::Zip64Policy::AsNeeded, archive::Zip64Policy::Always}) {
        ZipWriter zip;
        if (policy == archive::Zip64Policy::Always) zip.SetZip64Policy(policy);
        zip.Open(Zip().string(), false, 0);
        ASSERT_TRUE(zip.AddFile((dir / "small.txt").string(), 9, 0));
        zip.Close();
        const auto a = ziptest::Inspect({Zip().string()});
        ASSERT_TRUE(a.Ok) << a.Error;
        const bool zip64 = policy == archive::Zip64Policy::Always;
        EXPECT_EQ(a.Zip64End, zip64);
        EXPECT_EQ(a.Entries.at(0).Needed, zip64 ? 45 : 20);
        EXPECT_EQ(a.Entries.at(0).Local.Extra.size(), zip64 ? 20u : 0u);
        fs::remove(Zip());
    }
}

// A real file past 4 GiB takes tens of seconds to compress; run it with
// CASEWRIGHT_LARGE_TESTS=1.
TEST_F(ZipWriterTest, SparseFilePastFourGiB) {
    if (!testsupport::LargeTestsWanted()) return testsupport::SkipLargeTest();
    const fs::path big = dir / "big.dat";
    WriteFile(big, "start");
    fs::resize_file(big, (4ull << 30) + 12345);
    WriteFile(dir / "after.txt", "after");
    ZipWriter zip;
    zip.Open(Zip().string(), false, 0);
    ASSERT_TRUE(zip.AddFile(big.string(), 1, 0));
    ASSERT_TRUE(zip.AddFile((dir / "after.txt").string(), 9, 0));
    zip.Close();
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    EXPECT_EQ(a.Entries[0].RealUncompressed, (4ull << 30) + 12345);
    EXPECT_EQ(a.Entries[0].UncompressedSize, 0xFFFFFFFFu);
    const auto check = CheckArchive(Zip());
    EXPECT_TRUE(check.Ok) << check.Log;
}

// ---------------------------------------------------------------------------
// Spanned archives

TEST_F(ZipWriterTest, SpannedArchiveIsWrittenAsVolumes) {
    const std::string data = RandomBytes(3500000, 3);
    WriteFile(dir / "data.bin", data);
    WriteFile(dir / "note.txt", LogText(3000));
    fs::create_directories(dir / "Sub");
    ZipWriter zip;
    zip.Open(Zip().string(), true, 1440000);
    ASSERT_TRUE(zip.AddFile((dir / "note.txt").string(), 9, 0));
    ASSERT_TRUE(zip.AddFile((dir / "data.bin").string(), 9, 0));
    ASSERT_TRUE(zip.AddFile((dir / "Sub").string(), 9, 0));
    zip.Close();

    const auto volumes = VolumeFiles(Zip());
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(fs::path(volumes[0]).filename(), "out.000");
    EXPECT_EQ(fs::path(volumes[1]).filename(), "out.001");
    EXPECT_FALSE(fs::exists(dir / "out.002"));  // the last volume became out.zip
    EXPECT_EQ(ziptest::U32At(ReadFile(volumes[0]), 0), 0x08074b50u);
    for (const auto& v : volumes) EXPECT_LE(fs::file_size(v), 1440000u) << v;
    EXPECT_EQ(fs::file_size(volumes[0]), 1440000u);

    const auto a = ziptest::Inspect(volumes);
    ASSERT_TRUE(a.Ok) << a.Error;
    EXPECT_EQ(a.ThisDisk, 2);
    ASSERT_EQ(a.Entries.size(), 3u);
    for (const auto& e : a.Entries) {
        EXPECT_EQ(e.Flags & 0x0008, 0x0008) << e.Name;
        EXPECT_EQ(e.Local.Crc, 0u);
        EXPECT_EQ(e.Local.CompressedSize, 0u);
        // The data descriptor follows the data.
        const std::uint64_t d = e.Local.DataStart + e.CompressedSize;
        EXPECT_EQ(ziptest::U32At(a.Bytes, d), 0x08074b50u);
        EXPECT_EQ(ziptest::U32At(a.Bytes, d + 4), e.Crc);
        EXPECT_EQ(ziptest::U32At(a.Bytes, d + 8), e.CompressedSize);
        EXPECT_EQ(ziptest::U32At(a.Bytes, d + 12), e.UncompressedSize);
    }
    EXPECT_EQ(a.Entries[0].Disk, 0);
    EXPECT_EQ(a.Entries[0].Offset, 4u);  // after the spanning signature
    EXPECT_EQ(a.Entries[2].Disk, 2);

    const fs::path joined = JoinVolumes(dir, volumes);
    const auto check = CheckArchive(joined);
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_TRUE(SameBytes(ArchiveEntry(joined, Stored(dir / "data.bin")), data));
    if (testsupport::HaveCommand("7z")) {
        // 7-Zip reads the volumes themselves as a split archive.
        std::string out;
        EXPECT_EQ(testsupport::RunHost("7z t -bd " + ShellQuote(dir / "split/s.zip"), &out), 0) << out;
    }
}

TEST_F(ZipWriterTest, HeadersAreNeverSplitAcrossVolumes) {
    // Small volumes and many entries put headers at every position near a volume end.
    for (int i = 0; i < 40; ++i) WriteFile(dir / ("file" + std::to_string(i) + ".bin"), RandomBytes(97 + i * 13, i));
    ZipWriter zip;
    zip.Open(Zip().string(), true, 1000);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(zip.AddFile((dir / ("file" + std::to_string(i) + ".bin")).string(), 9, 0));
    zip.Close();
    const auto volumes = VolumeFiles(Zip());
    EXPECT_GT(volumes.size(), 5u);
    for (const auto& v : volumes) EXPECT_LE(fs::file_size(v), 1000u);
    const auto a = ziptest::Inspect(volumes);  // fails on a split local header
    ASSERT_TRUE(a.Ok) << a.Error;
    for (const auto& e : a.Entries) {
        // Each data descriptor lies within one volume.
        const std::uint64_t d = e.Local.DataStart + e.CompressedSize;
        std::size_t vol = 0;
        while (vol + 1 < a.VolumeStart.size() && a.VolumeStart[vol + 1] <= d) ++vol;
        const std::uint64_t end = vol + 1 < a.VolumeStart.size() ? a.VolumeStart[vol + 1] : a.Bytes.size();
        EXPECT_LE(d + 16, end) << e.Name;
    }
    const auto check = CheckArchive(JoinVolumes(dir, volumes));
    EXPECT_TRUE(check.Ok) << check.Log;
}

TEST_F(ZipWriterTest, SpannedArchiveThatFitsOneVolumeBecomesAnOrdinaryArchive) {
    WriteFile(dir / "a.log", LogText(50000));
    fs::create_directories(dir / "Sub");
    WriteFile(dir / "b.log", "b");
    ZipWriter zip;
    zip.Open(Zip().string(), true, 1440000);
    ASSERT_TRUE(fs::exists(dir / "out.000"));
    ASSERT_TRUE(zip.AddFile((dir / "a.log").string(), 9, 0));
    ASSERT_TRUE(zip.AddFile((dir / "Sub").string(), 9, 0));
    ASSERT_TRUE(zip.AddFile((dir / "b.log").string(), 9, 0));
    zip.Close();
    EXPECT_FALSE(fs::exists(dir / "out.000"));
    const std::string bytes = ReadFile(Zip());
    EXPECT_EQ(ziptest::U32At(bytes, 0), 0x04034b50u);  // no spanning signature
    const auto a = ziptest::Inspect({Zip().string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), 3u);
    for (const auto& e : a.Entries) {
        EXPECT_EQ(e.Flags, 2) << e.Name;
        EXPECT_EQ(e.Local.Flags, 2);
        EXPECT_EQ(e.Local.Crc, e.Crc);
        EXPECT_EQ(e.Local.CompressedSize, e.CompressedSize);
        EXPECT_EQ(e.Local.UncompressedSize, e.UncompressedSize);
    }
    // No data descriptors: each entry follows the one before directly.
    EXPECT_EQ(a.Entries[0].Offset, 0u);
    EXPECT_EQ(a.Entries[1].Local.Start, a.Entries[0].Local.DataStart + a.Entries[0].CompressedSize);
    EXPECT_EQ(a.Entries[2].Local.Start, a.Entries[1].Local.DataStart + a.Entries[1].CompressedSize);
    const auto check = CheckArchive(Zip());
    EXPECT_TRUE(check.Ok) << check.Log;
    EXPECT_TRUE(SameBytes(ArchiveEntry(Zip(), Stored(dir / "a.log")), LogText(50000)));
}

// The end record stays in the volume of the last central-directory record:
// Info-ZIP refuses a set whose last volume holds only the end record. Volume
// sizes in steps of one byte put the end of the central directory at every
// place near a volume's end.
TEST_F(ZipWriterTest, EndRecordStaysWithTheLastCentralRecord) {
    WriteFile(dir / "data.bin", RandomBytes(700, 5));
    WriteFile(dir / "b.txt", "b");
    WriteFile(dir / "c.txt", "c");
    int joinedSets = 0;
    for (std::uint64_t volumeSize = 300; volumeSize < 600; ++volumeSize) {
        SCOPED_TRACE(volumeSize);
        const fs::path zipPath = dir / ("v" + std::to_string(volumeSize) + ".zip");
        ZipWriter zip;
        zip.Open(zipPath.string(), true, volumeSize);
        ASSERT_TRUE(zip.AddFile((dir / "data.bin").string(), 9, 0));
        ASSERT_TRUE(zip.AddFile((dir / "b.txt").string(), 9, 0));
        ASSERT_TRUE(zip.AddFile((dir / "c.txt").string(), 9, 0));
        zip.Close();
        const auto volumes = VolumeFiles(zipPath);
        ASSERT_GT(volumes.size(), 1u);
        const auto a = ziptest::Inspect(volumes);
        ASSERT_TRUE(a.Ok) << a.Error;
        ASSERT_EQ(a.Entries.size(), 3u);
        // The last volume holds at least one central record before the end record.
        EXPECT_GT(fs::file_size(volumes.back()), 22u);
        EXPECT_GE(a.CountHere, 1);
        EXPECT_EQ(a.ThisDisk, volumes.size() - 1);
        for (const auto& v : volumes) EXPECT_LE(fs::file_size(v), volumeSize) << v;
        // Info-ZIP joins the set where the end record did not fit behind the
        // central directory (a few such sets: the readers are slow under wine).
        const std::uint64_t freeBefore = volumeSize - fs::file_size(volumes[volumes.size() - 2]);
        if (a.CountHere <= 1 && freeBefore < 22 + 130 && joinedSets < 4) {
            TempDir joinDir;
            const auto check = CheckArchive(JoinVolumes(joinDir, volumes));
            EXPECT_TRUE(check.Ok) << check.Log;
            ++joinedSets;
        }
        for (const auto& v : volumes) fs::remove(v);
    }
    EXPECT_EQ(joinedSets, 4);
}

TEST_F(ZipWriterTest, MoreThan999VolumesThrowsAndTheEntryIsRolledBack) {
    WriteFile(dir / "first.log", "first");
    WriteFile(dir / "huge.bin", RandomBytes(1100000, 4));
    ZipWriter zip;
    zip.Open(Zip().string(), true, 1000);
    ASSERT_TRUE(zip.AddFile((dir / "first.log").string(), 9, 0));
    EXPECT_THROW(zip.AddFile((dir / "huge.bin").string(), 9, 0), ZipException);
    zip.Close();
    EXPECT_FALSE(fs::exists(dir / "out.001"));
    EXPECT_FALSE(fs::exists(dir / "out.998"));
    const auto check = CheckArchive(Zip());
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_EQ(ArchiveNames(Zip()), std::vector<std::string>{Stored(dir / "first.log")});
}

}  // namespace
