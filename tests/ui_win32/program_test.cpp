// The real casewright.exe, started as a shortcut or a control program starts
// it, its window driven through messages from this process: each test sees
// the program end with the status it must end with.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "ui/win32/resource.h"

namespace {

using namespace std::chrono_literals;
using testsupport::Files;
using testsupport::WaitFor;
using testsupport::WriteSlowSite;
using testsupport::fs::path;

constexpr auto kWindowTimeout = 30s;
constexpr DWORD kEndTimeoutMs = 60000;

// The program as this build made it, in the form Windows names it (under
// wine the host's root is drive Z:).
std::string ProgramPath() {
    std::string name = CASEWRIGHT_EXE;
    if (!name.empty() && name[0] == '/') name = "Z:" + name;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// casewright.exe with the arguments, in dir; standard output and error go to
// a file there. Ended (by its handle) if it still runs when the object goes.
class Program {
public:
    Program(const std::string& arguments, const path& dir) : OutFile(dir / ".output.txt") {
        SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
        HANDLE out = CreateFileA(OutFile.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA si{};
        si.cb = sizeof(si);
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = nullptr;
        si.hStdOutput = out;
        si.hStdError = out;
        const std::string exe = ProgramPath();
        std::string commandLine = "\"" + exe + "\" " + arguments;
        // Right after another wine program has ended, wine now and then
        // refuses a start once; what the tests look at begins after it.
        for (int attempt = 0; attempt < 3 && !Started; ++attempt) {
            if (attempt > 0) Sleep(500);
            Started = CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     dir.string().c_str(), &si, &Info) != FALSE;
            if (!Started) StartError = GetLastError();
        }
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    }
    ~Program() {
        if (!Started) return;
        if (WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(Info.hProcess, 99);
            WaitForSingleObject(Info.hProcess, 10000);
        }
        CloseHandle(Info.hThread);
        CloseHandle(Info.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool IsStarted() const { return Started; }
    DWORD StartErrorCode() const { return StartError; }
    DWORD Id() const { return Info.dwProcessId; }
    bool Running() const { return Started && WaitForSingleObject(Info.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or STILL_ACTIVE when it has not ended in time.
    DWORD WaitForEnd(DWORD timeoutMs) const {
        if (!Started) return STILL_ACTIVE;
        WaitForSingleObject(Info.hProcess, timeoutMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(Info.hProcess, &code);
        return code;
    }
    std::string Output() const { return testsupport::ReadFile(OutFile); }
    // Waits until the program waits for the operator's input with none pending.
    bool WaitForInputIdle(DWORD timeoutMs) const {
        return Started && ::WaitForInputIdle(Info.hProcess, timeoutMs) == 0;
    }

private:
    path OutFile;
    PROCESS_INFORMATION Info{};
    bool Started = false;
    DWORD StartError = 0;  // GetLastError of the last refused start
};

struct Search {
    DWORD Process;
    std::string ClassName;
    HWND Found;
};

BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
    auto* s = reinterpret_cast<Search*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != s->Process || !IsWindowVisible(hwnd)) return TRUE;
    char className[64] = {};
    GetClassNameA(hwnd, className, sizeof(className));
    if (s->ClassName != className) return TRUE;
    s->Found = hwnd;
    return FALSE;
}

// A visible top-level window of the process, of the window class.
HWND WaitForWindow(const Program& program, const std::string& className) {
    Search s{program.Id(), className, nullptr};
    WaitFor(
        [&] {
            if (!program.Running()) return true;
            EnumWindows(&Visit, reinterpret_cast<LPARAM>(&s));
            return s.Found != nullptr;
        },
        kWindowTimeout);
    return s.Found;
}

std::string Text(HWND hwnd) {
    char text[1024] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

BOOL CALLBACK CollectStatic(HWND hwnd, LPARAM param) {
    char className[64] = {};
    GetClassNameA(hwnd, className, sizeof(className));
    if (std::string(className) == "Static") {
        auto* box = reinterpret_cast<std::pair<std::vector<std::string>, bool>*>(param);
        if ((GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
            box->second = true;
        else if (!Text(hwnd).empty())
            box->first.push_back(Text(hwnd));
    }
    return TRUE;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::fs::create_directories(Dir / "Reports"); }

    testsupport::TempDir Dir;
};

TEST_F(ProgramTest, ClosingTheWindowDuringAReportEndsTheProgramAfterTheReport) {
    struct Way {
        const char* Name;
        UINT Message;
        WPARAM Command;
    };
    for (const Way& way : {Way{"Alt+F4, the system menu", WM_CLOSE, 0}, Way{"File, Exit", WM_COMMAND, ID_APP_EXIT}}) {
        SCOPED_TRACE(way.Name);
        testsupport::fs::remove_all(Dir / "Reports");
        testsupport::fs::create_directories(Dir / "Reports");
        WriteSlowSite(Dir.Path());
        Program program("/e=E-CLOSE", Dir.Path());
        ASSERT_TRUE(program.IsStarted()) << ProgramPath() << ": error " << program.StartErrorCode();
        const HWND frame = WaitForWindow(program, "Casewright.MainFrame");
        ASSERT_NE(frame, nullptr) << program.Output();
        const HWND form = FindWindowExA(frame, nullptr, "#32770", nullptr);
        ASSERT_NE(form, nullptr);

        SendMessageA(GetDlgItem(form, IDC_DESCRIPTION), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>("window closed during the report"));
        PostMessageA(form, WM_COMMAND, MAKEWPARAM(IDC_CREATE_REPORT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(form, IDC_CREATE_REPORT)));
        ASSERT_TRUE(WaitFor([this] { return testsupport::fs::exists(Dir / "IncidentInfo.txt"); }, 30s))
            << "the report did not start";

        PostMessageA(frame, way.Message, way.Command, 0);
        // Out of sight at once, while the report still runs.
        EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(frame); }, 10s));
        EXPECT_TRUE(Files(Dir / "Reports", ".zip").empty()) << "the report ended before the window was closed";

        // The report ends, and so does the program.
        EXPECT_EQ(program.WaitForEnd(kEndTimeoutMs), 0u) << program.Output();
        const auto zips = Files(Dir / "Reports", ".zip");
        ASSERT_EQ(zips.size(), 1u);
        const testsupport::ArchiveCheck check = testsupport::CheckArchive(zips[0]);
        EXPECT_TRUE(check.Ok) << check.Log;
        for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"})
            EXPECT_FALSE(testsupport::fs::exists(Dir / name)) << name;
    }
}

TEST_F(ProgramTest, WordThatIsNoFlagIsShownInABoxAndEndsTheProgram) {
    // As the class library tries to open it as a document and cannot.
    Program program("d=15.03.2004", Dir.Path());
    ASSERT_TRUE(program.IsStarted());
    const HWND box = WaitForWindow(program, "#32770");
    ASSERT_NE(box, nullptr) << "no message box; the program ended with " << program.WaitForEnd(0) << ": "
                            << program.Output();
    EXPECT_EQ(Text(box), "Casewright");
    std::pair<std::vector<std::string>, bool> seen;
    EnumChildWindows(box, &CollectStatic, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.first.size(), 1u);
    EXPECT_EQ(seen.first[0].rfind("Cannot open \"d=15.03.2004\"", 0), 0u) << seen.first[0];
    EXPECT_TRUE(seen.second) << "no icon";
    // The box's thread takes messages and waits for input with nothing to do:
    // the box and the program are still there, waiting for the operator.
    EXPECT_TRUE(program.WaitForInputIdle(kEndTimeoutMs));
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutA(box, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kEndTimeoutMs, &answer), 0);
    EXPECT_TRUE(IsWindowVisible(box));
    EXPECT_TRUE(program.Running()) << "the program did not wait for the operator to read the box";

    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(program.WaitForEnd(kEndTimeoutMs), 2u);
    EXPECT_NE(program.Output().find("cannot open \"d=15.03.2004\""), std::string::npos) << program.Output();
}

// The menu entry's or shortcut's -C names a folder that is not there: a box
// names it and where to read, instead of a report that fails later.
TEST_F(ProgramTest, AMissingFolderOfDashCIsNamedInABox) {
    const std::string missing = (Dir / "site").string();
    Program program("-C \"" + missing + "\" /e=E-4711", Dir.Path());
    ASSERT_TRUE(program.IsStarted());
    const HWND box = WaitForWindow(program, "#32770");
    ASSERT_NE(box, nullptr) << "no message box; the program ended with " << program.WaitForEnd(0) << ": "
                            << program.Output();
    EXPECT_EQ(Text(box), "Casewright");
    std::pair<std::vector<std::string>, bool> seen;
    EnumChildWindows(box, &CollectStatic, reinterpret_cast<LPARAM>(&seen));
    ASSERT_EQ(seen.first.size(), 1u);
    EXPECT_EQ(seen.first[0].rfind("The site folder \"" + missing + "\" cannot be entered: ", 0), 0u) << seen.first[0];
    EXPECT_NE(seen.first[0].find("README.txt beside casewright.exe, \"Where it runs\"."), std::string::npos)
        << seen.first[0];
    EXPECT_TRUE(program.Running()) << "the program did not wait for the operator to read the box";
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(program.WaitForEnd(kEndTimeoutMs), 2u);
    EXPECT_NE(program.Output().find("casewright: cannot enter the directory of -C"), std::string::npos)
        << program.Output();
    EXPECT_NE(program.Output().find("casewright: " + missing + ": "), std::string::npos) << program.Output();
}

TEST_F(ProgramTest, FlagsThatMeanNothingAreIgnoredAndTheWindowOpens) {
    for (const char* flag : {"-x", "/x", "/C", "/C=site"}) {
        SCOPED_TRACE(flag);
        Program program(std::string(flag) + " /e=E-4711", Dir.Path());
        ASSERT_TRUE(program.IsStarted());
        const HWND frame = WaitForWindow(program, "Casewright.MainFrame");
        ASSERT_NE(frame, nullptr) << "ended with " << program.WaitForEnd(0) << ": " << program.Output();
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.WaitForEnd(kEndTimeoutMs), 0u) << program.Output();
    }
}

// A word of two hyphens the program does not know, or one of the report
// without a window, ends it with status 2 before any window: it ends by
// itself, nobody closes anything.
TEST_F(ProgramTest, UnknownWordsOfTwoHyphensEndTheProgramBeforeAnyWindow) {
    for (const char* flag : {"--bacth", "--foo", "--split"}) {
        SCOPED_TRACE(flag);
        Program program(std::string(flag) + " /e=E-4711", Dir.Path());
        ASSERT_TRUE(program.IsStarted());
        EXPECT_EQ(program.WaitForEnd(kEndTimeoutMs), 2u) << program.Output();
        EXPECT_NE(program.Output().find("Try 'casewright --help' for more information."), std::string::npos)
            << program.Output();
    }
}

}  // namespace
