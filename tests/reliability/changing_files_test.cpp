// Files that change between the directory search and their packing, or while
// they are packed; files that cannot be read; garbage start offsets; and
// directories where files were expected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "tests/reliability/reliability_support.h"

namespace reliability {
namespace {

using testsupport::ArchiveEntry;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

class ChangingFiles : public ReportSite {
protected:
    void SetUp() override {
        ReportSite::SetUp();
        WriteFile(dir_ / "after.txt", "after");
        Settings("AddDir1=Logs,*.log,-1,-1,0\nAddFile1=after.txt\n");
    }

    // Runs a report that must succeed without any message and end with
    // "Ready"; returns its archive.
    fs::path Report() {
        const fs::path zip = ReportWithoutMessages();
        EXPECT_EQ(front_.Statuses().back(), "Ready");
        return zip;
    }
};

std::string Head(const std::string& bytes, std::size_t n) { return bytes.substr(0, n); }

TEST_F(ChangingFiles, ChangedBetweenTheSearchAndThePacking) {
    const std::string original = "0123456789" + std::string(990, 'x');
    struct Case {
        const char* Name;
        std::function<void(const fs::path&)> Change;
        bool Stored;          // an entry Logs/a.log (or Logs/a.log/ for a directory) is made
        std::string Content;  // its content
        bool Directory = false;
    };
    const Case cases[] = {
        {"grows", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "+more"; }, true, original + "+more"},
        {"shrinks", [](const fs::path& p) { fs::resize_file(p, 10); }, true, "0123456789"},
        {"is emptied", [](const fs::path& p) { fs::resize_file(p, 0); }, true, ""},
        {"is replaced",
         [](const fs::path& p) {
             fs::remove(p);
             WriteFile(p, "new");
         },
         true, "new"},
        {"vanishes", [](const fs::path& p) { fs::remove(p); }, false, ""},
        {"becomes a directory",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         true, "", true},
        {"becomes a FIFO",
         [](const fs::path& p) {
             fs::remove(p);
             mkfifo(p.c_str(), 0666);
         },
         false, ""},
        {"becomes a dangling link",
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink("gone", p);
         },
         false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(dir_ / "Logs");
        for (const auto& zip : FilesEndingWith(dir_ / "Reports", ".zip")) fs::remove(zip);
        front_.Clear();
        WriteLog(dir_ / "Logs" / "a.log", original, IncidentTime());
        WriteLog(dir_ / "Logs" / "b.log", "bbb", IncidentTime());
        const fs::path log = dir_ / "Logs" / "a.log";
        front_.OnStatus("Adding a.log to archive...", [&] { c.Change(log); });

        const fs::path zip = Report();
        Names expected = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"};
        if (c.Stored) expected.push_back(c.Directory ? "Logs/a.log/" : "Logs/a.log");
        expected.push_back("Logs/b.log");
        expected.push_back("after.txt");
        EXPECT_EQ(EntryNames(zip), expected);
        if (c.Stored && !c.Directory) {
            EXPECT_EQ(ArchiveEntry(zip, "Logs/a.log"), c.Content);
        }
        EXPECT_EQ(ArchiveEntry(zip, "Logs/b.log"), "bbb");
    }
}

// A writer that keeps changing the log while it is packed.
class BusyWriter {
public:
    template <typename Step>
    explicit BusyWriter(Step step)
        : thread_([this, step] {
              while (!stop_) step();
          }) {}
    ~BusyWriter() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(ChangingFiles, GrowingWhilePackedGivesAConsistentPrefix) {
    const std::string original = NoiseBytes(6 << 20, 7);
    const fs::path log = dir_ / "Logs" / "a.log";
    WriteLog(log, original, IncidentTime());
    WriteLog(dir_ / "Logs" / "b.log", "bbb", IncidentTime());
    std::unique_ptr<BusyWriter> writer;
    front_.OnStatus("Adding a.log to archive...", [&] {
        writer = std::make_unique<BusyWriter>([log] {
            std::ofstream(log, std::ios::app) << std::string(4096, 'g');
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
    });
    front_.OnStatus("Adding b.log to archive...", [&] { writer->Stop(); });

    const fs::path zip = Report();
    const std::string stored = ArchiveEntry(zip, "Logs/a.log");
    const std::string now = testsupport::ReadFile(log);
    EXPECT_GE(stored.size(), original.size());
    EXPECT_GT(now.size(), original.size());
    EXPECT_TRUE(stored == Head(now, stored.size())) << "the entry is not what the file held";
}

TEST_F(ChangingFiles, TruncatedByItsWriterWhilePackedGivesAConsistentEntry) {
    const std::string original = NoiseBytes(6 << 20, 8);
    const fs::path log = dir_ / "Logs" / "a.log";
    WriteLog(log, original, IncidentTime());
    WriteLog(dir_ / "Logs" / "b.log", "bbb", IncidentTime());
    std::unique_ptr<BusyWriter> writer;
    front_.OnStatus("Adding a.log to archive...", [&] {
        // Log rotation by copy and truncate: the file is cut to nothing while
        // it is read, and its writer starts again at the front.
        writer = std::make_unique<BusyWriter>([log] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            fs::resize_file(log, 0);
            std::ofstream(log, std::ios::app) << "restarted\n";
        });
    });
    front_.OnStatus("Adding b.log to archive...", [&] { writer->Stop(); });

    const fs::path zip = Report();  // every reader has checked the stored CRC against the stored bytes
    const std::string stored = ArchiveEntry(zip, "Logs/a.log");
    EXPECT_LE(stored.size(), original.size());
    EXPECT_EQ(ArchiveEntry(zip, "Logs/b.log"), "bbb");
}

TEST_F(ChangingFiles, GarbageStartOffsetHeaders) {
    const std::string body = "BODY";
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Stored;
    };
    const Case cases[] = {
        {"offset past the end", std::string("\xFF\xFF\xFF\x7F", 4) + body, ""},
        {"offset at the end", std::string("\x08\x00\x00\x00", 4) + body, ""},
        {"offset inside", std::string("\x06\x00\x00\x00", 4) + body, "DY"},
        {"offset 0", std::string("\x00\x00\x00\x00", 4) + body, std::string("\x00\x00\x00\x00", 4) + body},
        {"too short for a header", "abc", "abc"},
        {"exactly the header", "\x01\x02\x03\x04", "\x01\x02\x03\x04"},
        // A negative number is no offset: the whole file is kept, and the
        // files after it are packed as well.
        {"negative offset", std::string("\xFF\xFF\xFF\xFF", 4) + body, std::string("\xFF\xFF\xFF\xFF", 4) + body},
        {"most negative offset", std::string("\x00\x00\x00\x80", 4) + body, std::string("\x00\x00\x00\x80", 4) + body},
    };
    Settings("AddDir1=Logs,*.log,-1,-1,-1\nAddFile1=after.txt\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(dir_ / "Logs");
        for (const auto& zip : FilesEndingWith(dir_ / "Reports", ".zip")) fs::remove(zip);
        front_.Clear();
        WriteLog(dir_ / "Logs" / "a.log", c.Bytes, IncidentTime());
        WriteLog(dir_ / "Logs" / "b.log", std::string("\x02\x00\x00\x00", 4) + "bb", IncidentTime());
        const fs::path zip = Report();
        EXPECT_EQ(EntryNames(zip),
                  (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log", "Logs/b.log", "after.txt"}));
        EXPECT_EQ(ArchiveEntry(zip, "Logs/a.log"), c.Stored);
        EXPECT_EQ(ArchiveEntry(zip, "Logs/b.log"), std::string("\x00\x00", 2) + "bb");
    }
}

TEST_F(ChangingFiles, DirectoriesWhereFilesWereExpected) {
    WriteLog(dir_ / "Logs" / "a.log", "aaa", IncidentTime());
    fs::create_directories(dir_ / "Logs" / "sub.log");
    fs::create_directories(dir_ / "Data" / "inner");
    WriteFile(dir_ / "Data" / "inner" / "keep.txt", "keep");
    // A directory in place of one of the text files: it cannot be written,
    // is not this run's and so not packed, and survives the clean-up with
    // its content.
    fs::create_directories(dir_ / "SysInfo.txt");
    WriteFile(dir_ / "SysInfo.txt" / "mine.txt", "mine");
    Settings("AddDir1=Logs,*.log,-1,-1,0\nAddFile1=Data\nAddFile2=after.txt\n");

    const fs::path zip = Report();
    EXPECT_EQ(EntryNames(zip),
              (Names{"IncidentInfo.txt", "DirInfo.txt", "Logs/a.log", "Logs/sub.log/", "Data/", "after.txt"}));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "SysInfo.txt" / "mine.txt"), "mine");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "Data" / "inner" / "keep.txt"), "keep");
}

TEST_F(ChangingFiles, DirectoriesInPlaceOfTheSettingsAndTheLock) {
    fs::remove(dir_ / "Report.ini");
    fs::create_directories(dir_ / "Report.ini");
    fs::create_directories(dir_ / CCasewrightDoc::kLockFileName);
    // Report.ini cannot be read: the defaults hold, so the archive goes to Reports.
    const fs::path zip = Report();
    EXPECT_EQ(EntryNames(zip), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}));
    EXPECT_TRUE(fs::is_directory(dir_ / CCasewrightDoc::kLockFileName));
}

TEST_F(ChangingFiles, ReportsDirThatIsAFile) {
    fs::remove_all(dir_ / "Reports");
    WriteFile(dir_ / "Reports", "not a directory");
    QuickDoc doc(&front_);
    RunReport(doc);
    EXPECT_EQ(front_.Messages(), Names{"Create of incident report ZIP file failed"});
    EXPECT_EQ(front_.Statuses().back(), "Ready");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "Reports"), "not a directory");
    ExpectTextFilesRemoved(dir_.Path());
}

// A log and a configured file that the program may not read, a directory it
// may not list: the program runs as an unprivileged user, since root reads
// everything.
TEST(UnreadableFiles, AreSkippedAndEverythingElseIsPacked) {
    if (!CanRunUnprivileged()) GTEST_SKIP() << "needs setpriv to drop root";
    TempDir dir;
    const fs::path site = dir / "site";
    WriteLog(site / "Logs" / "a.log", "secret", IncidentTime());
    WriteLog(site / "Logs" / "b.log", "bbb", IncidentTime());
    WriteFile(site / "Closed" / "inside.txt", "inside");
    WriteFile(site / "locked.txt", "locked");
    WriteFile(site / "after.txt", "after");
    WriteFile(site / "Report.ini",
              "[ReportSettings]\nInfoDir1=Logs\nInfoDir2=Closed\n"
              "AddDir1=Logs,*.log,-1,-1,0\nAddFile1=locked.txt\nAddFile2=after.txt\n");
    fs::create_directories(site / "Reports");
    for (const fs::path& p : {site, site / "Reports", site / "Logs"})
        fs::permissions(p, fs::perms::all, fs::perm_options::replace);
    for (const fs::path& p : {site / "Logs" / "a.log", site / "locked.txt", site / "Closed"})
        fs::permissions(p, fs::perms::none, fs::perm_options::replace);
    fs::permissions(dir.Path(), fs::perms::all, fs::perm_options::replace);

    const ProgramRun run = RunProgram(site, "--batch /d=15.03.2004 /t=14:05:09 /e=E-1 --description x",
                                      "TZ=" + std::string(std::getenv("TZ") ? std::getenv("TZ") : "UTC0"), true);
    fs::permissions(site / "Closed", fs::perms::owner_all, fs::perm_options::replace);
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("Adding a.log to archive...\n"), std::string::npos) << run.Out;
    ExpectTextFilesRemoved(site);
    const auto zips = ExpectOnlyValidArchives(site / "Reports");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]),
              (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/b.log", "after.txt"}));
    const std::string dirInfo = ArchiveEntry(zips[0], "DirInfo.txt");
    EXPECT_NE(dirInfo.find("Logs/b.log"), std::string::npos) << dirInfo;
}

}  // namespace
}  // namespace reliability
