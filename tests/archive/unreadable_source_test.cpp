// A source whose reading fails (a bad sector) is left out with its name and
// the system's reason; the files after it are packed all the same. The
// faulty file is a real one: the Linux kernel answers every read of
// /sys/devices/software/power/autosuspend_delay_ms with EIO, and wine hands
// that failure on to ReadFile.
#include "archive/build_archive.h"
#include "archive/zip_writer.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/archive/archive_test_support.h"
#include "tests/support/test_support.h"

namespace {

using archive::ZipWriter;
using archivetest::Stored;
using testsupport::ArchiveEntry;
using testsupport::ArchiveNames;
using testsupport::CheckArchive;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

#ifdef _WIN32
const std::string kUnreadable = "Z:\\sys\\devices\\software\\power\\autosuspend_delay_ms";
#else
const std::string kUnreadable = "/sys/devices/software/power/autosuspend_delay_ms";
#endif

// The file opens as a regular file and fails at its first read.
::testing::AssertionResult ReadFails(const std::string& path) {
    platform::InputFile in;
    if (!in.Open(path, platform::ShareMode::Any)) return ::testing::AssertionFailure() << path << " cannot be opened";
    char buffer[64];
    if (in.Read(buffer, sizeof buffer) >= 0) return ::testing::AssertionFailure() << path << " can be read";
    return ::testing::AssertionSuccess();
}

class UnreadableSource : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ReadFails(kUnreadable)) << "this machine's kernel gives no EIO file at " << kUnreadable;
        WriteFile(dir / "a.log", "first file\r\n");
        WriteFile(dir / "b.log", std::string(200000, 'b'));
        WriteFile(dir / "c.log", "last file\r\n");
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    TempDir dir;
};

// Wherever the file stands, with the start offset read from its header
// (the read fails while the entry is opened) or without one (it fails with
// the first block), plain or spanned: only that entry is missing.
TEST_F(UnreadableSource, OnlyThatEntryIsLeftOutAndTheArchiveGoesOn) {
    const struct {
        const char* label;
        std::vector<std::string> sources;  // "!" stands for the unreadable file
    } positions[] = {
        {"first", {"!", "a.log", "b.log", "c.log"}},
        {"between", {"a.log", "!", "b.log", "c.log"}},
        {"last", {"a.log", "b.log", "c.log", "!"}},
        {"twice", {"!", "a.log", "!", "c.log"}},
    };
    for (const auto& position : positions) {
        for (const bool spanned : {false, true}) {
            for (const std::int32_t offset : {0, -1}) {
                SCOPED_TRACE(std::string(position.label) + (spanned ? ", spanned" : ", plain") + ", start offset " +
                             std::to_string(offset));
                const fs::path zip = dir / "out.zip";
                fs::remove(zip);
                ZipWriter writer;
                writer.Open(zip.string(), spanned, spanned ? 1440000 : 0);
                Names expected;
                std::size_t failures = 0;
                for (const std::string& source : position.sources) {
                    const std::string path = source == "!" ? kUnreadable : Path(source);
                    bool added = false;
                    EXPECT_NO_THROW(added = writer.AddFile(path, 9, source == "!" ? offset : 0)) << source;
                    EXPECT_EQ(added, source != "!") << source;
                    if (source == "!")
                        ++failures;
                    else
                        expected.push_back(Stored(dir / source));
                }
                EXPECT_NO_THROW(writer.Close());
                EXPECT_EQ(writer.NotStoredCount(), failures);
                ASSERT_EQ(writer.FailedSources().size(), failures);
                for (const auto& failed : writer.FailedSources()) {
                    EXPECT_EQ(failed.SourcePath, kUnreadable);
#ifndef _WIN32
                    EXPECT_EQ(failed.Reason, "Input/output error");
#else
                    EXPECT_FALSE(failed.Reason.empty());
#endif
                }
                const auto check = CheckArchive(zip);
                ASSERT_TRUE(check.Ok) << check.Log;
                EXPECT_EQ(ArchiveNames(zip), expected);
                if (std::find(expected.begin(), expected.end(), Stored(dir / "b.log")) != expected.end()) {
                    EXPECT_TRUE(
                        archivetest::SameBytes(ArchiveEntry(zip, Stored(dir / "b.log")), std::string(200000, 'b')));
                }
            }
        }
    }
}

// What goes wrong with the archive itself still ends it.
TEST_F(UnreadableSource, AFailureOfTheArchiveStillEndsTheAdding) {
    ZipWriter zip;
    zip.Open(Path("out.zip"), false, 0);
    ASSERT_TRUE(zip.AddFile(Path("a.log"), 9, 0));
    zip.QueueFile(kUnreadable, 9, 0);
    zip.QueueCall([] { throw std::runtime_error("the front end is gone"); });
    zip.QueueFile(Path("c.log"), 9, 0);
    EXPECT_THROW(zip.WriteQueued(), std::runtime_error);
    zip.Close();
    EXPECT_EQ(zip.FailedSources().size(), 1u);
    EXPECT_EQ(ArchiveNames(dir / "out.zip"), Names{Stored(dir / "a.log")});
}

class FrontEnd : public IReportFrontEnd {
public:
    void ShowStatus(const std::string& text) override { Calls.push_back("status: " + text); }
    void ShowMessage(const std::string& text, MessageIcon icon) override {
        Calls.push_back((icon == MessageIcon::Error         ? "error: "
                         : icon == MessageIcon::Exclamation ? "warning: "
                                                            : "") +
                        text);
    }
    const IncidentData* GetIncidentData() override { return &Incident; }
    std::vector<std::string> Calls;
    IncidentData Incident;
};

// The archive stage names the file and the reason once, after the adding,
// counts it among the files that could not be added, and packs the rest,
// also when the file that fails is the first text file.
TEST_F(UnreadableSource, TheReportNamesTheFileAndPacksTheOthers) {
    const fs::path work = dir / "work";
    fs::create_directories(work / "Reports");
    testsupport::ScopedCwd cwd(work);
    WriteFile(work / "IncidentInfo.txt", "incident\r\n");
    WriteFile(work / "DirInfo.txt", "dirs\r\n");
    WriteFile(work / "SysInfo.txt", "system\r\n");
    const char* const name = "IncidentReport_1503_140509.zip";
    const std::string told =
        "warning: 1 files could not be added to the incident report ZIP file\n" + kUnreadable + ": ";
    const struct {
        const char* label;
        std::vector<std::string> textFiles;
        std::vector<std::string> addFiles;
        Names entries;
    } cases[] = {
        {"an AddFile before two others",
         {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"},
         {kUnreadable, Path("a.log"), Path("c.log")},
         {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", Stored(dir / "a.log"), Stored(dir / "c.log")}},
        {"the first text file",
         {kUnreadable, "DirInfo.txt", "SysInfo.txt"},
         {Path("a.log")},
         {"DirInfo.txt", "SysInfo.txt", Stored(dir / "a.log")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const bool split : {false, true}) {
            fs::remove(work / "Reports" / name);
            ReportSettings settings;
            settings.ReportsDir = "Reports";
            settings.AddFiles = c.addFiles;
            FrontEnd front;
            archive::JobFiles job;
            job.TextFiles = c.textFiles;
            EXPECT_TRUE(archive::BuildArchive(settings, &front.Incident, split, name, &front, job));
            ASSERT_FALSE(front.Calls.empty());
            EXPECT_EQ(front.Calls.back().rfind(told, 0), 0u) << front.Calls.back();
            EXPECT_GT(front.Calls.back().size(), told.size()) << "no reason given";
            for (const std::string& call : front.Calls) EXPECT_EQ(call.rfind("error: ", 0), std::string::npos) << call;
            const fs::path zip = work / "Reports" / name;
            const auto check = CheckArchive(zip);
            ASSERT_TRUE(check.Ok) << check.Log;
            EXPECT_EQ(ArchiveNames(zip), c.entries);
        }
    }
}

}  // namespace
