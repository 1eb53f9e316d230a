// The real casewright program in batch mode, on a copy of the sample site.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>

#include "tests/support/test_support.h"

namespace {

using namespace testsupport;

// Splits at line feeds. A line feed at the very end adds no empty line, so back() is the last line
// the program printed, and a carriage return would stay in its line. Empty text gives an empty
// vector, so check the size before using back() or counting from the end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives each test its own copy of the sample site, which is also the program's working directory.
// RunCasewright goes through a shell and captures both output streams; RunWithOutput forks and
// executes the program directly, because it has to hand over a broken or absent standard output.
class BatchSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // Copying does not carry over the last-write times, so a test whose result depends on the
        // age of the logs has to call StampLogs first.
        fs::copy(CASEWRIGHT_SAMPLE_SITE, site_.Path(), fs::copy_options::recursive);
        // The path lies inside the copy and reaches the program through CASEWRIGHT_REGISTRY. Tests
        // therefore share no settings, and a file written there would show up in Tree.
        registry_ = (site_.Path() / "machine-registry.reg").string();
    }

    // unprivileged: as the user nobody, when the tests run as root (from a
    // copy of the program that nobody can reach).
    int RunCasewright(const std::string& args, std::string* out, std::string* err, bool unprivileged = false) {
        // Outside the site, so that a run leaves the site as the program left it.
        const std::string errFile = (scratch_.Path() / "stderr.txt").string();
        const std::string user = unprivileged ? AsNobodyPrefix() : "";
        const std::string program = unprivileged ? CopyForEveryone(CASEWRIGHT_EXE) : CASEWRIGHT_EXE;
        // No display: a word the program cannot open would be shown in a box.
        const std::string cmd = "(cd '" + site_.Str() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                "TZ=Europe/Berlin CASEWRIGHT_REGISTRY='" + registry_ + "' " + user + "'" + program +
                                "' " + args + " 2>'" + errFile + "')";
        std::string output;
        // args enters the shell command as it is, so a value with blanks needs its own single
        // quotes, as in --description 'Head 3 too hot', and '' passes an empty word. The paths
        // stand in single quotes and so must not contain one.
        const int status = testsupport::Run(cmd, &output);
        *out = output;
        *err = ReadFile(errFile);
        // If the cd of a later run failed, the shell would not open this file again, and the old
        // text would be taken for that run's errors.
        fs::remove(errFile);
        return status;
    }

    // Standard output as a caller that stops reading leaves it.
    enum class Output { ClosedPipe, Closed };

    // Runs the program with standard output given as output and standard
    // error into a file; the exit status, or 128 + the signal that ended it.
    int RunWithOutput(Output output, const std::vector<std::string>& args, std::string* err) {
        const std::string errFile = (scratch_.Path() / "stderr.txt").string();
        // -1 marks the case without a pipe, so that the parent later has nothing to close.
        int pipeEnds[2] = {-1, -1};
        if (output == Output::ClosedPipe) {
            if (pipe(pipeEnds) != 0) return -1;
            close(pipeEnds[0]);  // nobody reads: the first write meets a closed pipe
        }
        // The read end has to be closed before the fork: a copy inherited by the child would count
        // as a reader, and writing to the pipe would succeed. The changes to descriptors 1 and 2
        // come after the fork, so the test runner keeps its own output.
        const pid_t child = fork();
        if (child == 0) {
            // SIGPIPE as a shell would hand it on, whatever the test runner set.
            signal(SIGPIPE, SIG_DFL);
            if (output == Output::ClosedPipe) {
                dup2(pipeEnds[1], 1);
                close(pipeEnds[1]);
            } else {
                close(1);
            }
            // open returns the lowest free number. With standard output closed and standard input
            // open that is 1: dup2 then copies it to 2, and closing errFd leaves 1 closed again,
            // as the case demands. If open returned 2 itself, the file would already be in place
            // and must stay open.
            const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errFd >= 0 && errFd != 2) {
                dup2(errFd, 2);
                close(errFd);
            }
            // _exit skips the exit handlers and the buffered output that the child inherited from
            // the test runner, which would otherwise run or appear twice. 126 and 127 differ from
            // the statuses 0, 1 and 2 that the tests expect of the program.
            if (chdir(site_.Str().c_str()) != 0) _exit(126);
            setenv("TZ", "Europe/Berlin", 1);
            setenv("CASEWRIGHT_REGISTRY", registry_.c_str(), 1);
            // The pointers refer to the strings in args, which live until execv replaces the
            // process; execv wants a null pointer at the end. As no shell splits the words, "Head
            // 3 too hot" stays one argument without quotes.
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(CASEWRIGHT_EXE));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(CASEWRIGHT_EXE, argv.data());
            _exit(127);
        }
        if (pipeEnds[1] >= 0) close(pipeEnds[1]);
        int status = 0;
        // -1 cannot be mistaken for an exit status, which lies between 0 and 255. On this path err
        // is left untouched.
        if (child < 0 || waitpid(child, &status, 0) != child) return -1;
        *err = ReadFile(errFile);
        fs::remove(errFile);
        // A program killed by SIGPIPE, signal 13 on Linux, gives 128 + 13 = 141, so the tests can
        // tell it from one that finished with 0 or 1.
        if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
        return WEXITSTATUS(status);
    }

    // Returns the first .zip in directory order, which is unspecified, so a test must keep at most
    // one there to know which it gets. The result is an empty path when there is none; a missing
    // Reports directory makes the iterator throw.
    fs::path Archive() {
        for (const auto& e : fs::directory_iterator(site_.Path() / "Reports"))
            if (e.path().extension() == ".zip") return e.path();
        return {};
    }

    // The log times of the sample site around an incident at 07:45 on 1 January
    // 2026, from sample/log-times ("file date time", local time in Berlin), as
    // the demo sets them.
    void StampLogs() {
        // A failed ASSERT returns from this function alone. The caller needs
        // ASSERT_NO_FATAL_FAILURE around the call, or it would go on with logs stamped in part.
        std::ifstream in(CASEWRIGHT_SAMPLE_LOG_TIMES);
        ASSERT_TRUE(in) << CASEWRIGHT_SAMPLE_LOG_TIMES;
        // LocalCalendarTime needs the zone that the Run functions give the program. In another
        // zone the stamps would shift against the incident time of 07:45, and logs would move into
        // or out of the window.
        ScopedEnv tz("TZ", "Europe/Berlin");
        int stamped = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream fields(line);
            std::string name, date, time;
            fields >> name >> date >> time;
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            ASSERT_EQ(std::sscanf(date.c_str(), "%4d-%2d-%2d", &year, &month, &day), 3) << line;
            ASSERT_EQ(std::sscanf(time.c_str(), "%2d:%2d:%2d", &hour, &minute, &second), 3) << line;
            const fs::path path = site_.Path() / name;
            ASSERT_TRUE(fs::is_regular_file(path)) << "sample/log-times names " << name << ", which the site lacks";
            SetLastWriteTime(path, LocalCalendarTime(year, month, day, hour, minute, second));
            ++stamped;
        }
        // A list holding nothing but comments would pass the loop without a failure, and the tests
        // would then complain about the windows of unstamped logs instead of the real cause.
        ASSERT_GT(stamped, 0) << "no log times in " << CASEWRIGHT_SAMPLE_LOG_TIMES;
    }

    TempDir site_;
    TempDir scratch_;
    std::string registry_;
};

// Every name below root (root itself included) with its kind, size and
// last-write time to the nanosecond.
std::map<std::string, std::string> Tree(const fs::path& root) {
    // The map is sorted by name, so two trees compare equal whatever order the directory is read
    // in. A directory's own write time changes when an entry is made or removed, so even a file
    // that was created and deleted in between is noticed.
    std::map<std::string, std::string> tree;
    auto add = [&](const fs::path& p) {
        struct stat st {};
        // lstat describes a symbolic link itself, not its target.
        lstat(p.c_str(), &st);
        // The nanoseconds are not padded: 5 s and 7 ns read "5.7". That is enough to test for
        // equality but is not a decimal number.
        tree[fs::relative(p, root).string()] = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                                               std::to_string(st.st_mtim.tv_sec) + "." +
                                               std::to_string(st.st_mtim.tv_nsec);
    };
    // The recursive iterator leaves out its starting directory, so root is added by hand.
    add(root);
    for (const auto& e : fs::recursive_directory_iterator(root)) add(e.path());
    return tree;
}

// The "+" lines' names (before the two blanks).
std::vector<std::string> PlusNames(const std::vector<std::string>& lines) {
    // In "+ a b.log  12" the two blanks are found at index 9, and substr(2, 7) gives "a b.log";
    // single blanks within a name survive. Without two blanks the length becomes huge and the rest
    // of the line is taken.
    std::vector<std::string> names;
    for (const auto& l : lines)
        if (l.rfind("+ ", 0) == 0) names.push_back(l.substr(2, l.find("  ", 2) - 2));
    return names;
}

// Looks for the prefix at the start of a line and nowhere else, and returns what follows it in the
// order of the lines.
std::vector<std::string> Prefixed(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

TEST_F(BatchSystem, MakesAValidReportAndCleansUp) {
    std::string out, err;
    ASSERT_EQ(RunCasewright("--batch /d=01.01.2026 /t=07:45:00 /e=E-4711 --description 'Head 3 too hot'", &out, &err),
              0)
        << out << err;
    const auto lines = Lines(out);
    // The checks below take four lines from the front and three from the back; with fewer lines
    // the iterators or the index size() - 3 would run out of range. What stands between them is
    // left open.
    ASSERT_GE(lines.size(), 8u) << out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"Creating report started...", "Creating IncidentInfo.txt...",
                                        "Creating DirInfo.txt...", "Creating SysInfo.txt..."}));
    EXPECT_EQ(lines[lines.size() - 3], "Cleanup...");
    EXPECT_EQ(lines[lines.size() - 2], "Ready");
    EXPECT_EQ(err, "");

    for (const char* f : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"})
        EXPECT_FALSE(fs::exists(site_.Path() / f)) << f << " was not cleaned up";

    const fs::path zip = Archive();
    ASSERT_FALSE(zip.empty()) << "no archive in Reports";
    EXPECT_TRUE(std::regex_match(zip.filename().string(), std::regex(R"(IncidentReport_\d{4}_\d{6}\.zip)")));
    // The printed path must be absolute with symbolic links resolved, hence canonical: the
    // temporary directory may itself be reached through a link.
    EXPECT_EQ(lines.back(), "Archive: " + fs::canonical(zip).string());
    const ArchiveCheck check = CheckArchive(zip);
    EXPECT_TRUE(check.Ok) << check.Log;
}

// A caller that stops reading (| head -1, a logger that ended) or gives no
// standard output at all: the job still finishes, cleans up and exits with
// its own status.
TEST_F(BatchSystem, OutputThatNobodyReadsDoesNotStopTheJob) {
    const std::vector<std::string> args = {"--batch",   "/d=01.01.2026", "/t=07:45:00",
                                           "/e=E-4711", "--description", "Head 3 too hot"};
    // The two cases fail differently: writing to the closed pipe raises SIGPIPE or gives an error,
    // while a closed descriptor 1 is free to be handed to the next file that the program opens.
    for (const Output output : {Output::ClosedPipe, Output::Closed}) {
        SCOPED_TRACE(output == Output::ClosedPipe ? "closed pipe" : "standard output closed");
        std::string err;
        EXPECT_EQ(RunWithOutput(output, args, &err), 0) << err;
        const fs::path zip = Archive();
        ASSERT_FALSE(zip.empty()) << "no archive in Reports";
        const ArchiveCheck check = CheckArchive(zip);
        EXPECT_TRUE(check.Ok) << check.Log;
        // The text files hold the report, not the status lines.
        const std::string info = ArchiveEntry(zip, "IncidentInfo.txt");
        // If a report file had received descriptor 1, the status lines would have landed in it. So
        // the entry must begin with the report's heading and must not contain "Creating", the word
        // that starts several status lines.
        EXPECT_EQ(info.rfind("--------------------\r\nKOVA Incident Report\r\n", 0), 0u) << info;
        EXPECT_EQ(info.find("Creating"), std::string::npos) << info;
        for (const auto& e : fs::directory_iterator(site_.Path())) {
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name != "IncidentInfo.txt" && name != "DirInfo.txt" && name != "SysInfo.txt" &&
                        name != "Casewright.lock")
                << name << " was left behind";
        }
        for (const auto& e : fs::directory_iterator(site_.Path() / "Reports"))
            EXPECT_NE(e.path().extension(), ".part") << e.path();
        // Otherwise Archive() could return this round's file in the next round, and a run that
        // made no archive would pass.
        fs::remove(zip);
    }
    // A failed archive stage keeps its status 1.
    fs::remove_all(site_.Path() / "Reports");
    std::string err;
    // Both the broken pipe and the failed archive stage are in play here: 141 would mean that
    // SIGPIPE ended the job, 0 that the failure was lost.
    EXPECT_EQ(RunWithOutput(Output::ClosedPipe, args, &err), 1) << err;
    EXPECT_NE(err.find("Create of incident report ZIP file failed"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(site_.Path() / "IncidentInfo.txt"));
}

TEST_F(BatchSystem, MissingReportsDirectoryIsReportedAndTheJobStillEnds) {
    fs::remove_all(site_.Path() / "Reports");
    std::string out, err;
    EXPECT_EQ(RunCasewright("--batch /e=E-1 --description x", &out, &err), 1) << out << err;
    EXPECT_NE(err.find("Create of incident report ZIP file failed"), std::string::npos) << err;
    const auto lines = Lines(out);
    ASSERT_FALSE(lines.empty());
    // After a success "Ready" is the last line but one, followed by "Archive: ". Here it must be
    // the last, so no archive is announced, and the text files are still removed.
    EXPECT_EQ(lines.back(), "Ready");
    for (const char* f : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"})
        EXPECT_FALSE(fs::exists(site_.Path() / f)) << f;
}

TEST_F(BatchSystem, BadInputGivesStatusTwoAndAClearText) {
    // Message is searched for anywhere in the error text. The one ending in "\ncasewright: "
    // demands a second line with the program's prefix after the first.
    struct Case {
        const char* Args;
        const char* Message;
    } cases[] = {
        {"--batch --description x", "casewright: no error code: pass it as /e=CODE\n"},
        {"--batch /e=E-1 --description ''",
         "casewright: no problem description: pass --description TEXT or --description-file FILE\n"},
        {"--batch /e=E-1 --description-file does-not-exist.txt",
         "casewright: cannot read the description file\ncasewright: "},
        {"--batch /e=E-1 --description x extra.doc", "unexpected argument extra.doc"},
        {"--batch --bogus", "unknown option --bogus"},
        {"report.cwr", "has no documents to open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        std::string out, err;
        // Status 2 stands for input that was refused, in contrast to 1 for a job that ran and
        // failed or a check that found problems.
        EXPECT_EQ(RunCasewright(c.Args, &out, &err), 2);
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
        // The copied directory may hold a .keep file, so that counts as untouched too. is_empty
        // comes first because the iterator of an empty directory must not be dereferenced.
        EXPECT_TRUE(fs::is_empty(site_.Path() / "Reports") ||
                    (fs::directory_iterator(site_.Path() / "Reports")->path().filename() == ".keep"));
    }
}

TEST_F(BatchSystem, HelpAndVersion) {
    std::string out, err;
    EXPECT_EQ(RunCasewright("--version", &out, &err), 0);
    EXPECT_EQ(out.rfind("casewright 0.87.01\nCopyright (C) ", 0), 0u) << out;
    EXPECT_EQ(RunCasewright("--help", &out, &err), 0);
    EXPECT_NE(out.find("--batch"), std::string::npos);
    EXPECT_NE(out.find("/d=DD.MM.YYYY"), std::string::npos);
}

TEST_F(BatchSystem, CheckOfTheSampleSiteNamesTheReportsEntriesAndChangesNothing) {
    // Stamping changes write times, which Tree records, so it has to come before the first
    // snapshot.
    ASSERT_NO_FATAL_FAILURE(StampLogs());
    const auto before = Tree(site_.Path());
    std::string out, err;
    // The sample site names one AddFile that is missing on purpose.
    EXPECT_EQ(RunCasewright("--check /d=01.01.2026 /t=07:45:00", &out, &err), 1) << out << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(Tree(site_.Path()), before) << "the check changed the site";
    const auto lines = Lines(out);
    EXPECT_EQ(Prefixed(lines, "! "),
              (std::vector<std::string>{"AddFile2: Machine/Config/missing-is-skipped.cfg does not exist"}));
    EXPECT_EQ(Prefixed(lines, "- "),
              (std::vector<std::string>{"Machine/Logs/a-shift.log  before the window",
                                        "Machine/Logs/b-warmup.log  before the window",
                                        "Machine/Logs/e-restart.log  after the window but replaced by a later "
                                        "trailing file",
                                        "Machine/Config/missing-is-skipped.cfg  does not exist"}));
    const auto plus = PlusNames(lines);
    ASSERT_FALSE(lines.empty());
    // The closing line must agree with the list above it: with five "+" lines it has to begin with
    // "5 files would be packed".
    EXPECT_EQ(lines.back().rfind(std::to_string(plus.size()) + " files would be packed", 0), 0u) << lines.back();

    // The same words after --batch, and a report's words are ignored.
    std::string again;
    EXPECT_EQ(RunCasewright("--batch --check /e=E-1 --description x --split /d=01.01.2026 /t=07:45:00", &again, &err),
              1);
    auto withoutLast = [](std::vector<std::string> v) {
        if (!v.empty()) v.pop_back();  // the free space may have changed meanwhile
        return v;
    };
    EXPECT_EQ(withoutLast(Lines(again)), withoutLast(lines));
    EXPECT_EQ(Tree(site_.Path()), before);

    // A real report at the same incident time holds exactly the "+" entries.
    ASSERT_EQ(RunCasewright("--batch /d=01.01.2026 /t=07:45:00 /e=E-4711 --description x", &out, &err), 0) << err;
    const auto report = Lines(out);
    const auto archives = Prefixed(report, "Archive: ");
    ASSERT_EQ(archives.size(), 1u) << out;
    EXPECT_EQ(report[report.size() - 2], "Ready");
    EXPECT_EQ(fs::path(archives[0]), Archive());
    EXPECT_TRUE(fs::path(archives[0]).is_absolute());
    // The first three entries are taken off because the check prints no "+" line for them; the
    // size is asserted first, as erasing past the end is undefined. Comparing the vectors demands
    // the same names in the same order, so the check must predict the packing order too.
    auto names = ArchiveNames(archives[0]);
    ASSERT_GE(names.size(), 3u);
    names.erase(names.begin(), names.begin() + 3);
    EXPECT_EQ(names, plus);
}

TEST_F(BatchSystem, SplitReportNamesEveryVolumeInOrder) {
    WriteFile(site_.Path() / "Report.ini", "[ReportSettings]\r\nAddFile1=noise.bin\r\nReportsDir=Reports\r\n");
    // The generator wraps at 32 bits, and the shift by 23 with the cast keeps bits 23 to 30 as one
    // byte. Such bytes hardly compress, so the archive stays near 3.5 million bytes and needs
    // several volumes; zeros would shrink into one. The fixed seed gives the same file on each
    // run.
    std::string noise(3500000, '\0');
    unsigned v = 12345;
    for (char& c : noise) c = static_cast<char>((v = v * 1103515245u + 12345u) >> 23);
    WriteFile(site_.Path() / "noise.bin", noise);
    std::string out, err;
    ASSERT_EQ(RunCasewright("--batch --split /e=E-1 --description x", &out, &err), 0) << err;
    const auto archives = Prefixed(Lines(out), "Archive: ");
    const fs::path zip = Archive();
    ASSERT_FALSE(zip.empty());
    // The volumes share the name without its extension: for X.zip they are X.000, X.001 and, as
    // the last one, X.zip itself.
    const std::string base = (zip.parent_path() / zip.stem()).string();
    EXPECT_EQ(archives, (std::vector<std::string>{base + ".000", base + ".001", zip.string()}));
    for (const auto& a : archives) EXPECT_TRUE(fs::exists(a)) << a;
}

TEST_F(BatchSystem, CheckFindsWhatThisUserCannotReadOrWrite) {
    // Permission bits do not hold root back, so under root the program has to run as another user
    // for the refusals below to occur.
    ASSERT_TRUE(geteuid() != 0 || HaveCommand("setpriv")) << "needs setpriv to drop root (package util-linux)";
    // The modes are 0777 for the site, 0755 for Reports and 0700 for Machine/Config. Another user
    // can thus enter the site and list Reports but not create a file there, and cannot look into
    // Machine/Config at all.
    fs::permissions(site_.Path(), fs::perms::all);
    fs::permissions(site_.Path() / "Reports", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(site_.Path() / "Machine/Config", fs::perms::owner_all);
    // Taken after the mode changes, since Tree records the mode of each entry.
    const auto before = Tree(site_.Path());
    std::string out, err;
    EXPECT_EQ(RunCasewright("--check", &out, &err, true), 1) << out << err;
    EXPECT_EQ(Tree(site_.Path()), before);
    // AddFile1 gives no complaint in the check of the readable sample site. Here it is reported as
    // not existing because its directory is closed to this user.
    EXPECT_EQ(Prefixed(Lines(out), "! "),
              (std::vector<std::string>{"InfoDir2: Machine/Config cannot be read",
                                        "AddFile1: Machine/Config/machine.cfg does not exist",
                                        "AddFile2: Machine/Config/missing-is-skipped.cfg does not exist",
                                        "ReportsDir: Reports is not writable: the archive cannot be created"}));
}

TEST_F(BatchSystem, CheckUsageErrors) {
    std::string out, err;
    EXPECT_EQ(RunCasewright("--check extra.doc", &out, &err), 2);
    EXPECT_NE(err.find("unexpected argument extra.doc"), std::string::npos) << err;
    // Bad usage must be refused before the check prints its first line. RunCasewright overwrites
    // out and err, so the second call is judged by its own text.
    EXPECT_EQ(out, "");
    EXPECT_EQ(RunCasewright("--check --bogus", &out, &err), 2);
    EXPECT_NE(err.find("unknown option --bogus"), std::string::npos) << err;
}

}  // namespace
