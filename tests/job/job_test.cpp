/*
 * Drives CCasewrightDoc from reading Report.ini, through starting, finishing and stopping a report
 * job, to choosing the archive name and clearing up after earlier runs. The fixtures make a
 * temporary folder the working directory, so relative names such as Report.ini and Reports land
 * there. A job runs on its own thread and talks to a recording front end, which guards its lists
 * with a mutex. A test waits for IsReportDone and then calls StopReport, which brings the document
 * back to idle; only then does it judge the statuses, messages and files.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <thread>

#include "archive/parallel_deflate.h"
#include "job/casewright_doc.h"
#include "job/ini_file.h"
#include "tests/support/test_support.h"
#include "platform/time.h"
#include "platform/lock.h"
#include "portable/time_format.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace testsupport;

// Records what the job tells the front end.
class RecordingFrontEnd : public IReportFrontEnd {
public:
    void ShowStatus(const std::string& text) override {
        // Called from the job while the test thread may be reading the list, so each access takes
        // the lock.
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(text);
    }
    void ShowMessage(const std::string& text, MessageIcon) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(text);
    }
    // Hands out a pointer to the member, so the front end has to outlive the job. In the tests it
    // belongs to the fixture, while the document is local to the test body and goes first.
    const IncidentData* GetIncidentData() override { return &incident; }

    // Returns a copy made under the lock, so the caller can walk through it while the job goes on
    // adding entries.
    std::vector<std::string> Statuses() {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses;
    }

    IncidentData incident{platform::Now(), platform::Now(), "E-1", "broken"};
    std::mutex mutex;
    std::vector<std::string> statuses;
    // The tests read this list directly, without the lock, and may do so only after the job has
    // ended.
    std::vector<std::string> messages;
};

// A finished job still has to be stopped before the document takes a new one, so both steps belong
// together. There is no time limit: a job that never finishes holds the test here.
void RunToEnd(CCasewrightDoc& doc) {
    while (!doc.IsReportDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(doc.StopReport());
}

class Settings : public ::testing::Test {
protected:
    // A new document for each call, so nothing from an earlier text can show up in the result.
    ReportSettings Read(const std::string& ini) {
        WriteFile(dir_ / "Report.ini", ini);
        CCasewrightDoc doc;
        doc.ReadSettings();
        return doc.GetSettings();
    }
    TempDir dir_;
    // Declared after dir_, so it is set up from an existing folder and destroyed while that folder
    // still stands.
    ScopedCwd cwd_{dir_.Path()};
};

TEST_F(Settings, MissingFileGivesTheDefaults) {
    CCasewrightDoc doc;
    doc.ReadSettings();
    const ReportSettings s = doc.GetSettings();
    EXPECT_TRUE(s.InfoDirs.empty());
    EXPECT_TRUE(s.AddDirs.empty());
    EXPECT_TRUE(s.AddFiles.empty());
    EXPECT_EQ(s.ReportsDir, "Reports");
    EXPECT_EQ(s.SystemIntegrationRegistryPath, "");
    EXPECT_EQ(s.AutoCloseAfterReportCompletion, 0);
    EXPECT_FALSE(doc.IsAutoCloseEnabled());
}

TEST_F(Settings, ListsEndAtTheFirstMissingOrEmptyKey) {
    // Each list is read from number 1 upwards. The gap at InfoDir2 hides InfoDir3, a list without
    // number 1 is empty, and the blank AddFile2 ends the list before f3.
    ReportSettings s =
        Read("[ReportSettings]\nInfoDir1=A\nInfoDir3=C\nAddDir2=x\nAddFile1=f1\nAddFile2=  \nAddFile3=f3\n");
    EXPECT_EQ(s.InfoDirs, std::vector<std::string>{"A"});
    EXPECT_TRUE(s.AddDirs.empty());
    EXPECT_EQ(s.AddFiles, std::vector<std::string>{"f1"});

    // Section and key names match in any case, blanks around the value and one pair of quotes are
    // dropped, and only the first equals sign separates, so "a=b" stays whole.
    s = Read("[reportsettings]\ninfodir1 = Logs \nINFODIR2=\"Quoted Dir\"\nInfoDir3='single'\nInfoDir4=a=b\n");
    EXPECT_EQ(s.InfoDirs, (std::vector<std::string>{"Logs", "Quoted Dir", "single", "a=b"}));
}

TEST_F(Settings, ReportsDirAndRegistryPath) {
    // A key that is present but empty gives an empty text; the default applies only when the key
    // is missing from its section.
    EXPECT_EQ(Read("[ReportSettings]\nReportsDir=\n").ReportsDir, "");
    EXPECT_EQ(Read("[ReportSettings]\nReportsDir=D:\\Reports\n").ReportsDir, "D:\\Reports");
    EXPECT_EQ(Read("[Other]\nReportsDir=X\n").ReportsDir, "Reports");
    EXPECT_EQ(Read("[ReportSettings]\nSystemIntegrationRegistryPath=Software\\KOVA\n").SystemIntegrationRegistryPath,
              "Software\\KOVA");
}

TEST_F(Settings, ValuesAreCutTo255Characters) {
    const std::string longValue(300, 'x');
    const ReportSettings s = Read("[ReportSettings]\nInfoDir1=" + longValue + "\n");
    ASSERT_EQ(s.InfoDirs.size(), 1u);
    EXPECT_EQ(s.InfoDirs[0], std::string(255, 'x'));
}

TEST_F(Settings, AutoCloseReadsLikeAtoi) {
    // Digits are read up to the first other character, and text without any gives 0. Values out of
    // range stop at the limits of int: 4294967297 is 2^32 + 1 and would become 1 if it wrapped.
    // The smallest int is written as a subtraction because 2147483648 does not fit into an int
    // literal.
    const std::pair<const char*, int> cases[] = {
        {"1", 1},
        {"2", 2},
        {"-1", -1},
        {"0", 0},
        {"no", 0},
        {"3abc", 3},
        {"", 0},
        {" +7", 7},
        {"4294967297", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        WriteFile(dir_ / "Report.ini", std::string("[ReportSettings]\nAutoCloseAfterReportCompletion=") + text + "\n");
        CCasewrightDoc doc;
        doc.ReadSettings();
        EXPECT_EQ(doc.AutoCloseAfterReportCompletion, expected);
        // Anything but 0 switches it on, negative numbers included.
        EXPECT_EQ(doc.IsAutoCloseEnabled(), expected != 0);
    }
}

TEST_F(Settings, CompressionThreadsReadLikeAtoiAndMapToAThreadCount) {
    // Depends on the machine, so it is asked for at run time and then used as the expected result
    // for 0, negative numbers and text that is no number.
    const unsigned perProcessor = archive::CompressionThreadsFor(0);
    ASSERT_GE(perProcessor, 1u);
    ASSERT_LE(perProcessor, archive::kMaxRunningCompressionThreads);
    // Read is the number as the settings keep it, Threads what becomes of it. The limit is applied
    // only in the second step, so 64 is still 64 in the settings.
    const struct {
        const char* Line;
        int Read;
        unsigned Threads;
    } cases[] = {
        {"CompressionThreads=1", 1, 1},
        {"CompressionThreads=4", 4, 4},
        {"compressionthreads = 7", 7, 7},
        {"CompressionThreads=22", 22, 22},
        // More than the blocks in flight leave work for: the threads that can run.
        {"CompressionThreads=23", 23, 22},
        {"CompressionThreads=64", 64, 22},
        {"CompressionThreads=65", 65, 22},
        {"CompressionThreads=3abc", 3, 3},
        {"CompressionThreads=0", 0, perProcessor},
        {"CompressionThreads=-2", -2, perProcessor},
        {"CompressionThreads=all", 0, perProcessor},
        {"", 0, perProcessor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        WriteFile(dir_ / "Report.ini", std::string("[ReportSettings]\n") + c.Line + "\n");
        CCasewrightDoc doc;
        doc.ReadSettings();
        EXPECT_EQ(doc.GetSettings().CompressionThreads, c.Read);
        EXPECT_EQ(archive::CompressionThreadsFor(doc.GetSettings().CompressionThreads), c.Threads);
    }
}

TEST_F(Settings, EveryRunReadsTheFileAgain) {
    CCasewrightDoc doc;
    WriteFile(dir_ / "Report.ini", "[ReportSettings]\nInfoDir1=first\n");
    doc.ReadSettings();
    EXPECT_EQ(doc.InfoDirs, std::vector<std::string>{"first"});
    WriteFile(dir_ / "Report.ini", "[ReportSettings]\nAddFile1=second\n");
    doc.ReadSettings();
    // The second file does not mention InfoDir1, so the list must be emptied and not just added
    // to.
    EXPECT_TRUE(doc.InfoDirs.empty());
    EXPECT_EQ(doc.AddFiles, std::vector<std::string>{"second"});
}

TEST(IniFile, GetStringTakesTheSectionForLaterReads) {
    TempDir dir;
    WriteFile(dir / "a.ini", "[One]\nk=1\n[Two]\nk=2\nn=42\n");
    CIniFile ini((dir / "a.ini").string());
    ini.SetSection("One");
    EXPECT_EQ(ini.GetString("k"), "1");
    // Naming a section in a read also selects it for the reads that follow. That is why the same
    // call for "k" gives 1 before this line and 2 after it, and why GetInt finds "n", which exists
    // only in [Two].
    EXPECT_EQ(ini.GetString("k", "", "Two"), "2");
    EXPECT_EQ(ini.GetString("k"), "2");
    EXPECT_EQ(ini.GetInt("n"), 42);
    EXPECT_EQ(ini.GetInt("missing", -5), -5);
    EXPECT_EQ(ini.GetString("missing", "dflt"), "dflt");
}

class Job : public ::testing::Test {
protected:
    TempDir dir_;
    ScopedCwd cwd_{dir_.Path()};
    RecordingFrontEnd frontEnd_;
};

TEST_F(Job, PipelineShowsEveryStageInOrderAndCleansUp) {
    fs::create_directory(dir_ / "Reports");
    // Left-overs of an earlier run are replaced by the stages and removed at the end.
    for (const char* f : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) WriteFile(dir_ / f, "old");
    CCasewrightDoc doc(&frontEnd_);
    ASSERT_TRUE(doc.StartReport(false));
    RunToEnd(doc);
    const auto statuses = frontEnd_.Statuses();
    // The four opening stages and the two closing ones are fixed. What is reported between them is
    // left open, so the end is checked by counting from the back.
    ASSERT_GE(statuses.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(statuses.begin(), statuses.begin() + 4),
              (std::vector<std::string>{"Creating report started...", "Creating IncidentInfo.txt...",
                                        "Creating DirInfo.txt...", "Creating SysInfo.txt..."}));
    EXPECT_EQ(statuses[statuses.size() - 2], "Cleanup...");
    EXPECT_EQ(statuses.back(), "Ready");
    for (const char* f : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) EXPECT_FALSE(fs::exists(dir_ / f)) << f;
    EXPECT_TRUE(frontEnd_.messages.empty());
    EXPECT_EQ(doc.GetLastOutcome(), CCasewrightDoc::ReportOutcome::Complete);
}

TEST_F(Job, StartAndStopFollowTheStates) {
    CCasewrightDoc doc(&frontEnd_);
    EXPECT_FALSE(doc.StopReport());  // idle: nothing to stop
    ASSERT_TRUE(doc.StartReport(false));
    EXPECT_FALSE(doc.StartReport(true));  // running or finished: refused
    while (!doc.IsReportDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Being done is not the same as being idle: until StopReport is called, the finished run still
    // occupies the document.
    EXPECT_FALSE(doc.StartReport(false));  // finished, not yet stopped
    EXPECT_TRUE(doc.StopReport());
    EXPECT_FALSE(doc.IsReportDone());
    EXPECT_FALSE(doc.StopReport());

    // A new run after a stopped one is complete again.
    const std::size_t firstRun = frontEnd_.Statuses().size();
    ASSERT_TRUE(doc.StartReport(false));
    RunToEnd(doc);
    // The front end keeps the statuses of both runs, so an equally complete second run doubles the
    // number.
    EXPECT_EQ(frontEnd_.Statuses().size(), 2 * firstRun);
}

TEST_F(Job, DestroyingARunningDocumentWaitsForTheJob) {
    {
        CCasewrightDoc doc(&frontEnd_);
        ASSERT_TRUE(doc.StartReport(false));
    }
    // The destructor ran at the end of the block. Had it not waited for the job, "Ready" might not
    // be there yet, and the job would go on using a destroyed document.
    EXPECT_EQ(frontEnd_.Statuses().back(), "Ready");
}

TEST_F(Job, WithoutAFrontEndNothingIsSentAndTheJobStillEnds) {
    CCasewrightDoc doc;
    ASSERT_TRUE(doc.StartReport(false));
    RunToEnd(doc);
}

TEST_F(Job, ArchiveNameHasTheFixedFormat) {
    CCasewrightDoc doc;
    doc.ReportsDir = "Reports";
    const std::string name = doc.MakeArchiveName();
    // 15 characters for "IncidentReport_", 4 for day and month, an underscore, 6 for the time and
    // 4 for ".zip" make 30.
    EXPECT_EQ(name.size(), 30u);
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(IncidentReport_(\d\d)(\d\d)_(\d\d)(\d\d)(\d\d)\.zip)"))) << name;
}

TEST_F(Job, ArchiveNameNeverReusesAnExistingReport) {
    // Reports of this second and the next already exist (or their first volume):
    // the name must move on instead of overwriting them.
    fs::create_directory(dir_ / "Reports");
    CCasewrightDoc doc;
    doc.ReportsDir = "Reports";
    const platform::CalendarTime now = platform::Now();
    std::vector<std::string> taken;
    for (int i = 0; i < 2; ++i) {
        std::tm local{};
        ASSERT_TRUE(platform::LocalTime(now + i, local));
        std::string name = platform::FormatTime("IncidentReport_%d%m_%H%M%S.zip", local);
        taken.push_back(name);
        // The first name is taken as a whole archive, the second only by its volume: cutting off
        // "zip" and adding "000" gives "IncidentReport_..._....000". Both forms have to count as
        // taken.
        WriteFile(dir_ / "Reports" / (i == 0 ? name : name.substr(0, name.size() - 3) + "000"), "earlier report");
    }
    const std::string name = doc.MakeArchiveName();
    EXPECT_NE(name, taken[0]);
    EXPECT_NE(name, taken[1]);
    EXPECT_FALSE(fs::exists(dir_ / "Reports" / name));
}

// The archive's name comes from the program's clock.
TEST_F(Job, ArchiveNameFollowsTheClock) {
    fs::create_directory(dir_ / "Reports");
    testsupport::ScopedEnv tz("TZ", "UTC0");
    // The month counts from 1 here, so 2 is February and the name carries 1502, day before month.
    testsupport::ScopedClock clock(testsupport::LocalCalendarTime(2025, 2, 15, 10, 0, 0));
    CCasewrightDoc doc;
    doc.ReportsDir = "Reports";
    const std::string name = doc.MakeArchiveName();
    // The second name allows for a second that passes between setting the clock and making the
    // name.
    EXPECT_TRUE(name == "IncidentReport_1502_100000.zip" || name == "IncidentReport_1502_100001.zip") << name;
}

// Seconds from now until the start of the next second, and then a little.
void WaitForTheStartOfASecond() {
    const platform::CalendarTime now = platform::Now();
    while (platform::Now() == now) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The name is reserved where it is made: "<name>.part" is created, so that a
// second job (here, or in another working directory sharing the reports
// directory) in the same second takes the next one.
TEST_F(Job, ArchiveNameIsReservedSoThatNoTwoJobsShareIt) {
    fs::create_directory(dir_ / "Reports");
    for (int round = 0; round < 2; ++round) {
        // Starting just after a new second leaves almost all of it for both calls. Otherwise the
        // second might change between them and the names would differ even without a reservation.
        WaitForTheStartOfASecond();
        CCasewrightDoc first, second;
        first.ReportsDir = second.ReportsDir = "Reports";
        // The file created here is what the second document runs into. Both documents stay alive
        // until the checks are done.
        const std::string a = first.MakeArchiveName();
        const std::string b = second.MakeArchiveName();
        EXPECT_NE(a, b);
        EXPECT_TRUE(fs::is_regular_file(dir_ / "Reports" / (a + ".part"))) << a;
        EXPECT_TRUE(fs::is_regular_file(dir_ / "Reports" / (b + ".part"))) << b;
    }
}

// At the start, the unfinished files of earlier runs that nobody holds are
// removed: "<name>.zip.part" and the numbered volumes of that name. Finished
// reports, files someone holds and files of other names stay.
TEST_F(Job, UnfinishedFilesOfEarlierRunsAreRemovedAtTheStart) {
    // The ".part" file decides for its number: with it and no finished archive, the volumes go
    // too, as for 000002. For 000004 the finished ".zip" protects the volume, and only the ".part"
    // is removed. For 000007 there is no ".part", so the volume stays.
    const fs::path reports = dir_ / "Reports";
    const char* const removed[] = {
        "IncidentReport_0101_000001.zip.part",                                    // a plain archive cut short
        "IncidentReport_0101_000002.zip.part", "IncidentReport_0101_000002.000",  // a split one
        "IncidentReport_0101_000002.001",
        "IncidentReport_0101_000004.zip.part",  // ended between its last two steps
    };
    const char* const kept[] = {
        "IncidentReport_0101_000003.000",
        "IncidentReport_0101_000003.zip",  // a finished split report
        "IncidentReport_0101_000004.zip",
        "IncidentReport_0101_000004.000",
        "IncidentReport_0101_000005.zip",       // a finished plain report
        "IncidentReport_0101_000006.zip.part",  // held by a running report
        "IncidentReport_0101_000006.000",
        "IncidentReport_0101_000007.000",  // no reservation: not ours to judge
        "notes.zip.part",
        "IncidentReport_1.zip.part",
        "IncidentReport_0101_000008.zip.part.txt",
    };
    for (const char* name : removed) WriteFile(reports / name, "x");
    for (const char* name : kept) WriteFile(reports / name, "x");
    // Has to be held before MakeArchiveName runs and until the checks are over. The lock alone
    // makes 000006 differ from the cases that are removed.
    platform::DirectoryLock holder;  // another instance writing that report
    ASSERT_EQ(holder.TryAcquire((reports / "IncidentReport_0101_000006.zip.part").string()),
              platform::LockResult::Acquired);

    CCasewrightDoc doc;
    doc.ReportsDir = "Reports";
    // Clearing away the old files is part of making the name, so this one call does both, and the
    // new reservation must survive it.
    const std::string name = doc.MakeArchiveName();
    for (const char* f : removed) EXPECT_FALSE(fs::exists(reports / f)) << f;
    for (const char* f : kept) EXPECT_TRUE(fs::exists(reports / f)) << f;
    EXPECT_TRUE(fs::exists(reports / (name + ".part")));
}

// Text files that this run could not write (an earlier run's, which cannot be
// removed) are neither packed nor deleted: a report never carries another
// report's incident.
TEST_F(Job, TextFilesThisRunCouldNotWriteAreNeitherPackedNorDeleted) {
    fs::create_directory(dir_ / "Reports");
#ifdef _WIN32
    // Left by a killed run and made read-only.
    const char* const old = "IncidentInfo.txt";
    WriteFile(dir_ / old, "Error Code: OLD-1\r\n");
    ASSERT_TRUE(SetFileAttributesA((dir_ / old).string().c_str(), FILE_ATTRIBUTE_READONLY));
#else
    // Root may write everywhere: a directory stands under the name instead.
    const char* const old = "IncidentInfo.txt";
    fs::create_directory(dir_ / old);
    // The entry inside keeps the directory from being empty, so a plain remove cannot take it
    // away.
    WriteFile(dir_ / old / "Error Code OLD-1", "x");
#endif
    // Differs from the old code, so a report carrying the earlier incident could be told from one
    // of this run.
    frontEnd_.incident.ErrorCode = "NEW-2";
    CCasewrightDoc doc(&frontEnd_);
    ASSERT_TRUE(doc.StartReport(false));
    RunToEnd(doc);
    fs::path zip;
    for (const auto& e : fs::directory_iterator(dir_ / "Reports"))
        if (e.path().extension() == ".zip") zip = e.path();
    ASSERT_FALSE(zip.empty());
    // The whole list is compared, so the old text file must be missing and the two that could be
    // written must be there.
    const auto names = ArchiveNames(zip);
    EXPECT_EQ(names, (std::vector<std::string>{"DirInfo.txt", "SysInfo.txt"}));
    // The operator is told which one is missing and why, and the report counts as incomplete.
    ASSERT_EQ(frontEnd_.messages.size(), 1u);
    const std::string head = "These text files are missing from the incident report:\n" + (dir_ / old).string() +
                             ": an earlier file stands there and cannot be replaced: ";
    // rfind with position 0 only tests whether the message starts with head. The reason behind it
    // comes from the system and varies, so the next line merely asks that there is one.
    EXPECT_EQ(frontEnd_.messages[0].rfind(head, 0), 0u) << frontEnd_.messages[0];
    EXPECT_GT(frontEnd_.messages[0].size(), head.size());
    EXPECT_EQ(doc.GetLastOutcome(), CCasewrightDoc::ReportOutcome::Incomplete);
    EXPECT_TRUE(fs::exists(dir_ / old));
#ifdef _WIN32
    EXPECT_EQ(ReadFile(dir_ / old), "Error Code: OLD-1\r\n");
    // Windows does not delete read-only files, so the attribute is taken back before the temporary
    // folder is cleared.
    SetFileAttributesA((dir_ / old).string().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    // The clean-up still removes the files this run wrote itself; the one it could not write does
    // not stop it.
    for (const char* f : {"DirInfo.txt", "SysInfo.txt"}) EXPECT_FALSE(fs::exists(dir_ / f)) << f;
}
}  // namespace
