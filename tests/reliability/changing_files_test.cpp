// Files that change between the directory search and their packing, or while
// they are packed; files that cannot be read; garbage start offsets; and
// directories where files were expected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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

// Whether this process has the file at path open (the writer's own stream
// is closed between its steps): the archive stage keeps a file open from the
// moment it takes its size until its entry is written.
bool OpenInThisProcess(const fs::path& path) {
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(fd.path(), linkError) == target) return true;
    }
    return false;
}

// A writer that keeps changing the log while it is packed, a step at a time.
class BusyWriter {
public:
    template <typename Step>
    explicit BusyWriter(Step step)
        : thread_([this, step] {
              while (!stop_) {
                  step();
                  ++steps_;
              }
          }) {}
    ~BusyWriter() { Stop(); }
    // Waits for one more step of the writer from now on, then stops it.
    void StopAfterAnotherStep() {
        const unsigned from = steps_;
        EXPECT_TRUE(testsupport::WaitFor([&] { return steps_ > from; }, std::chrono::seconds(30)));
        Stop();
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<unsigned> steps_{0};
    std::thread thread_;
};

// The log as the packing of the next entry begins: the file is still open
// for its own entry then, so what the writer did until this moment it did
// while the log was packed.
struct AtTheNextEntry {
    bool StillOpen = false;
    std::uintmax_t Size = 0;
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
    AtTheNextEntry next;
    front_.OnStatus("Adding b.log to archive...", [&] {
        writer->StopAfterAnotherStep();
        next = {OpenInThisProcess(log), fs::file_size(log)};
    });

    const fs::path zip = Report();
    const std::string stored = ArchiveEntry(zip, "Logs/a.log");
    const std::string now = testsupport::ReadFile(log);
    // The entry holds what the file held when it was opened; the file grew
    // past that while it was still open, that is while it was packed.
    EXPECT_TRUE(next.StillOpen) << "a.log was no longer open when b.log's turn came";
    EXPECT_GE(stored.size(), original.size());
    EXPECT_GT(next.Size, stored.size()) << "the file did not grow while it was packed";
    EXPECT_EQ(now.size(), next.Size);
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
    AtTheNextEntry next;
    front_.OnStatus("Adding b.log to archive...", [&] {
        writer->StopAfterAnotherStep();
        next = {OpenInThisProcess(log), fs::file_size(log)};
    });

    const fs::path zip = Report();  // every reader has checked the stored CRC against the stored bytes
    const std::string stored = ArchiveEntry(zip, "Logs/a.log");
    EXPECT_TRUE(next.StillOpen) << "a.log was no longer open when b.log's turn came";
    EXPECT_EQ(next.Size, 10u) << "the file was not cut while it was packed";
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
    // its content. The operator learns that the report lacks that file.
    fs::create_directories(dir_ / "SysInfo.txt");
    WriteFile(dir_ / "SysInfo.txt" / "mine.txt", "mine");
    Settings("AddDir1=Logs,*.log,-1,-1,0\nAddFile1=Data\nAddFile2=after.txt\n");

    QuickDoc doc(&front_);
    RunReport(doc);
    EXPECT_EQ(front_.Messages(),
              Names{"These text files are missing from the incident report:\n" + (dir_ / "SysInfo.txt").string() +
                    ": an earlier file stands there and cannot be replaced: Is a directory"});
    EXPECT_EQ(doc.GetLastOutcome(), CCasewrightDoc::ReportOutcome::Incomplete);
    const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
    ASSERT_EQ(zips.size(), 1u);
    const fs::path zip = zips[0];
    EXPECT_EQ(EntryNames(zip),
              (Names{"IncidentInfo.txt", "DirInfo.txt", "Logs/a.log", "Logs/sub.log/", "Data/", "after.txt"}));
    EXPECT_EQ(testsupport::ReadFile(dir_ / "SysInfo.txt" / "mine.txt"), "mine");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "Data" / "inner" / "keep.txt"), "keep");
}

TEST_F(ChangingFiles, DirectoriesInPlaceOfTheSettingsAndTheLock) {
    fs::remove(dir_ / "Report.ini");
    fs::create_directories(dir_ / "Report.ini");
    // Report.ini cannot be read: the defaults hold, so the archive goes to
    // Reports; the status bar says so once.
    {
        QuickDoc doc(&front_);
        RunReport(doc);
        const std::string problem = "Report.ini cannot be read, the report is made with the default settings: " +
                                    (dir_ / "Report.ini").string() + ": is a directory";
        const Names statuses = front_.Statuses();
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses[1], problem);
        EXPECT_EQ(std::count(statuses.begin(), statuses.end(), problem), 1);
        EXPECT_EQ(front_.Messages(), Names{});
        EXPECT_EQ(doc.GetLastOutcome(), CCasewrightDoc::ReportOutcome::Incomplete);
        const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
        ASSERT_EQ(zips.size(), 1u);
        EXPECT_EQ(EntryNames(zips[0]), (Names{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}));
        fs::remove(zips[0]);
    }
    // A directory under the lock file's name would let every report in: the
    // report is refused, and the directory stays.
    front_.Clear();
    fs::create_directories(dir_ / CCasewrightDoc::kLockFileName);
    QuickDoc doc(&front_);
    RunReport(doc);
    EXPECT_EQ(front_.Messages(), Names{CCasewrightDoc::LockRefusedMessage(
                                     (dir_ / CCasewrightDoc::kLockFileName).string(), "is a directory")});
    EXPECT_EQ(front_.Statuses(), (Names{"Creating report started...", "Ready"}));
    EXPECT_EQ(doc.GetLastOutcome(), CCasewrightDoc::ReportOutcome::NotMade);
    EXPECT_TRUE(FilesEndingWith(dir_ / "Reports", ".zip").empty());
    EXPECT_TRUE(fs::is_directory(dir_ / CCasewrightDoc::kLockFileName));
}

TEST_F(ChangingFiles, ReportsDirThatIsAFile) {
    fs::remove_all(dir_ / "Reports");
    WriteFile(dir_ / "Reports", "not a directory");
    QuickDoc doc(&front_);
    RunReport(doc);
    // Where and why, on a line of its own.
    const Names messages = front_.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string head = "Create of incident report ZIP file failed\n" + (dir_ / "Reports").string() + "/";
    EXPECT_EQ(messages[0].rfind(head, 0), 0u) << messages[0];
    const std::string tail = ".zip.part: Not a directory";
    ASSERT_GT(messages[0].size(), tail.size());
    EXPECT_EQ(messages[0].substr(messages[0].size() - tail.size()), tail) << messages[0];
    EXPECT_EQ(front_.Statuses().back(), "Ready");
    EXPECT_EQ(testsupport::ReadFile(dir_ / "Reports"), "not a directory");
    ExpectTextFilesRemoved(dir_.Path());
}

// A log and a configured file that the program may not read, a directory it
// may not list: the program runs as an unprivileged user, since root reads
// everything.
TEST(UnreadableFiles, AreSkippedAndEverythingElseIsPacked) {
    ASSERT_TRUE(CanRunUnprivileged()) << "needs setpriv to drop root (package util-linux)";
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

    const char* const tz = std::getenv("TZ");
    const ProgramRun run = RunProgram(site, "--batch /d=15.03.2004 /t=14:05:09 /e=E-1 --description x",
                                      "TZ=" + std::string(tz ? tz : "UTC0"), true);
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
