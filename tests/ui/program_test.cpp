// The real casewright program with its Qt window on an X server of the test's
// own (Xvfb), driven as an operator drives it: keys typed with xdotool, the
// window closed as a window manager closes it. Each test sees the program end
// with the status it must end with.
#include <gtest/gtest.h>

// Before Xlib, which defines Status as a macro.
#include "tests/support/test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using testsupport::Files;
using testsupport::WaitFor;
using testsupport::WriteSlowSite;
using testsupport::fs::path;

// The window appears within seconds; a report with the big log takes some
// more; a program that has not ended a minute after its window closed never will.
constexpr auto kWindowTimeout = 20s;
constexpr auto kEndTimeout = 60s;

// A child process, started with argv in dir with the test's environment less
// every display variable, plus env. Killed (by its id) if it is still running
// when the object goes.
class Program {
public:
    Program(const std::vector<std::string>& args, const path& dir, const std::vector<std::string>& env,
            const std::string& program = CASEWRIGHT_EXE)
        : ErrFile(dir / ".stderr.txt") {
        std::vector<std::string> environment;
        // A sanitizer build's leak check, without the leaks of the libraries under Qt.
        std::string leakOptions = "LSAN_OPTIONS=suppressions=" CASEWRIGHT_LSAN_SUPPRESSIONS;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM") continue;
            if (name == "LSAN_OPTIONS") {
                leakOptions += ":" + entry.substr(name.size() + 1);
                continue;
            }
            environment.push_back(entry);
        }
        environment.push_back(leakOptions);
        environment.insert(environment.end(), env.begin(), env.end());
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());

        std::vector<char*> argp, envp;
        for (std::string& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string err = ErrFile.string();
        Pid = fork();
        if (Pid == 0) {
            const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) dup2(fd, 2);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
            }
            if (chdir(dir.c_str()) != 0) _exit(126);
            execve(argp[0], argp.data(), envp.data());
            _exit(127);
        }
    }
    ~Program() {
        if (Pid > 0 && !EndStatus) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Id() const { return Pid; }
    bool Running() {
        Poll();
        return !EndStatus;
    }
    // The raw wait status once the program has ended.
    std::optional<int> WaitForEnd(std::chrono::milliseconds timeout) {
        WaitFor([this] { return !Running(); }, timeout);
        return EndStatus;
    }
    std::string Err() const { return testsupport::ReadFile(ErrFile); }

private:
    void Poll() {
        if (EndStatus || Pid <= 0) return;
        int status = 0;
        if (waitpid(Pid, &status, WNOHANG) == Pid) EndStatus = status;
    }

    path ErrFile;
    pid_t Pid = -1;
    std::optional<int> EndStatus;
};

std::string Describe(const std::optional<int>& status) {
    if (!status) return "still running";
    if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
    if (WIFSIGNALED(*status)) return std::string("killed by signal ") + strsignal(WTERMSIG(*status));
    return "ended";
}

bool ExitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// An X server of the test's own, for the whole test program. The number is
// the one Xvfb finds free, or CASEWRIGHT_TEST_XVFB_DISPLAY's.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const char* fixed = std::getenv("CASEWRIGHT_TEST_XVFB_DISPLAY");
        const std::string fdText = std::to_string(fds[1]);
        Pid = fork();
        if (Pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            if (fixed != nullptr && *fixed != '\0') {
                const std::string display = std::string(":") + fixed;
                execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            } else {
                execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        close(fds[1]);
        if (fixed != nullptr && *fixed != '\0') {
            Name = std::string(":") + fixed;
        } else {
            std::string number;
            char c;
            while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
            if (!number.empty()) Name = ":" + number;
        }
        close(fds[0]);
        if (Name.empty()) return;
        WaitFor(
            [this] {
                Connection = XOpenDisplay(Name.c_str());
                return Connection != nullptr;
            },
            10s);
        // The answers to pings (Ping) go to the root window.
        if (Connection != nullptr) XSelectInput(Connection, DefaultRootWindow(Connection), StructureNotifyMask);
    }
    ~XServer() {
        if (Connection != nullptr) XCloseDisplay(Connection);
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
    }

    const std::string& DisplayName() const { return Name; }
    Display* Connection = nullptr;

    // xdotool on this server; false when it failed.
    bool Xdotool(const std::string& arguments) const {
        std::string output;
        const int status = testsupport::Run("DISPLAY=" + Name + " xdotool " + arguments, &output);
        if (status != 0) ADD_FAILURE() << "xdotool " << arguments << ": " << output;
        return status == 0;
    }

private:
    pid_t Pid = -1;
    std::string Name;
};

XServer* Server = nullptr;

// A viewable top-level window of process pid with the title, or 0.
Window FindWindow(pid_t pid, const std::string& title) {
    Display* d = Server->Connection;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool ours = false;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
            ours = items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
            XFree(data);
        }
        if (!ours) continue;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

Window WaitForWindow(pid_t pid, const std::string& title) {
    Window w = 0;
    WaitFor([&] { return (w = FindWindow(pid, title)) != 0; }, kWindowTimeout);
    return w;
}

// The ping of a window manager (_NET_WM_PING) to w; true once the program
// has answered it. The program handles the events of its display in order,
// so by then it has handled everything sent to it before: the focus, keys.
bool Ping(Window w) {
    Display* d = Server->Connection;
    static long stamp = 0;
    const long mine = ++stamp;
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(ping);
    e.xclient.data.l[1] = mine;
    e.xclient.data.l[2] = static_cast<long>(w);
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
    bool answered = false;
    WaitFor(
        [&] {
            while (!answered && XPending(d) > 0) {
                XEvent r;
                XNextEvent(d, &r);
                answered = r.type == ClientMessage && r.xclient.message_type == protocols &&
                           r.xclient.data.l[0] == static_cast<long>(ping) && r.xclient.data.l[1] == mine;
            }
            return answered;
        },
        kWindowTimeout);
    return answered;
}

// A viewable top-level window of process pid other than except (a menu, a
// box), waited for; 0 when none appears.
Window WaitForOtherWindow(pid_t pid, Window except) {
    Display* d = Server->Connection;
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Window found = 0;
    WaitFor(
        [&] {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes;
                if (children[i] == except || !XGetWindowAttributes(d, children[i], &attributes) ||
                    attributes.map_state != IsViewable)
                    continue;
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                       &after, &data) == Success &&
                    data != nullptr) {
                    if (items == 1 && *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid))
                        found = children[i];
                    XFree(data);
                }
            }
            if (children != nullptr) XFree(children);
            return found != 0;
        },
        kWindowTimeout);
    return found;
}

XWindowAttributes Attributes(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(Server->Connection, w, &a);
    return a;
}

// The keyboard focus to w, as a window manager gives it when the window is
// clicked; true once the program has taken it in.
bool Focus(Window w) {
    XSetInputFocus(Server->Connection, w, RevertToParent, CurrentTime);
    XSync(Server->Connection, False);
    return Ping(w);
}

// What a window manager sends for Alt+F4 or the close button.
void RequestClose(Window w) {
    Display* d = Server->Connection;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Server = new XServer;
        ASSERT_FALSE(Server->DisplayName().empty()) << "Xvfb did not start (package xvfb)";
        ASSERT_NE(Server->Connection, nullptr) << "no connection to " << Server->DisplayName();
        ASSERT_TRUE(testsupport::HaveCommand("xdotool")) << "xdotool is missing (package xdotool)";
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }

    void SetUp() override { testsupport::fs::create_directories(Dir / "Reports"); }

    std::vector<std::string> OnServer() const { return {"DISPLAY=" + Server->DisplayName()}; }

    // Types the description into the form (the focus is there when /e= is
    // given) and presses "Create Report" by Tab and Space; returns once the
    // job has written its first file.
    void StartReport(Window frame) {
        ASSERT_TRUE(Focus(frame)) << "the program did not answer";
        ASSERT_TRUE(Server->Xdotool("type --delay 5 'window closed during the report'"));
        ASSERT_TRUE(Server->Xdotool("key Tab space"));
        ASSERT_TRUE(WaitFor([this] { return testsupport::fs::exists(Dir / "IncidentInfo.txt"); }, 20s))
            << "the report did not start";
    }

    void ExpectOneWholeArchive() {
        const auto zips = Files(Dir / "Reports", ".zip");
        ASSERT_EQ(zips.size(), 1u);
        const testsupport::ArchiveCheck check = testsupport::CheckArchive(zips[0]);
        EXPECT_TRUE(check.Ok) << check.Log;
        for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"})
            EXPECT_FALSE(testsupport::fs::exists(Dir / name)) << name;
    }

    testsupport::TempDir Dir;
};

TEST_F(ProgramTest, ClosingTheWindowDuringAReportEndsTheProgramAfterTheReport) {
    enum class How { WindowManager, ExitCommand };
    for (How how : {How::WindowManager, How::ExitCommand}) {
        SCOPED_TRACE(how == How::WindowManager ? "Alt+F4 (the window manager's close)" : "File, Exit by keyboard");
        testsupport::fs::remove_all(Dir / "Reports");
        testsupport::fs::create_directories(Dir / "Reports");
        WriteSlowSite(Dir.Path());
        Program program({"/e=E-CLOSE"}, Dir.Path(), OnServer());
        const Window frame = WaitForWindow(program.Id(), "Casewright");
        ASSERT_NE(frame, 0u) << program.Err();
        StartReport(frame);

        if (how == How::WindowManager) {
            RequestClose(frame);
        } else {
            ASSERT_TRUE(Server->Xdotool("key alt+f"));
            ASSERT_NE(WaitForOtherWindow(program.Id(), frame), 0u) << "the File menu did not open";
            ASSERT_TRUE(Server->Xdotool("key x"));
        }
        // Out of sight at once, while the report still runs.
        EXPECT_TRUE(WaitFor([&] { return Attributes(frame).map_state != IsViewable; }, 10s));
        EXPECT_TRUE(Files(Dir / "Reports", ".zip").empty()) << "the report ended before the window was closed";

        // The report ends, and so does the program.
        const std::optional<int> status = program.WaitForEnd(kEndTimeout);
        ASSERT_TRUE(ExitedWith(status, 0)) << Describe(status) << "\n" << program.Err();
        ExpectOneWholeArchive();
    }
}

TEST_F(ProgramTest, ReportLeavesTheRestOfTheDesktopUsable) {
    WriteSlowSite(Dir.Path());
    // Another application's window, away from Casewright's.
    Display* d = Server->Connection;
    const Window other = XCreateSimpleWindow(d, DefaultRootWindow(d), 700, 500, 200, 150, 0, 0, 0);
    XSelectInput(d, other, ButtonPressMask);
    XMapWindow(d, other);
    XSync(d, False);

    Program program({"/e=E-GRAB"}, Dir.Path(), OnServer());
    const Window frame = WaitForWindow(program.Id(), "Casewright");
    ASSERT_NE(frame, 0u) << program.Err();
    StartReport(frame);

    // Nobody holds the pointer: the window manager and every other client can take it.
    const int grab = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                  None, CurrentTime);
    EXPECT_EQ(grab, GrabSuccess) << "the pointer is grabbed for the whole display during the report";
    if (grab == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(Files(Dir / "Reports", ".zip").empty()) << "the report ended too early to tell";

    // A click on the other window reaches it.
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
    }
    ASSERT_TRUE(Server->Xdotool("mousemove 800 575 click 1"));
    bool clicked = false;
    WaitFor(
        [&] {
            while (XPending(d) > 0) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == ButtonPress && e.xbutton.window == other) clicked = true;
            }
            return clicked;
        },
        5s);
    EXPECT_TRUE(clicked) << "a click on another application's window did not reach it during the report";
    XDestroyWindow(d, other);
    XSync(d, False);

    ASSERT_TRUE(WaitFor([&] { return !Files(Dir / "Reports", ".zip").empty(); }, kEndTimeout));
    RequestClose(frame);
    const std::optional<int> status = program.WaitForEnd(kEndTimeout);
    EXPECT_TRUE(ExitedWith(status, 0)) << Describe(status) << "\n" << program.Err();
}

// The number of a display with no X server.
std::string UnusedDisplay() {
    for (int n = 187;; ++n) {
        const std::string number = std::to_string(n);
        const bool socket = testsupport::fs::exists("/tmp/.X11-unix/X" + number);
        if (!socket && !testsupport::fs::exists("/tmp/.X" + number + "-lock")) return ":" + number;
    }
}

TEST_F(ProgramTest, WithoutAReachableDisplayTheProgramSaysSoAndEnds) {
    const std::string unused = UnusedDisplay();
    struct Case {
        std::vector<std::string> Env;
        std::string Named;
    };
    const Case cases[] = {
        {{}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{"DISPLAY=" + unused}, "\"" + unused + "\""},  // started before X, or a stale variable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Named);
        Program program({"/e=E-1"}, Dir.Path(), c.Env);
        const std::optional<int> status = program.WaitForEnd(kEndTimeout);
        const std::string err = program.Err();
        EXPECT_TRUE(ExitedWith(status, 2)) << Describe(status) << "\n" << err;
        EXPECT_NE(err.find(c.Named), std::string::npos) << err;
        EXPECT_NE(err.find("casewright --batch"), std::string::npos) << err;
        EXPECT_EQ(err.find("Reinstalling"), std::string::npos) << err;
    }
}

TEST_F(ProgramTest, WordThatIsNoFlagIsShownInABoxAndEndsTheProgram) {
    // As the class library tries to open it as a document and cannot.
    Program program({"d=15.03.2004"}, Dir.Path(), OnServer());
    const Window box = WaitForWindow(program.Id(), "Casewright");
    ASSERT_NE(box, 0u) << Describe(program.WaitForEnd(0ms)) << "\n" << program.Err();
    // The box takes the focus and answers while it waits for the operator.
    ASSERT_TRUE(Focus(box)) << "the program did not answer";
    EXPECT_TRUE(program.Running()) << "the program did not wait for the operator to read the box";
    EXPECT_EQ(Attributes(box).map_state, IsViewable) << "the box went without the operator";
    const std::string err = program.Err();
    EXPECT_NE(err.find("cannot open \"d=15.03.2004\""), std::string::npos) << err;
    // The box is no main window: smaller, and OK (Enter) ends the program.
    ASSERT_TRUE(Server->Xdotool("key Return"));
    const std::optional<int> status = program.WaitForEnd(kEndTimeout);
    EXPECT_TRUE(ExitedWith(status, 2)) << Describe(status) << "\n" << program.Err();

    // With no display the reason goes to standard error alone.
    Program headless({"d=15.03.2004"}, Dir.Path(), {});
    const std::optional<int> headlessStatus = headless.WaitForEnd(kEndTimeout);
    EXPECT_TRUE(ExitedWith(headlessStatus, 2)) << Describe(headlessStatus);
    EXPECT_NE(headless.Err().find("cannot open \"d=15.03.2004\""), std::string::npos) << headless.Err();
}

TEST_F(ProgramTest, FlagsThatMeanNothingAreIgnoredAndTheWindowOpens) {
    for (const char* flag : {"-x", "/x", "/C", "/C=site"}) {
        SCOPED_TRACE(flag);
        Program program({flag, "/e=E-4711"}, Dir.Path(), OnServer());
        const Window frame = WaitForWindow(program.Id(), "Casewright");
        ASSERT_NE(frame, 0u) << Describe(program.WaitForEnd(0ms)) << "\n" << program.Err();
        EXPECT_TRUE(program.Running());
        RequestClose(frame);
        const std::optional<int> status = program.WaitForEnd(kEndTimeout);
        EXPECT_TRUE(ExitedWith(status, 0)) << Describe(status) << "\n" << program.Err();
    }
}

TEST_F(ProgramTest, TheProgramsOwnWordsOpenNoWindow) {
    struct Case {
        const char* Word;
        const char* Out;
    };
    for (const Case& c : {Case{"--help", "Usage:"}, Case{"-h", "Usage:"}, Case{"/?", "Usage:"},
                          Case{"--version", "casewright 0.87.01\n"}}) {
        SCOPED_TRACE(c.Word);
        std::string out;
        const int status = testsupport::Run("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                                std::string(CASEWRIGHT_EXE) + "' '" + c.Word + "'",
                                            &out);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(c.Out), std::string::npos) << out;
    }
}

// A word of two hyphens the program does not know, or one of the report
// without a window, ends it with status 2 before any window, with a display
// or Qt's offscreen one alike: it ends by itself, nobody closes anything.
TEST_F(ProgramTest, UnknownWordsOfTwoHyphensEndTheProgramBeforeAnyWindow) {
    struct Case {
        const char* Word;
        const char* Error;
    };
    const std::vector<std::vector<std::string>> displays = {OnServer(), {"QT_QPA_PLATFORM=offscreen"}};
    for (const Case& c : {Case{"--bacth", "unknown option --bacth"}, Case{"--foo=1", "unknown option --foo=1"},
                          Case{"--split", "--split goes with --batch"}}) {
        for (const auto& env : displays) {
            SCOPED_TRACE(std::string(c.Word) + " " + env[0]);
            Program program({c.Word, "/e=E-1"}, Dir.Path(), env);
            const std::optional<int> status = program.WaitForEnd(kEndTimeout);
            EXPECT_TRUE(ExitedWith(status, 2)) << Describe(status) << "\n" << program.Err();
            EXPECT_EQ(program.Err(),
                      "casewright: " + std::string(c.Error) + "\nTry 'casewright --help' for more information.\n");
        }
    }
}

// The menu entry's command: -C names the site folder. Where it stands, the
// window makes the site's report; where it is missing, a box names it and
// where to read, instead of a report that fails later.
TEST_F(ProgramTest, DashCGivesTheWindowItsSiteOrABoxNamingTheMissingFolder) {
    testsupport::TempDir elsewhere;
    WriteSlowSite(Dir.Path());
    {
        Program program({"-C", Dir.Str(), "/e=E-SITE"}, elsewhere.Path(), OnServer());
        const Window frame = WaitForWindow(program.Id(), "Casewright");
        ASSERT_NE(frame, 0u) << Describe(program.WaitForEnd(0ms)) << "\n" << program.Err();
        StartReport(frame);
        ASSERT_TRUE(WaitFor([&] { return !Files(Dir / "Reports", ".zip").empty(); }, kEndTimeout));
        RequestClose(frame);
        const std::optional<int> status = program.WaitForEnd(kEndTimeout);
        EXPECT_TRUE(ExitedWith(status, 0)) << Describe(status) << "\n" << program.Err();
        ExpectOneWholeArchive();
    }
    const std::string missing = (elsewhere / "site").string();
    Program program({"-C", missing, "/e=E-1"}, elsewhere.Path(), OnServer());
    const Window box = WaitForWindow(program.Id(), "Casewright");
    ASSERT_NE(box, 0u) << Describe(program.WaitForEnd(0ms)) << "\n" << program.Err();
    ASSERT_TRUE(Focus(box)) << "the program did not answer";
    EXPECT_TRUE(program.Running()) << "the program did not wait for the operator to read the box";
    // Qt may add lines of its own after.
    EXPECT_EQ(program.Err().rfind("casewright: cannot enter the directory of -C\ncasewright: " + missing +
                                      ": No such file or directory\n",
                                  0),
              0u)
        << program.Err();
    ASSERT_TRUE(Server->Xdotool("key Return"));
    const std::optional<int> status = program.WaitForEnd(kEndTimeout);
    EXPECT_TRUE(ExitedWith(status, 2)) << Describe(status) << "\n" << program.Err();
}

}  // namespace
