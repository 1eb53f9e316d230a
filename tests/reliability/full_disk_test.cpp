// The reports directory on a file system that is full or fills up while the
// archive is written. As root the test mounts a small tmpfs there; elsewhere
// the process's file size limit stands in for the full disk.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "tests/reliability/reliability_support.h"

namespace reliability {
namespace {

using testsupport::ScopedCwd;
using testsupport::TempDir;

const char* const kCreateFailed = "Create of incident report ZIP file failed";
const char* const kAddFailed = "Adding files to incident report ZIP file failed";
const char* const kFinishFailed = "Finishing incident report ZIP file failed";

// A reports directory with room for about `bytes` bytes of archive.
class SmallDisk {
public:
    SmallDisk(const fs::path& dir, std::size_t bytes) : dir_(dir) {
        fs::create_directories(dir);
        if (RunningAsRoot()) {
            const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
            mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        }
        if (!mounted_) {
            // Every file of this process stops growing at the limit, as on a full disk.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &saved_);
            rlimit limit = saved_;
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    ~SmallDisk() {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
        else
            setrlimit(RLIMIT_FSIZE, &saved_);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }

    // Takes up all the space that is left.
    void Fill() {
        if (!mounted_) {
            rlimit none = saved_;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
            return;
        }
        std::ofstream filler(dir_ / "filler.bin", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size())) {}
    }

private:
    fs::path dir_;
    bool mounted_ = false;
    rlimit saved_{};
};

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        WriteLog(dir_ / "Logs" / "a.log", std::string(20000, 'a'), IncidentTime());
        WriteLog(dir_ / "Logs" / "b.log", NoiseBytes(600000, 1), IncidentTime());
        WriteLog(dir_ / "Logs" / "c.log", NoiseBytes(600000, 2), IncidentTime());
        testsupport::WriteFile(dir_ / "extra.txt", "extra");
        testsupport::WriteFile(dir_ / "Report.ini",
                               "[ReportSettings]\nInfoDir1=Logs\nAddDir1=Logs,*.log,-1,-1,0\nAddFile1=extra.txt\n");
    }

    // The job ends as always, with the operator told (with one of the
    // message sequences given) and the text files gone.
    void ExpectToldAndCleanedUp(const std::vector<std::vector<std::string>>& allowed) {
        const auto statuses = front_.Statuses();
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses[statuses.size() - 2], "Cleanup...");
        EXPECT_EQ(statuses.back(), "Ready");
        // Each message names the file and the system's reason on its second line.
        std::vector<std::string> messages;
        for (const std::string& message : front_.Messages()) {
            const std::size_t end = message.find('\n');
            messages.push_back(message.substr(0, end));
            const std::string detail = end == std::string::npos ? std::string() : message.substr(end + 1);
            EXPECT_TRUE(detail.find(": No space left on device") != std::string::npos ||
                        detail.find(": File too large") != std::string::npos)
                << message;
        }
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), messages), allowed.end())
            << messages.size() << " messages, the first: " << (messages.empty() ? "none" : messages[0]);
        ExpectTextFilesRemoved(dir_.Path());
    }

    // What is left in the reports directory is either a valid archive or
    // nothing: no corrupt .zip, no volume without its archive.
    std::vector<fs::path> ExpectNothingCorrupt() {
        const auto zips = ExpectOnlyValidArchives(dir_ / "Reports");
        if (zips.empty()) {
            EXPECT_TRUE(FilesEndingWith(dir_ / "Reports", ".000").empty()) << "a volume without archive";
        }
        return zips;
    }

    TempDir dir_;
    ScopedCwd cwd_{dir_.Path()};
    ScriptedFrontEnd front_;
};

TEST_F(FullDisk, LogsThatDoNotFitAreLeftOutAndTheOperatorIsTold) {
    QuickDoc doc(&front_);
    SmallDisk disk(dir_ / "Reports", 256 * 1024);
    RunReport(doc);
    ExpectToldAndCleanedUp({{kAddFailed}});
    EXPECT_TRUE(doc.DidLastArchiveFail());
    const auto zips = ExpectNothingCorrupt();
    ASSERT_EQ(zips.size(), 1u);
    // Everything packed before the disk ran full is there, complete.
    EXPECT_EQ(EntryNames(zips[0]),
              (std::vector<std::string>{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log"}));
    EXPECT_EQ(testsupport::ArchiveEntry(zips[0], "Logs/a.log"), std::string(20000, 'a'));
}

TEST_F(FullDisk, DiskAlreadyFullLeavesNoCorruptArchive) {
    QuickDoc doc(&front_);
    {
        SmallDisk disk(dir_ / "Reports", 64 * 1024);
        disk.Fill();
        RunReport(doc);
        fs::remove(dir_ / "Reports" / "filler.bin");
        ExpectNothingCorrupt();
    }
    // Not even the end record fits: what could not be finished is removed.
    ExpectToldAndCleanedUp({{kCreateFailed}, {kAddFailed, kFinishFailed}});
    EXPECT_TRUE(doc.DidLastArchiveFail());
}

TEST_F(FullDisk, SplitArchiveOnANearlyFullDisk) {
    // The first volume runs the disk full; the one-volume archive is made
    // from it in place, without room for a copy.
    QuickDoc doc(&front_);
    SmallDisk disk(dir_ / "Reports", 1024 * 1024);
    RunReport(doc, true);
    ExpectToldAndCleanedUp({{kAddFailed}});
    const auto zips = ExpectNothingCorrupt();
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]),
              (std::vector<std::string>{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/a.log", "Logs/b.log"}));
    EXPECT_TRUE(FilesEndingWith(dir_ / "Reports", ".000").empty());
}

TEST_F(FullDisk, AFullWorkingDirectoryStillGivesAValidArchive) {
    // The text files cannot be written in full; the archive, on a disk with
    // room, holds the logs (a text file that is not complete is not packed),
    // and the job still cleans up.
    SmallDisk disk(dir_ / "Work", 64 * 1024);
    // CI runs as root; elsewhere this case needs it too.
    ASSERT_TRUE(disk.Mounted()) << "needs a file system of its own for the working directory: root mounts a tmpfs";
    fs::create_directories(dir_ / "Reports");
    testsupport::WriteFile(dir_ / "Work" / "Report.ini",
                           "[ReportSettings]\nInfoDir1=../Logs\nReportsDir=../Reports\n"
                           "AddDir1=../Logs,*.log,-1,-1,0\n");
    disk.Fill();
    ScopedCwd work(dir_ / "Work");
    QuickDoc doc(&front_);
    RunReport(doc);
    EXPECT_EQ(front_.Statuses().back(), "Ready");
    ExpectTextFilesRemoved(dir_ / "Work");
    EXPECT_FALSE(fs::exists(dir_ / "Work" / CCasewrightDoc::kLockFileName));
    const auto zips = ExpectNothingCorrupt();
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]).size(), 3u);  // the three logs
}

TEST_F(FullDisk, TheNextReportAfterTheDiskWasFreedIsComplete) {
    {
        QuickDoc doc(&front_);
        SmallDisk disk(dir_ / "Reports", 64 * 1024);
        disk.Fill();
        RunReport(doc);
    }
    for (const auto& zip : FilesEndingWith(dir_ / "Reports", ".zip")) fs::remove(zip);
    front_.Clear();
    QuickDoc doc(&front_);
    RunReport(doc);
    EXPECT_TRUE(front_.Messages().empty());
    const auto zips = ExpectNothingCorrupt();
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_EQ(EntryNames(zips[0]).size(), 7u);  // three text files, three logs, extra.txt
}

}  // namespace
}  // namespace reliability
