// A stage or a front end that throws all the same (out of memory, a window
// that went away): the job goes on, cleans up and ends with "Ready".
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "tests/reliability/reliability_support.h"

namespace reliability {
namespace {

using testsupport::ScopedCwd;
using testsupport::TempDir;
using testsupport::WriteFile;
using Names = std::vector<std::string>;

// Throws std::bad_alloc in place of the one stage named at construction; the other stages go on to
// QuickDoc. The name must match the text its override passes to Throw, or nothing is thrown.
class ThrowingDoc : public QuickDoc {
public:
    ThrowingDoc(IReportFrontEnd* frontEnd, std::string stage) : QuickDoc(frontEnd), Stage(std::move(stage)) {}
    // Stops the job while Stage and the overrides still exist; in ~QuickDoc both would already be
    // gone under a running worker.
    ~ThrowingDoc() override { StopReport(); }

    void ReadSettings() override {
        Throw("ReadSettings");
        QuickDoc::ReadSettings();
    }
    std::string MakeArchiveName() override {
        Throw("MakeArchiveName");
        return QuickDoc::MakeArchiveName();
    }
    void WriteIncidentInfo(const std::string& archiveName) override {
        Throw("WriteIncidentInfo");
        QuickDoc::WriteIncidentInfo(archiveName);
    }
    void WriteDirInfo() override {
        Throw("WriteDirInfo");
        QuickDoc::WriteDirInfo();
    }
    void WriteSysInfoFile() override {
        Throw("WriteSysInfoFile");
        QuickDoc::WriteSysInfoFile();
    }
    bool BuildArchive(bool splitArchive, const std::string& archiveName) override {
        Throw("BuildArchive");
        return QuickDoc::BuildArchive(splitArchive, archiveName);
    }

private:
    void Throw(const char* stage) {
        if (Stage == stage) throw std::bad_alloc();
    }
    std::string Stage;
};

class ThrowingFrontEnd : public ScriptedFrontEnd {
public:
    explicit ThrowingFrontEnd(std::string text) : Text(std::move(text)) {}
    void ShowStatus(const std::string& text) override {
        // Recorded before the throw, so that ExpectEnded finds "Cleanup..." in the list even when
        // that text is the one that throws.
        ScriptedFrontEnd::ShowStatus(text);
        if (text == Text) throw std::runtime_error("the window is gone");
    }
    std::string Text;
};

class StageFailures : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "Reports");
        WriteLog(dir_ / "Logs" / "a.log", "aaa", IncidentTime());
        WriteFile(dir_ / "Report.ini", "[ReportSettings]\nInfoDir1=Logs\nAddDir1=Logs,*.log,-1,-1,0\n");
    }
    void ExpectEnded(ScriptedFrontEnd& front) {
        const Names statuses = front.Statuses();
        // Ends the check here with fewer than two texts, as size() - 2 below would wrap.
        ASSERT_GE(statuses.size(), 2u);
        EXPECT_EQ(statuses[statuses.size() - 2], "Cleanup...");
        EXPECT_EQ(statuses.back(), "Ready");
        ExpectTextFilesRemoved(dir_.Path());
        EXPECT_FALSE(fs::exists(dir_ / CCasewrightDoc::kLockFileName));
        // Archives are deleted once checked, here and in the working directory, so that the next
        // pass of a test's loop starts without them.
        for (const auto& zip : ExpectOnlyValidArchives(dir_ / "Reports")) fs::remove(zip);
        for (const auto& zip : ExpectOnlyValidArchives(dir_.Path())) fs::remove(zip);
    }
    TempDir dir_;
    ScopedCwd cwd_{dir_.Path()};
};

TEST_F(StageFailures, AThrowingStageLosesOnlyItsOwnWork) {
    for (const char* stage :
         {"ReadSettings", "MakeArchiveName", "WriteIncidentInfo", "WriteDirInfo", "WriteSysInfoFile", "BuildArchive"}) {
        SCOPED_TRACE(stage);
        ScriptedFrontEnd front;
        ThrowingDoc doc(&front, stage);
        RunReport(doc);
        ExpectEnded(front);
        // Lost settings or a lost text file do not count as a failed archive; only a throw while
        // naming or building it does. The std::string makes this a comparison of text, not of
        // pointers.
        EXPECT_EQ(doc.DidLastArchiveFail(),
                  std::string(stage) == "BuildArchive" || std::string(stage) == "MakeArchiveName");
    }
}

TEST_F(StageFailures, AFrontEndThatThrowsDoesNotEndTheJob) {
    // The texts cover the start, a text file, the packing and the cleanup. Even after a throw at
    // "Cleanup..." the text files and the lock file must be gone.
    for (const char* text :
         {"Creating report started...", "Creating DirInfo.txt...", "Adding a.log to archive...", "Cleanup..."}) {
        SCOPED_TRACE(text);
        ThrowingFrontEnd front(text);
        QuickDoc doc(&front);
        RunReport(doc);
        ExpectEnded(front);
    }
}

}  // namespace
}  // namespace reliability
