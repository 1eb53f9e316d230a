#include "platform/platform.h"
#include "tests/support/test_support.h"

#ifdef _WIN32
// After the platform header, so that the calls below also pass through the
// names that <windows.h> maps DeleteFile to.
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#ifndef _WIN32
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

std::vector<std::string> Names(const std::string& pattern) {
    std::vector<std::string> names;
    platform::DirectorySearch search(pattern);
    platform::DirEntry entry;
    while (search.Next(entry)) names.push_back(entry.Name);
    return names;
}

std::optional<platform::DirEntry> Find(const std::string& pattern) {
    platform::DirectorySearch search(pattern);
    platform::DirEntry entry;
    if (!search.Next(entry)) return std::nullopt;
    return entry;
}

class DirectorySearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"alpha.txt", "Beta.log", "gamma", ".hidden", "a1.log", "a22.log", "_under.txt"})
            WriteFile(dir / name, name);
        fs::create_directory(dir / "sub");
        WriteFile(dir / "sub" / "inner.log", "inner");
        testsupport::SetLastWriteTime(dir / "alpha.txt", kWriteTime);
    }
    std::string In(const std::string& pattern, char separator = '\\') const { return dir.Str() + separator + pattern; }

    TempDir dir;
};

TEST_F(DirectorySearchTest, PatternsAndOrder) {
    const std::vector<std::string> all = {".",       "..",    ".hidden", "a1.log", "a22.log",
                                          "alpha.txt", "Beta.log", "gamma", "sub",    "_under.txt"};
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
        {"inner.log", {}},   // no descent into subdirectories
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Names(In(c.Pattern)), c.Expected) << c.Pattern;
        EXPECT_EQ(Names(In(c.Pattern, '/')), c.Expected) << c.Pattern;
    }
}

TEST_F(DirectorySearchTest, NothingToSearch) {
    EXPECT_TRUE(Names(In("missing\\*")).empty());
    EXPECT_TRUE(Names(In("alpha.txt\\*")).empty());
    EXPECT_TRUE(Names(dir.Str() + "\\").empty());
    EXPECT_TRUE(Names("").empty());
}

TEST_F(DirectorySearchTest, PatternWithoutDirectoryIsTheWorkingDirectory) {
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
    for (const char* name : {".", ".."}) {
        const auto dot = Find(In(name));
        ASSERT_TRUE(dot) << name;
        EXPECT_TRUE(dot->IsDirectory()) << name;
        EXPECT_EQ(dot->Attributes & platform::kAttrHidden, 0u) << name;
    }
}

TEST_F(DirectorySearchTest, ReadOnlyFile) {
    fs::permissions(dir / "gamma", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const auto entry = Find(In("gamma"));
    ASSERT_TRUE(entry);
    EXPECT_NE(entry->Attributes & platform::kAttrReadOnly, 0u);
    platform::FileStatus status;
    ASSERT_TRUE(platform::GetFileStatus(In("gamma"), status));
    EXPECT_NE(status.Attributes & platform::kAttrReadOnly, 0u);
    fs::permissions(dir / "gamma", fs::perms::owner_write, fs::perm_options::add);
}

#ifndef _WIN32
TEST_F(DirectorySearchTest, LinksAndSpecialFiles) {
    fs::create_symlink(dir / "alpha.txt", dir / "link.txt");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);

    const auto link = Find(In("link.txt"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Attributes, platform::kAttrArchive | platform::kAttrReparsePoint);
    EXPECT_EQ(link->Size, 9u);   // the target's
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
    EXPECT_EQ(pipe->Attributes, platform::kAttrNormal);
    EXPECT_NE(Find(In("alpha.txt"))->Attributes & platform::kAttrArchive, 0u);

    // Opening a FIFO would wait for a writer; it is refused at once.
    platform::InputFile in;
    EXPECT_FALSE(in.Open(In("pipe"), platform::ShareMode::Any));
}
#endif

#ifndef _WIN32
// File times are the instant itself in winter and in summer, whatever the
// season now; only the repeated hour at the end of summer time is ambiguous.
TEST(Files, FileTimesAcrossDaylightSaving) {
    if (!fs::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
    const char* old = std::getenv("TZ");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    TempDir dir;
    WriteFile(dir / "f.log", "x");
    for (platform::CalendarTime t : {platform::CalendarTime{1610712000}, platform::CalendarTime{1626350400}}) {
        testsupport::SetLastWriteTime(dir / "f.log", t);   // 15 January and 15 July 2021, 12:00 UTC
        platform::FileStatus status;
        ASSERT_TRUE(platform::GetFileStatus((dir / "f.log").string(), status));
        EXPECT_EQ(status.LastWriteTime, t);
    }
    if (saved) setenv("TZ", saved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
}
#endif

TEST(Files, InputFileReadsAndSeeks) {
    TempDir dir;
    WriteFile(dir / "data.bin", "0123456789");
    platform::InputFile in;
    EXPECT_FALSE(in.IsOpen());
    EXPECT_EQ(in.Read(nullptr, 0), -1);
    EXPECT_FALSE(in.Open((dir / "missing").string(), platform::ShareMode::ReadOnly));
    EXPECT_FALSE(in.Open(dir.Str(), platform::ShareMode::ReadOnly));   // a directory
    ASSERT_TRUE(in.Open((dir / "data.bin").string(), platform::ShareMode::ReadOnly));
    char buffer[4];
    std::string all;
    for (long long n; (n = in.Read(buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(all, "0123456789");
    ASSERT_TRUE(in.Seek(7));
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    ASSERT_TRUE(in.Seek(100));   // beyond the end: nothing to read
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0);
    in.Close();
    EXPECT_FALSE(in.IsOpen());
}

#ifdef _WIN32
TEST(Files, ShareModes) {
    TempDir dir;
    const std::string path = (dir / "shared.log").string();
    WriteFile(path, "log");
    platform::OutputFile writer;
    {
        platform::InputFile in;
        ASSERT_TRUE(in.Open(path, platform::ShareMode::ReadOnly));
        EXPECT_FALSE(writer.OpenExisting(path));   // others may only read
        platform::InputFile second;
        EXPECT_TRUE(second.Open(path, platform::ShareMode::ReadOnly));
    }
    {
        platform::InputFile in;
        ASSERT_TRUE(in.Open(path, platform::ShareMode::Any));
        EXPECT_TRUE(writer.OpenExisting(path));
        writer.Close();
        EXPECT_TRUE(platform::DeleteFile(path));
    }
    EXPECT_FALSE(writer.OpenExisting(path));   // deleted
}
#endif

TEST(Files, OutputFile) {
    TempDir dir;
    const std::string path = (dir / "out.zip").string();
    platform::OutputFile out;
    EXPECT_FALSE(out.Create((dir / "missing" / "out.zip").string()));
    EXPECT_FALSE(out.Write("x", 1));
    WriteFile(path, "old content that is longer");
    ASSERT_TRUE(out.Create(path));
    ASSERT_TRUE(out.Write("hello world", 11));
    EXPECT_EQ(out.Position(), 11u);
    ASSERT_TRUE(out.Seek(0));
    ASSERT_TRUE(out.Write("J", 1));
    ASSERT_TRUE(out.Truncate(5));
    EXPECT_EQ(out.Position(), 1u);   // truncation keeps the position
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(ReadFile(path), "Jello");

    ASSERT_TRUE(out.OpenExisting(path));
    char buffer[16];
    EXPECT_EQ(out.Read(buffer, sizeof buffer), 5);
    EXPECT_EQ(std::string(buffer, 5), "Jello");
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

    ASSERT_TRUE(platform::MoveFileReplace(a, b));
    EXPECT_FALSE(platform::PathExists(a));
    EXPECT_EQ(ReadFile(b), "new");
    EXPECT_FALSE(platform::MoveFileReplace(a, b));

    EXPECT_TRUE(platform::DeleteFile(b));
    EXPECT_FALSE(platform::PathExists(b));
    EXPECT_FALSE(platform::DeleteFile(b));
    EXPECT_FALSE(platform::DeleteFile(dir.Str()));   // not a file
    EXPECT_TRUE(platform::PathExists(dir.Str()));
}

#ifndef _WIN32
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
    EXPECT_TRUE(fs::equivalent(current, dir.Path()));
    EXPECT_EQ(platform::CurrentDirectory(current.size()), current);
    EXPECT_EQ(platform::CurrentDirectory(current.size() - 1), "");
}

TEST(ReportTextFile, LineEndsAndFlushing) {
    TempDir dir;
    const std::string path = (dir / "Info.txt").string();
    WriteFile(path, "previous content, longer than the new one");
    platform::ReportTextFile file(path);
    ASSERT_TRUE(file.IsOpen());
    file.Write("a\nb\r\nc");
    file.WriteLine("d");
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\ncd\r\n");   // flushed after the line
    file.WriteLine("");
    file.WriteLine("two\r\nlines");
    file.Write("x\r");
    file.Write("\ny");   // a CR LF split over two writes stays one
    file.WriteLine("\r");
    file.Close();
    EXPECT_EQ(ReadFile(path), "a\r\nb\r\ncd\r\n\r\ntwo\r\nlines\r\nx\r\ny\r\n");
}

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
