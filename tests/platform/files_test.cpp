/*
 * Exercises the platform layer's file handling against real files in temporary directories:
 * wildcard searches, file status and times, raw reading and writing, moving and removing, and the
 * CR LF text writer. The search tests share a fixture that plants a fixed set of names before each
 * test, and two helpers turn a pattern into the full list of names or the first entry. Where
 * Windows and Linux differ in sharing, links, FIFOs or name characters, the tests are compiled for
 * one system only. Some tests change process-wide state (TZ, the working directory, the umask) and
 * put it back, so the order of steps inside them matters.
 */
#include "platform/time.h"
#include "platform/code_page.h"
#include "platform/dir_search.h"
#include "platform/files.h"
#include "platform/report_text_file.h"
#include "portable/time_format.h"
#include "tests/support/test_support.h"

#ifdef _WIN32
// After the platform header: none of its names is one that <windows.h> maps
// to an A or W function.
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <optional>

#ifndef _WIN32
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// 2021-06-15 12:00:00 UTC, far from any change of daylight saving.
constexpr platform::CalendarTime kWriteTime = 1623758400;

// Keeps the order in which the search hands the entries out, so callers check sorting as well as
// matching. An empty result stands both for no match and for a directory that cannot be searched.
std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    platform::DirectorySearch search(pattern);
    platform::DirEntry entry;
    while (search.Next(entry)) names.push_back(entry.Name);
    return names;
}

// Takes the first entry only, so callers pass a pattern without wildcards, which names one entry.
// No match gives nullopt, which callers assert on before using the entry.
std::optional<platform::DirEntry> Find(const std::string& pattern) {
    platform::DirectorySearch search(pattern);
    platform::DirEntry entry;
    if (!search.Next(entry)) return std::nullopt;
    return entry;
}

// Each test gets a fresh directory with the same planted names. They mix upper and lower case, a
// leading dot, a leading underscore and a name with no dot, because matching and sorting depend on
// these.
class DirectorySearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each file holds its own name as content, so its size is the length of the name: 9 bytes
        // for "alpha.txt".
        for (const char* name : {"alpha.txt", "Beta.log", "gamma", ".hidden", "a1.log", "a22.log", "_under.txt"})
            WriteFile(dir / name, name);
        fs::create_directory(dir / "sub");
        WriteFile(dir / "sub" / "inner.log", "inner");
        // Set after the writing, since a later write would move the time on again.
        testsupport::SetLastWriteTime(dir / "alpha.txt", kWriteTime);
    }
    // The separator is a backslash unless a test asks otherwise, so on Linux too most patterns
    // here go through the handling of backslashes.
    std::string In(const std::string& pattern, char separator = '\\') const { return dir.Str() + separator + pattern; }

    TempDir dir;
};

TEST_F(DirectorySearchTest, PatternsAndOrder) {
    // The expected order ignores case: "Beta.log" stands between "alpha.txt" and "gamma".
    // "_under.txt" comes last because the underscore sorts after the upper-case letters, though
    // before the lower-case ones; folding names to lower case for the comparison would move it
    // ahead of "a1.log".
    const std::vector<std::string> all = {".",         "..",       ".hidden", "a1.log", "a22.log",
                                          "alpha.txt", "Beta.log", "gamma",   "sub",    "_under.txt"};
    // "*.*" must also match names without a dot, such as "gamma" and "sub". "?" stands for one
    // character here, so "a?.log" takes "a1.log" and leaves "a22.log".
    const struct {
        const char* Pattern;
        std::vector<std::string> Expected;
    } cases[] = {
        {"*", all},
        {"*.*", all},
        {"*.LOG", {"a1.log", "a22.log", "Beta.log"}},
        {"a?.log", {"a1.log"}},
        {"a*.log", {"a1.log", "a22.log"}},
        {"*a*", {"a1.log", "a22.log", "alpha.txt", "Beta.log", "gamma"}},
        {"ALPHA.TXT", {"alpha.txt"}},
        {".*", {".", "..", ".hidden"}},
        {"*.xyz", {}},
        {"inner.log", {}},  // no descent into subdirectories
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Names(In(c.Pattern)), c.Expected) << c.Pattern;
        EXPECT_EQ(Names(In(c.Pattern, '/')), c.Expected) << c.Pattern;
    }
}

// Covers a missing directory, a file used as a directory, a directory with no pattern after it,
// and an empty pattern. Each gives an empty listing, without even the dot names.
TEST_F(DirectorySearchTest, NothingToSearch) {
    EXPECT_TRUE(Names(In("missing\\*")).empty());
    EXPECT_TRUE(Names(In("alpha.txt\\*")).empty());
    EXPECT_TRUE(Names(dir.Str() + "\\").empty());
    EXPECT_TRUE(Names("").empty());
}

TEST_F(DirectorySearchTest, PatternWithoutDirectoryIsTheWorkingDirectory) {
    // Relative patterns are resolved against the process's working directory, so it is switched to
    // the planted one for this scope.
    testsupport::ScopedCwd cwd(dir.Path());
    EXPECT_EQ(Names("*.log"), (std::vector<std::string>{"a1.log", "a22.log", "Beta.log"}));
    EXPECT_EQ(Names("sub\\*.log"), (std::vector<std::string>{"inner.log"}));
}

TEST_F(DirectorySearchTest, EntryDetails) {
    const auto file = Find(In("alpha.txt"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->IsDirectory());
    EXPECT_EQ(file->Size, 9u);
    EXPECT_EQ(file->Attributes & (platform::kAttrHidden | platform::kAttrReadOnly), 0u);
    EXPECT_EQ(file->LastWriteTime, kWriteTime);
    // Only the sign is checked: reading a file may or may not update its access time, depending on
    // how the file system is mounted.
    EXPECT_GT(file->LastAccessTime, 0);
    // -1 where the file system keeps no birth time.
    EXPECT_TRUE(file->CreationTime == -1 || (file->CreationTime > 0 && file->CreationTime <= platform::Now() + 60))
        << file->CreationTime;

    const auto sub = Find(In("sub"));
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->IsDirectory());
    EXPECT_EQ(sub->Attributes & platform::kAttrHidden, 0u);

    const auto hidden = Find(In(".hidden"));
    ASSERT_TRUE(hidden);
    EXPECT_NE(hidden->Attributes & platform::kAttrHidden, 0u);
    // The two dot names start with a dot as ".hidden" does, yet must not get the hidden attribute
    // that the leading dot gives there.
    for (const char* name : {".", ".."}) {
        const auto dot = Find(In(name));
        ASSERT_TRUE(dot) << name;
        EXPECT_TRUE(dot->IsDirectory()) << name;
        EXPECT_EQ(dot->Attributes & platform::kAttrHidden, 0u) << name;
    }
}

TEST_F(DirectorySearchTest, ReadOnlyFile) {
    // Every write bit goes, not just the owner's. The search and GetFileStatus must then both
    // report the read-only attribute, as callers may take it from either.
    fs::permissions(dir / "gamma", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto entry = Find(In("gamma"));
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->Attributes & platform::kAttrReadOnly, 0u);
    platform::FileStatus status;
    ASSERT_TRUE(platform::GetFileStatus(In("gamma"), status));
    EXPECT_NE(status.Attributes & platform::kAttrReadOnly, 0u);
    // Windows refuses to delete a read-only file, so write permission is given back before the
    // test ends.
    fs::permissions(dir / "gamma", fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
TEST_F(DirectorySearchTest, LinksAndSpecialFiles) {
    fs::create_symlink(dir / "alpha.txt", dir / "link.txt");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    // The two links point at each other, so following either never reaches a file. Like the
    // dangling link, they must still be listed, not dropped.
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

    const auto link = Find(In("link.txt"));
    ASSERT_TRUE(link);
    // A link that can be followed shows its target's archive attribute together with the
    // reparse-point mark; the broken ones below carry the mark alone.
    EXPECT_EQ(link->Attributes, platform::kAttrArchive | platform::kAttrReparsePoint);
    EXPECT_EQ(link->Size, 9u);  // the target's
    EXPECT_EQ(link->LastWriteTime, kWriteTime);
    const auto dangling = Find(In("dangling"));
    ASSERT_TRUE(dangling);
    // A link that cannot be followed has size 0, as Windows lists one.
    for (const char* name : {"dangling", "loop-a", "loop-b"}) {
        const auto broken = Find(In(name));
        ASSERT_TRUE(broken) << name;
        EXPECT_EQ(broken->Attributes, platform::kAttrReparsePoint) << name;
        EXPECT_EQ(broken->Size, 0u) << name;
        platform::FileStatus status;
        ASSERT_TRUE(platform::GetFileStatus(In(name), status)) << name;
        EXPECT_EQ(status.Size, 0u) << name;
    }
    const auto pipe = Find(In("pipe"));
    ASSERT_TRUE(pipe);
    // A FIFO is neither a directory, a link nor a regular file, so it is listed with the normal
    // attribute and nothing else.
    EXPECT_EQ(pipe->Attributes, platform::kAttrNormal);
    EXPECT_NE(Find(In("alpha.txt"))->Attributes & platform::kAttrArchive, 0u);

    // Opening a FIFO would wait for a writer; it is refused at once.
    platform::InputFile in;
    EXPECT_FALSE(in.Open(In("pipe"), platform::ShareMode::Any));
}
#endif

// A name read from a directory is one name. Names that hold a separator
// (on Linux a backslash) would add a level to every path made from them: they
// are not handed out at all. On Windows the ANSI conversion writes '?' for a
// character it lacks, never a near one (U+FF3C is no '\\', U+FF0E no '.'):
// such names are handed out in that form with their real names, and none of
// them is a separator or a dot name.
TEST_F(DirectorySearchTest, NamesThatWouldAddALevelAreSkipped) {
    // The listing before anything is planted is the baseline for both branches: Windows must add
    // exactly the new names to it, Linux none.
    const std::vector<std::string> before = Names(In("*"));
#ifdef _WIN32
    // The names are made through the wide-character calls, since an ANSI call could not carry
    // these characters unchanged.
    const std::wstring folder = dir.Path().wstring() + L"\\";
    for (const wchar_t* name :
         {L"a\uFF3Cb.log", L"a\u2215b.log", L"\uFF0E\uFF0E", L"\uFF0E", L"\uFF0E\uFF0E\uFF3Cx.log"}) {
        const HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    ASSERT_TRUE(CreateDirectoryW((folder + L"\uFF3C").c_str(), nullptr));
    std::vector<std::string> real;
    {
        platform::DirectorySearch search(In("*"));
        platform::DirEntry entry;
        while (search.Next(entry)) {
            // Skips what was there before. An old name with a RealName is not skipped, because it
            // would be a new entry whose converted form happens to equal an old name.
            if (std::find(before.begin(), before.end(), entry.Name) != before.end() && entry.RealName.empty()) continue;
            EXPECT_NE(entry.Name, ".");
            EXPECT_NE(entry.Name, "..");
            EXPECT_EQ(entry.Name.find_first_of("\\/"), std::string::npos) << entry.Name;
            std::string name = entry.RealName;
            // An empty RealName means the ANSI name lost nothing, so it is converted to UTF-8 to
            // be comparable with the real names of the others.
            if (name.empty()) {
                ASSERT_TRUE(platform::ToUtf8(entry.Name, name)) << entry.Name;
            }
            real.push_back(name);
        }
    }
    std::sort(real.begin(), real.end());
    // Sorted by UTF-8 bytes, so the name with E2 precedes those with EF. The literals are split
    // because a hex escape takes in every hex digit that follows: "\x95b" would be read as one
    // escape.
    EXPECT_EQ(real, (std::vector<std::string>{"a\xE2\x88\x95"
                                              "b.log",
                                              "a\xEF\xBC\xBC"
                                              "b.log",
                                              "\xEF\xBC\x8E", "\xEF\xBC\x8E\xEF\xBC\x8E",
                                              "\xEF\xBC\x8E\xEF\xBC\x8E\xEF\xBC\xBC"
                                              "x.log",
                                              "\xEF\xBC\xBC"}));
    // Five files and one directory were added. Three of the files end in ".log", which with the
    // three planted by the fixture makes the six counted next.
    EXPECT_EQ(Names(In("*")).size(), before.size() + 6);
    EXPECT_EQ(Names(In("*.log")).size(), 6u);
#else
    // On Linux these are single file names in the test directory, not paths: the backslash is an
    // ordinary character to the file system.
    for (const char* name : {"a\\b.log", "..\\x.log", "\\..\\..\\y.log"}) WriteFile(dir / name, "planted");
    // A directory whose whole name is a backslash must be left out as well, and its "inner.log"
    // must not turn up in the listing.
    fs::create_directory(dir / "\\");
    WriteFile(dir / "\\" / "inner.log", "inner");
    EXPECT_EQ(Names(In("*")), before);
    EXPECT_EQ(Names(In("*.log")), (std::vector<std::string>{"a1.log", "a22.log", "Beta.log"}));
#endif
}

#ifndef _WIN32
// Opening a FIFO, a device or a socket may block, never end, or do something
// (a device that acts on being opened): they are refused before any open.
TEST_F(DirectorySearchTest, FifosAreNeverOpened) {
    ASSERT_EQ(mkfifo((dir / "pipe.log").c_str(), 0600), 0);
    // The watch must be in place before Open is tried, or an opening would go unseen. Checking the
    // file's type with stat raises no IN_OPEN event. The descriptor is non-blocking, so with no
    // event the read below returns -1 at once instead of waiting.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (dir / "pipe.log").c_str(), IN_OPEN), 0);
    platform::InputFile in;
    EXPECT_FALSE(in.Open(In("pipe.log"), platform::ShareMode::Any));
    char events[4096];
    EXPECT_LE(read(watch, events, sizeof events), 0) << "the FIFO was opened";
    close(watch);
}
#endif

#ifndef _WIN32
// File times are the instant itself in winter and in summer, whatever the
// season now; only the repeated hour at the end of summer time is ambiguous.
TEST(Files, FileTimesAcrossDaylightSaving) {
    // Without zone data the C library would fall back to UTC, and the test would pass without
    // having met a change of clocks.
    ASSERT_TRUE(fs::exists("/usr/share/zoneinfo/Europe/Berlin")) << "no time zone data (package tzdata)";
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned. nullopt
    // records that TZ was not set, which is not the same as an empty TZ, and decides between
    // setenv and unsetenv at the end.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    TempDir dir;
    WriteFile(dir / "f.log", "x");
    // The two instants fall under different offsets, UTC+1 in January and UTC+2 in July, so
    // applying today's offset to both would put one of them an hour out.
    for (platform::CalendarTime t : {platform::CalendarTime{1610712000}, platform::CalendarTime{1626350400}}) {
        testsupport::SetLastWriteTime(dir / "f.log", t);  // 15 January and 15 July 2021, 12:00 UTC
        platform::FileStatus status;
        ASSERT_TRUE(platform::GetFileStatus((dir / "f.log").string(), status));
        EXPECT_EQ(status.LastWriteTime, t);
    }
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

#ifndef _WIN32
// File times are converted without asking mktime for each one: the result is
// what mktime of the local time gives, and where a wall-clock time occurs
// twice (the hour repeated when the clocks go back) it shows that same wall
// clock, so every listing keeps its bytes.
TEST(Files, FileTimesAreWhatMktimeOfTheirLocalTimeGives) {
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    TempDir dir;
    WriteFile(dir / "f.log", "x");
    const std::string path = (dir / "f.log").string();
    std::mt19937_64 rng(17);
    // The zones differ in how their clocks move: Lord Howe shifts by half an hour, not a whole
    // one, and Apia skipped a whole day at the end of 2011. The empty string stands for TZ unset.
    for (const char* zone : {"", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Europe/Dublin",
                             "America/Sao_Paulo", "Pacific/Apia"}) {
        SCOPED_TRACE(zone[0] != '\0' ? zone : "TZ unset");
        if (zone[0] != '\0' && !fs::exists(std::string("/usr/share/zoneinfo/") + zone)) continue;
        if (zone[0] != '\0')
            setenv("TZ", zone, 1);
        else
            unsetenv("TZ");
        // Must follow each change of TZ and come before any conversion, so that the platform's
        // times and localtime_r work with the same zone.
        platform::RefreshTimeZone();
        // Instants every 10 minutes around each clock change of 2011 and
        // 2023, files of 1901 to 2100 at random, and runs of nearby times.
        std::vector<std::int64_t> instants;
        for (std::int64_t year : {1293840000LL, 1672531200LL}) {
            std::tm a{}, b{};
            for (std::int64_t t = year; t < year + 366 * 86400LL; t += 3600) {
                const std::time_t x = t, y = t + 3600;
                localtime_r(&x, &a);
                localtime_r(&y, &b);
                // A change is found where the offset differs between an hour and the next. Each
                // one adds a day on either side in steps of 600 seconds, 288 instants: Berlin in
                // 2023, with two changes, adds 576.
                if (a.tm_gmtoff == b.tm_gmtoff) continue;
                for (std::int64_t u = t - 86400; u < t + 86400; u += 600) instants.push_back(u);
            }
        }
        for (int i = 0; i < 2000; ++i) {
            // The generator has a fixed seed, so a failure can be repeated. Each of the 2000 bases
            // gives three instants 7 hours apart, 6000 per zone.
            const std::int64_t base = -2145916800LL + static_cast<std::int64_t>(rng() % 6311433600ULL);
            for (int k = 0; k < 3; ++k) instants.push_back(base + k * 7 * 3600);
        }
        int twins = 0;
        for (const std::int64_t u : instants) {
            testsupport::SetLastWriteTime(dir / "f.log", u);
            platform::FileStatus status;
            ASSERT_TRUE(platform::GetFileStatus(path, status));
            const std::time_t ut = u;
            std::tm local{};
            localtime_r(&ut, &local);
            // mktime rewrites the fields it is given, so it works on a copy; the original is still
            // needed for the comparison below. With tm_isdst at -1, mktime itself decides whether
            // summer time applies.
            std::tm fields = local;
            fields.tm_isdst = -1;
            const std::int64_t expected = std::mktime(&fields);
            std::tm shown{};
            ASSERT_TRUE(platform::LocalTime(status.LastWriteTime, shown)) << u;
            // Checked for every instant, also where the file time differs from mktime's answer:
            // whichever of two instants is chosen, the displayed time must be the file's own.
            EXPECT_EQ(platform::FormatTime("%Y-%m-%d %H:%M:%S", shown),
                      platform::FormatTime("%Y-%m-%d %H:%M:%S", local))
                << u;
            if (status.LastWriteTime != expected) {
                // Only a repeated wall-clock time may come out as its other instant.
                ++twins;
                // The distance from the true instant must equal the difference between the two
                // offsets. In Berlin, 02:30 summer time shown as 02:30 winter time is 3600 seconds
                // later, and the offsets differ by 7200 - 3600 = 3600. If the time is the true
                // instant and only mktime chose the other, both sides are 0.
                EXPECT_EQ(std::abs(status.LastWriteTime - u), std::abs(local.tm_gmtoff - shown.tm_gmtoff)) << u;
            }
        }
        // The looser check above accepts each disagreement with mktime by itself; this bound keeps
        // them rare in every zone.
        EXPECT_LT(twins, 20);
    }
    if (saved)
        setenv("TZ", saved->c_str(), 1);
    else
        unsetenv("TZ");
    platform::RefreshTimeZone();
}
#endif

TEST(Files, InputFileReadsAndSeeks) {
    TempDir dir;
    WriteFile(dir / "data.bin", "0123456789");
    platform::InputFile in;
    EXPECT_FALSE(in.IsOpen());
    // Reading with no file open gives -1, which callers can tell from the 0 that marks the end of
    // the data.
    EXPECT_EQ(in.Read(nullptr, 0), -1);
    EXPECT_FALSE(in.Open((dir / "missing").string(), platform::ShareMode::ReadOnly));
    EXPECT_FALSE(in.Open(dir.Str(), platform::ShareMode::ReadOnly));  // a directory
    ASSERT_TRUE(in.Open((dir / "data.bin").string(), platform::ShareMode::ReadOnly));
    char buffer[4];
    std::string all;
    // With a buffer of 4 the ten bytes arrive as 4, 4 and 2, and then 0 ends the loop; a short
    // read is not yet the end.
    for (long long n; (n = in.Read(buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(all, "0123456789");
    ASSERT_TRUE(in.Seek(7));
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    ASSERT_TRUE(in.Seek(100));  // beyond the end: nothing to read
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0);
    in.Close();
    EXPECT_FALSE(in.IsOpen());
}

#ifdef _WIN32
// The share mode says what others may do while the file is open: ReadOnly lets in more readers but
// no writer, Any also allows writing and deletion.
TEST(Files, ShareModes) {
    TempDir dir;
    const std::string path = (dir / "shared.log").string();
    WriteFile(path, "log");
    platform::OutputFile writer;
    {
        platform::InputFile in;
        ASSERT_TRUE(in.Open(path, platform::ShareMode::ReadOnly));
        EXPECT_FALSE(writer.OpenExisting(path));  // others may only read
        platform::InputFile second;
        EXPECT_TRUE(second.Open(path, platform::ShareMode::ReadOnly));
    }
    {
        platform::InputFile in;
        ASSERT_TRUE(in.Open(path, platform::ShareMode::Any));
        EXPECT_TRUE(writer.OpenExisting(path));
        writer.Close();
        // Done while the reader still has the file open: Windows allows this only if that handle
        // shares deletion.
        EXPECT_TRUE(platform::RemoveFile(path));
    }
    EXPECT_FALSE(writer.OpenExisting(path));  // deleted
}
#endif

// One object goes through a failed Create, a new file and an existing one, so neither a failure
// nor a Close may leave state behind that spoils the next open.
TEST(Files, OutputFile) {
    TempDir dir;
    const std::string path = (dir / "out.zip").string();
    platform::OutputFile out;
    EXPECT_FALSE(out.Create((dir / "missing" / "out.zip").string()));
    EXPECT_FALSE(out.Write("x", 1));
    ASSERT_TRUE(out.Create(path));
    ASSERT_TRUE(out.Write("hello world", 11));
    EXPECT_EQ(out.Position(), 11u);
    // Overwriting the first byte of "hello world" gives "Jello world", and cutting it to 5 bytes
    // leaves "Jello". The position stays at 1, just after the "J".
    ASSERT_TRUE(out.Seek(0));
    ASSERT_TRUE(out.Write("J", 1));
    ASSERT_TRUE(out.Truncate(5));
    EXPECT_EQ(out.Position(), 1u);  // truncation keeps the position
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadFile(path), "Jello");

    ASSERT_TRUE(out.OpenExisting(path));
    char buffer[16];
    EXPECT_EQ(out.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "Jello");
    // Reads and writes share one position: the read stopped at 5, so the "!" lands at the end and
    // the position becomes 6.
    ASSERT_TRUE(out.Write("!", 1));
    EXPECT_EQ(out.Position(), 6u);
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadFile(path), "Jello!");
    EXPECT_FALSE(out.OpenExisting((dir / "missing.zip").string()));
}

TEST(Files, ChangesAndQueries) {
    TempDir dir;
    const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string();
    WriteFile(a, "new");
    WriteFile(b, "old");
    testsupport::SetLastWriteTime(a, kWriteTime);

    EXPECT_TRUE(platform::PathExists(a));
    EXPECT_TRUE(platform::PathExists(dir.Str()));
    EXPECT_FALSE(platform::PathExists((dir / "none").string()));
    EXPECT_FALSE(platform::PathExists(""));

    platform::FileStatus status;
    ASSERT_TRUE(platform::GetFileStatus(a, status));
    EXPECT_EQ(status.Size, 3u);
    EXPECT_EQ(status.LastWriteTime, kWriteTime);
    EXPECT_EQ(status.Attributes & (platform::kAttrDirectory | platform::kAttrReadOnly), 0u);
    ASSERT_TRUE(platform::GetFileStatus(dir.Str(), status));
    EXPECT_NE(status.Attributes & platform::kAttrDirectory, 0u);
    EXPECT_FALSE(platform::GetFileStatus((dir / "none").string(), status));

    // The target exists already, so this proves replacement. The second move fails because its
    // source is gone, and must leave the target in place.
    ASSERT_TRUE(platform::MoveFileReplace(a, b));
    EXPECT_FALSE(platform::PathExists(a));
    EXPECT_EQ(ReadFile(b), "new");
    EXPECT_FALSE(platform::MoveFileReplace(a, b));

    EXPECT_TRUE(platform::RemoveFile(b));
    EXPECT_FALSE(platform::PathExists(b));
    EXPECT_FALSE(platform::RemoveFile(b));
    EXPECT_FALSE(platform::RemoveFile(dir.Str()));  // not a file
    EXPECT_TRUE(platform::PathExists(dir.Str()));
}

#ifndef _WIN32
// The paths mix both separators, since the directory's own part has slashes. Looking up, opening
// for reading and creating a text file must each translate them, or a file with backslashes in its
// name would be sought or made instead.
TEST(Files, BackslashesSeparatePathsOnLinux) {
    TempDir dir;
    WriteFile(dir / "sub" / "f.txt", "x");
    const std::string path = dir.Str() + "\\sub\\f.txt";
    EXPECT_TRUE(platform::PathExists(path));
    platform::InputFile in;
    EXPECT_TRUE(in.Open(path, platform::ShareMode::ReadOnly));
    platform::ReportTextFile text(dir.Str() + "\\sub\\r.txt");
    EXPECT_TRUE(text.IsOpen());
}
#endif

TEST(Files, CurrentDirectory) {
    TempDir dir;
    testsupport::ScopedCwd cwd(dir.Path());
    const std::string current = platform::CurrentDirectory(4096);
    ASSERT_FALSE(current.empty());
    // Compared as places, not as text, because the same directory may be spelled differently when
    // a link leads to it.
    EXPECT_TRUE(fs::equivalent(current, dir.Path()));
    // The argument is the longest path accepted. A path of exactly that length is returned; one
    // character less gives an empty string, never a cut path.
    EXPECT_EQ(platform::CurrentDirectory(current.size()), current);
    EXPECT_EQ(platform::CurrentDirectory(current.size() - 1), "");
}

TEST(ReportTextFile, LineEndsAndFlushing) {
    TempDir dir;
    const std::string path = (dir / "Info.txt").string();
    WriteFile(path, "previous content, longer than the new one");
    platform::ReportTextFile file(path);
    ASSERT_TRUE(file.IsOpen());
    // A lone LF gains a CR and an existing CR LF is kept, while the "c" stays open until WriteLine
    // adds "d" and the line end.
    file.Write("a\nb\r\nc");
    file.WriteLine("d");
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\ncd\r\n");  // flushed after the line
    file.WriteLine("");
    file.WriteLine("two\r\nlines");
    file.Write("x\r");
    file.Write("\ny");  // a CR LF split over two writes stays one
    // The same rule joins a CR at the end of the text to the line end WriteLine adds, so one CR LF
    // follows the "y", not two.
    file.WriteLine("\r");
    file.Close();
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\ncd\r\n\r\ntwo\r\nlines\r\nx\r\ny\r\n");
}

// Files the program creates never replace what stands under their name and
// never follow a link there.
TEST(Files, OutputFileIsAlwaysANewFile) {
    // Create fails if anything holds the name, even a dangling link, whose target must not come
    // into being. OpenExisting refuses a link too, although its target exists.
    TempDir dir;
    const fs::path path = dir / "out.zip";
    WriteFile(path, "an earlier report");
    platform::OutputFile out;
    EXPECT_FALSE(out.Create(path.string()));
    EXPECT_EQ(ReadFile(path), "an earlier report");
#ifndef _WIN32
    WriteFile(dir / "target", "elsewhere");
    fs::create_symlink(dir / "target", dir / "link.zip");
    fs::create_symlink(dir / "made-through-link", dir / "dangling.zip");
    EXPECT_FALSE(out.Create((dir / "link.zip").string()));
    EXPECT_FALSE(out.Create((dir / "dangling.zip").string()));
    EXPECT_FALSE(out.OpenExisting((dir / "link.zip").string()));
    EXPECT_EQ(ReadFile(dir / "target"), "elsewhere");
    EXPECT_FALSE(fs::exists(dir / "made-through-link"));
#endif
}

// The text files are created or replaced: what stands under the name is
// removed (a link itself, never its target), and the file is made anew.
TEST(ReportTextFile, ReplacesWhatStandsUnderItsNameWithoutFollowingALink) {
    TempDir dir;
    const fs::path path = dir / "Info.txt";
    // Each case puts something different under the name. The planting is held back in a function
    // so that it runs in the loop, after the link's target has been written and the previous case
    // cleared away.
    struct Case {
        const char* Label;
        std::function<void()> Plant;
    } cases[] = {
        {"an earlier file", [&] { WriteFile(path, "earlier content, longer than the new one"); }},
#ifndef _WIN32
        {"a link to another file", [&] { fs::create_symlink(dir / "target.txt", path); }},
        {"a dangling link", [&] { fs::create_symlink(dir / "made-through-link.txt", path); }},
#endif
    };
    WriteFile(dir / "target.txt", "someone else's");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        c.Plant();
        {
            platform::ReportTextFile file(path.string());
            ASSERT_TRUE(file.IsOpen());
            file.WriteLine("new");
            file.Close();
        }
        // Asked first of the name itself: reading through a surviving link would also show the new
        // content.
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(ReadFile(path), "new\r\n");
        EXPECT_EQ(ReadFile(dir / "target.txt"), "someone else's");
        EXPECT_FALSE(fs::exists(dir / "made-through-link.txt"));
        // Frees the name for the next case, since create_symlink fails where something exists.
        fs::remove(path);
    }
}

#ifndef _WIN32
TEST(ReportTextFile, IsReadableByOwnerAndGroupOnly) {
    TempDir dir;
    // With the mask cleared, the file shows exactly the mode it was created with. A mask of 027
    // would turn 0666 into 0640 and hide a mode that is too wide.
    const mode_t saved = umask(0);
    {
        platform::ReportTextFile file((dir / "Info.txt").string());
        file.WriteLine("x");
        file.Close();
    }
    // The mask belongs to the whole process, so it is restored before an assertion can leave the
    // test early.
    umask(saved);
    struct stat st {};
    ASSERT_EQ(stat((dir / "Info.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

// Callers may write without checking IsOpen: the text is dropped, Close does no harm, and neither
// the file nor its missing folder is created.
TEST(ReportTextFile, FileThatCannotBeCreatedSwallowsWrites) {
    TempDir dir;
    const fs::path path = dir / "missing" / "Info.txt";
    platform::ReportTextFile file(path.string());
    EXPECT_FALSE(file.IsOpen());
    file.Write("text\n");
    file.WriteLine("line");
    file.Close();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

}  // namespace
