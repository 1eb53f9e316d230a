// The native window, driven through its messages and real input: layout from
// the resources, start values and focus, the input checks, full report runs,
// clicks and closing during a job, the calendar, long descriptions, the status
// bar's prompts and lock-key panes.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "tests/support/test_support.h"
#include "tests/ui_win32/window_harness.h"
#include "ui/win32/resource.h"
#include "ui/win32/win32_util.h"

namespace {

using namespace std::chrono_literals;
using testsupport::fs::path;

// Reads a control's text at any length, unlike a fixed buffer, which the tests with a million
// characters need. The extra byte takes the terminating zero, and the string is then cut to the
// number of characters copied. An empty field gives a one-byte buffer, a count of 0 and so an
// empty string.
std::string ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(
        static_cast<std::size_t>(std::max(0, GetWindowTextA(item, text.data(), static_cast<int>(text.size())))));
    return text;
}

// A ZIP archive as far as its first local header and its end record go.
bool LooksLikeZip(const path& zip) {
    const std::string bytes = testsupport::ReadFile(zip);
    // 22 bytes is the size of an end record without a comment. An archive with no entries starts
    // with that end record instead of a local header, so it does not pass.
    return bytes.size() >= 22 && bytes.compare(0, 4, "PK\x03\x04") == 0 &&
           bytes.rfind(std::string("PK\x05\x06", 4)) != std::string::npos;
}

// Gives each test a temporary directory of its own with a Report.ini and a Reports folder, and
// makes it the current directory. A test may change Start or the settings first, then calls Open
// and works through the live window. Jobs run on a worker thread, so a test has to keep handling
// messages while it waits for one.
class WindowTest : public ::testing::Test {
protected:
    // The form's template contains date pickers and a progress bar, whose window classes must be
    // registered before the first Open.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_DATE_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }

    // With the temporary directory as the current one, the relative ReportsDir=Reports and the
    // text files of a report stay inside it.
    void SetUp() override {
        testsupport::fs::create_directories(Dir / "Reports");
        WriteSettings("");
        Cwd = std::make_unique<testsupport::ScopedCwd>(Dir.Path());
    }
    // The order matters: destroying the session waits for a running job, and that job still writes
    // into the temporary directory. Only then is the old current directory put back and Dir free
    // to go.
    void TearDown() override {
        Session.reset();
        Cwd.reset();
    }

    // Replaces the whole file, so extra adds to the fixed lines and not to those of an earlier
    // call. It continues the [ReportSettings] section and has to bring its own line ends.
    void WriteSettings(const std::string& extra) {
        testsupport::WriteFile(Dir / "Report.ini", "[ReportSettings]\r\nReportsDir=Reports\r\n" + extra);
    }

    // Start is read here, so later changes to it do not reach the window. A second call would
    // build the new session before the old one is destroyed; tests that open in a loop therefore
    // reset Session at the end of each round. The start messages are handled before it returns.
    CDesktopSession& Open() {
        Session = std::make_unique<CDesktopSession>(Start);
        EXPECT_TRUE(Session->Create(SW_SHOW));
        harness::Pump(*Session);
        return *Session;
    }

    HWND Form() { return Session->View().GetSafeHwnd(); }
    // The handle is asked for anew on each call and becomes null once the frame is destroyed,
    // which is what the closing tests wait for.
    HWND Frame() { return Session->Frame().GetSafeHwnd(); }
    HWND Item(int id) { return GetDlgItem(Form(), id); }

    // Sets the texts directly, without keys or clicks, so the focus stays where it was.
    void Fill(const std::string& code, const std::string& description) {
        SetDlgItemTextA(Form(), IDC_ERROR_CODE, code.c_str());
        SetDlgItemTextA(Form(), IDC_DESCRIPTION, description.c_str());
    }
    // The click is sent, not posted: the handler has run when this returns. If it opens a message
    // box, the call does not return until the box is closed, so a BoxCloser must already be
    // watching. A job that was started goes on after the return.
    void PressCreateReport() { SendMessageA(Item(IDC_CREATE_REPORT), BM_CLICK, 0, 0); }

    // The worker sends its status texts to the frame, and a send from another thread waits until
    // this thread handles messages. Sleeping here instead of pumping would hold up the job. False
    // means that the harness's time limit has passed.
    bool WaitForJobEnd() {
        return harness::PumpUntil(*Session, [this] { return !Session->View().IsReportRunning(); });
    }

    // The job writes these files into the current directory and removes them in its cleanup, after
    // a failed archive as well as after a good one.
    void ExpectTextFilesGone() {
        for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"})
            EXPECT_FALSE(testsupport::fs::exists(Dir / name)) << name;
    }

    // A fixed zone, clock and incident: the form and the reports show the
    // same dates on every day the tests run.
    testsupport::ScopedEnv Zone{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
    // Must follow Zone, because the local time given here is turned into a calendar time under
    // that zone.
    testsupport::ScopedClock Clock{testsupport::LocalCalendarTime(2025, 2, 15, 10, 30, 0)};
    testsupport::TempDir Dir;
    std::unique_ptr<testsupport::ScopedCwd> Cwd;
    // The day and the time of day are separate values, one for each picker. The date picker shows
    // the day of the first and the time picker the clock time of the second.
    ui::FormStartValues Start{testsupport::LocalCalendarTime(2025, 2, 15),
                              testsupport::LocalCalendarTime(2025, 2, 15, 10), std::string()};
    std::unique_ptr<CDesktopSession> Session;
};

TEST_F(WindowTest, FrameIsFixedSizeWithMenuAndFourPanes) {
    Open();
    char caption[64] = {};
    GetWindowTextA(Frame(), caption, sizeof(caption));
    EXPECT_STREQ(caption, "Casewright");

    const LONG_PTR style = GetWindowLongPtrA(Frame(), GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    // Without the sizing border and the maximize box the operator cannot change the frame's size.
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);

    HMENU menu = GetMenu(Frame());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    char text[64] = {};
    GetMenuStringA(menu, 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "&File");
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(ID_APP_ABOUT));
    GetMenuStringA(file, 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "&About Casewright...");
    // The separator counts as an item, so "Exit" is at position 2 and the menu has three items.
    EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(GetMenuItemID(file, 2), static_cast<UINT>(ID_APP_EXIT));
    GetMenuStringA(file, 2, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "E&xit");

    HWND bar = GetDlgItem(Frame(), IDW_STATUS_BAR);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, Session->Frame().GetStatusBar());
    // Asked with no room for the edges, the status bar just returns its number of panes: the
    // message pane 0 and the lock-key panes 1 to 3.
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 4);
    EXPECT_EQ(Session->Frame().GetPaneText(0), "Ready");

    // The frame has shrunk so that the form and the status bar fill its client area.
    RECT client, barRect;
    GetClientRect(Frame(), &client);
    GetWindowRect(bar, &barRect);
    const SIZE form = Session->View().GetFormSize();
    EXPECT_EQ(client.right, form.cx);
    // The bar's rectangle is in screen coordinates, so its height is taken as a difference, while
    // the frame's client rectangle starts at 0.
    EXPECT_EQ(client.bottom, form.cy + (barRect.bottom - barRect.top));
}

// Where each control sits, its class, text and styles: resource_table_test.cpp,
// against the table the Qt form is built from.
TEST_F(WindowTest, FormControlsKeepTheirResourceStylesInTheWindow) {
    Open();
    // The session's form shows what the template says: the check box and the bar hidden.
    for (int id : {IDC_ERROR_CODE, IDC_DESCRIPTION, IDC_CREATE_REPORT, IDC_DATE, IDC_TIME})
        EXPECT_TRUE(IsWindowVisible(Item(id))) << id;
    for (int id : {IDC_SPLIT_ARCHIVE, IDC_ACTIVITY_BAR}) EXPECT_FALSE(IsWindowVisible(Item(id))) << id;
    // With ES_WANTRETURN the Enter key starts a new line in the description instead of pressing
    // the dialog's default button.
    EXPECT_TRUE(GetWindowLongPtrA(Item(IDC_DESCRIPTION), GWL_STYLE) & ES_WANTRETURN);
    // DTS_UPDOWN gives the time picker up and down arrows in place of a drop-down calendar.
    EXPECT_TRUE(GetWindowLongPtrA(Item(IDC_TIME), GWL_STYLE) & DTS_UPDOWN);
    EXPECT_EQ(IsDlgButtonChecked(Form(), IDC_SPLIT_ARCHIVE), BST_UNCHECKED);
    // Tab order: error code, description, button, date, time.
    HWND next = GetNextDlgTabItem(Form(), Item(IDC_ERROR_CODE), FALSE);
    // GetNextDlgTabItem passes over hidden controls, so the check box and the activity bar do not
    // appear in this walk although the template has them.
    EXPECT_EQ(next, Item(IDC_DESCRIPTION));
    next = GetNextDlgTabItem(Form(), next, FALSE);
    EXPECT_EQ(next, Item(IDC_CREATE_REPORT));
    next = GetNextDlgTabItem(Form(), next, FALSE);
    EXPECT_EQ(next, Item(IDC_DATE));
    next = GetNextDlgTabItem(Form(), next, FALSE);
    EXPECT_EQ(next, Item(IDC_TIME));
}

TEST_F(WindowTest, StartValuesFillTheFormAndPlaceTheFocus) {
    struct Case {
        const char* ErrorCode;
        int FocusId;
    };
    // With an error code already given, the focus starts in the description, the next field to
    // fill; without one it starts in the error code.
    for (const Case& c : {Case{"E-4711", IDC_DESCRIPTION}, Case{"", IDC_ERROR_CODE}}) {
        SCOPED_TRACE(c.ErrorCode);
        // Start has to be complete before Open. The two values use different days, so the checks
        // show that the date picker takes 15 March 2004 from the one and the time picker 14:05:09
        // from the other.
        Start.Date = testsupport::LocalCalendarTime(2004, 3, 15, 0, 0, 0);
        Start.Time = testsupport::LocalCalendarTime(2000, 1, 1, 14, 5, 9);
        Start.ErrorCode = c.ErrorCode;
        Open();
        SYSTEMTIME st{};
        // GDT_VALID says that the picker holds a date and that st was filled in. Months in
        // SYSTEMTIME count from 1, so March is 3.
        ASSERT_EQ(SendMessageA(Item(IDC_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
        EXPECT_EQ(st.wDay, 15);
        EXPECT_EQ(st.wMonth, 3);
        EXPECT_EQ(st.wYear, 2004);
        ASSERT_EQ(SendMessageA(Item(IDC_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)), GDT_VALID);
        EXPECT_EQ(st.wHour, 14);
        EXPECT_EQ(st.wMinute, 5);
        EXPECT_EQ(st.wSecond, 9);
        EXPECT_EQ(ItemText(Form(), IDC_ERROR_CODE), c.ErrorCode);
        EXPECT_EQ(ItemText(Form(), IDC_DESCRIPTION), "");
        EXPECT_EQ(GetFocus(), Item(c.FocusId));
        // Closes this window before the next round opens its own, so GetFocus cannot be answered
        // from the earlier one.
        Session.reset();
    }
}

TEST_F(WindowTest, MissingInputIsRefusedWithAMessageAndTheFieldFocused) {
    struct Case {
        const char* ErrorCode;
        const char* Description;
        const char* Message;
        int FocusId;
    };
    const Case cases[] = {
        {"", "", "Please enter an Error Code!", IDC_ERROR_CODE},
        {"", "the belt stopped", "Please enter an Error Code!", IDC_ERROR_CODE},
        {"E1", "", "Please enter a Problem Description!", IDC_DESCRIPTION},
        {"   ", "", "Please enter a Problem Description!", IDC_DESCRIPTION},  // blanks are an error code
    };
    Open();
    // All cases use the same window, so each one also shows that the refusal before it left the
    // form usable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Message);
        Fill(c.ErrorCode, c.Description);
        // Puts the focus away from both fields first; otherwise the focus check below could pass
        // without the form having moved it.
        SetFocus(Item(IDC_CREATE_REPORT));
        std::vector<harness::SeenBox> seen;
        {
            // Has to exist before the press, which blocks this thread inside the message box. The
            // closer's own thread records the box and then posts OK, so the record is complete
            // when the press returns.
            harness::BoxCloser closer;
            PressCreateReport();  // returns once the message box is closed
            seen = closer.Seen();
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Caption, "Casewright");
        ASSERT_EQ(seen[0].Texts.size(), 1u);
        EXPECT_EQ(seen[0].Texts[0], c.Message);
        EXPECT_FALSE(seen[0].HasIcon);
        EXPECT_EQ(GetFocus(), Item(c.FocusId));
        EXPECT_FALSE(Session->Document().IsJobRunning());
        // A refused press must leave no trace of a run: no job, no mouse capture and no activity
        // bar.
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_FALSE(IsWindowVisible(Item(IDC_ACTIVITY_BAR)));
    }
    EXPECT_TRUE(testsupport::Files(Dir / "Reports", ".zip").empty());
}

TEST_F(WindowTest, ReportRunsWithStatusTextsAndIgnoresASecondPress) {
    Open();
    // Installed before the press, so the first status text is caught too. It is destroyed before
    // the session and gives the bar its own window procedure back.
    harness::StatusRecorder status(Session->Frame().GetStatusBar());
    Fill("E-4711", "Conveyor stopped.\r\nSecond line.");
    PressCreateReport();

    // Running: captured, wait cursor, the bar shown.
    EXPECT_TRUE(Session->View().IsReportRunning());
    EXPECT_EQ(GetCapture(), Form());
    EXPECT_TRUE(IsWindowVisible(Item(IDC_ACTIVITY_BAR)));
    const DWORD barStyle = static_cast<DWORD>(GetWindowLongPtrA(Item(IDC_ACTIVITY_BAR), GWL_STYLE));
    // Checks the masked bits in one comparison: those of 0xA000 must be set and those of 0x0300
    // must be clear.
    EXPECT_EQ(barStyle & 0xA300u, 0xA000u);  // band and stretch on, no text

    // A second press from the keyboard while the job runs changes nothing.
    SetDlgItemTextA(Form(), IDC_ERROR_CODE, "CHANGED");
    // BM_CLICK goes straight to the button and is not held back by the mouse capture, so it is the
    // handler that has to refuse it.
    PressCreateReport();
    // The data was read from the form at the first press. Had the second press started over, it
    // would have picked up "CHANGED".
    EXPECT_EQ(Session->View().GetIncidentData().ErrorCode, "E-4711");

    ASSERT_TRUE(WaitForJobEnd());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(IsWindowVisible(Item(IDC_ACTIVITY_BAR)));
    EXPECT_TRUE(IsWindow(Frame()));                          // no auto-close
    EXPECT_EQ(ItemText(Form(), IDC_ERROR_CODE), "CHANGED");  // the form keeps the input
    EXPECT_EQ(Session->View().GetIncidentData().Description, "Conveyor stopped.\r\nSecond line.");

    const std::vector<std::string> expected = {"Creating report started...",
                                               "Creating IncidentInfo.txt...",
                                               "Creating DirInfo.txt...",
                                               "Creating SysInfo.txt...",
                                               "Adding info text files to archive...",
                                               "Cleanup...",
                                               "Ready"};
    auto from = status.Texts.begin();
    // Each search starts at the place of the last match, so the texts must come in this order, but
    // others may stand between them. This works because no text occurs twice in the list.
    for (const std::string& text : expected) {
        from = std::find(from, status.Texts.end(), text);
        ASSERT_NE(from, status.Texts.end()) << "missing or out of order: " << text;
    }
    // A second run would have announced itself with a second start text.
    EXPECT_EQ(std::count(status.Texts.begin(), status.Texts.end(), "Creating report started..."), 1);
    EXPECT_EQ(Session->Frame().GetPaneText(0), "Ready");

    const auto zips = testsupport::Files(Dir / "Reports", ".zip");
    ASSERT_EQ(zips.size(), 1u);
    EXPECT_TRUE(LooksLikeZip(zips[0]));
    ExpectTextFilesGone();
}

TEST_F(WindowTest, AutoCloseClosesTheWindowAfterReady) {
    // Written before Open, so that the session finds the setting when it starts.
    WriteSettings("AutoCloseAfterReportCompletion=1\r\n");
    Open();
    harness::StatusRecorder status(Session->Frame().GetStatusBar());
    Fill("E1", "text");
    PressCreateReport();
    // The window destroys itself here, so the wait is for the frame's handle to become null and
    // not just for the end of the job.
    ASSERT_TRUE(harness::PumpUntil(*Session, [this] { return Frame() == nullptr; }));
    ASSERT_FALSE(status.Texts.empty());
    // The recorder keeps its own copies of the texts, so they can be read after the status bar is
    // gone.
    EXPECT_EQ(status.Texts.back(), "Ready");
    EXPECT_EQ(testsupport::Files(Dir / "Reports", ".zip").size(), 1u);
    ExpectTextFilesGone();
}

// A close request during a job hides the frame and marks the close as pending. The frame itself
// has to live on, since the worker sends its texts there, and is destroyed when the job has ended.
TEST_F(WindowTest, CloseDuringAJobWaitsForTheJobWithoutBlockingIt) {
    Open();
    Fill("E1", "text");
    PressCreateReport();
    SendMessageA(Frame(), WM_CLOSE, 0, 0);  // Alt+F4, "Exit"
    // A second request while the first is pending must neither destroy the frame early nor start
    // anything new.
    SendMessageA(Frame(), WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_TRUE(IsWindow(Frame()));  // still taking the job's texts, out of sight
    EXPECT_FALSE(IsWindowVisible(Frame()));
    // A hidden window that kept the capture would go on taking the mouse away from the rest of the
    // program.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(Session->Frame().IsClosePending());
    ASSERT_TRUE(harness::PumpUntil(*Session, [this] { return Frame() == nullptr; }));
    EXPECT_FALSE(Session->Document().IsJobRunning());
    EXPECT_EQ(testsupport::Files(Dir / "Reports", ".zip").size(), 1u);
    ExpectTextFilesGone();
}

TEST_F(WindowTest, WindowGoingAwayDuringAJobLetsTheJobFinish) {
    Open();
    Fill("E1", "text");
    PressCreateReport();
    const auto start = std::chrono::steady_clock::now();
    // The destructor has to wait for the worker and still let its sends through; if it only
    // waited, the worker would hang in a send and both threads would wait for each other. The
    // archive is looked for right after this without any pumping, so the job must have finished by
    // the time reset returns.
    Session.reset();  // the window is destroyed while the worker still sends texts
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_EQ(testsupport::Files(Dir / "Reports", ".zip").size(), 1u);
    ExpectTextFilesGone();
}

TEST_F(WindowTest, ArchiveFailureIsShownInABoxOwnedByTheFrame) {
    testsupport::fs::remove_all(Dir / "Reports");  // the archive cannot be created
    // With a file of that name in place, no path below Reports can be created, so the job fails
    // when it opens the archive.
    testsupport::WriteFile(Dir / "Reports", "a file, not a folder");
    Open();
    Fill("E1", "text");
    std::vector<harness::SeenBox> seen;
    {
        harness::BoxCloser closer;
        PressCreateReport();
        // The box belongs to the worker's thread but is owned by the frame of this one, so
        // messages must be handled here while it is up and until the job ends.
        ASSERT_TRUE(WaitForJobEnd());
        seen = closer.Seen();
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].Caption, "Casewright");
    EXPECT_NE(seen[0].Thread, GetCurrentThreadId());  // opened by the worker
    ASSERT_FALSE(seen[0].Texts.empty());
    // The message, then the file and the system's reason on a line of their own.
    const std::string& text = seen[0].Texts[0];
    EXPECT_EQ(text.substr(0, text.find('\n')), "Create of incident report ZIP file failed");
    const std::string file = (Dir / "Reports").string() + "\\IncidentReport_";
    // Both searches must give the same place: the file's path starts directly after the first line
    // break. If the path were missing, the left side would be npos and the check would fail.
    EXPECT_EQ(text.find("\n" + file), text.find('\n')) << text;
    // The archive is written under a name ending in .zip.part, and it is this name that the
    // message gives, followed by a colon and the reason.
    EXPECT_NE(text.find(".zip.part: "), std::string::npos) << text;
    EXPECT_TRUE(seen[0].HasIcon);
    EXPECT_EQ(GetCapture(), nullptr);
    ExpectTextFilesGone();
}

TEST_F(WindowTest, AboutBoxShowsTheVersion) {
    Open();
    std::vector<harness::SeenBox> seen;
    {
        harness::BoxCloser closer;
        SendMessageA(Frame(), WM_COMMAND, ID_APP_ABOUT, 0);  // returns when the box is closed
        seen = closer.Seen();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Caption, "About Casewright");
    EXPECT_NE(std::find(seen[0].Texts.begin(), seen[0].Texts.end(), "Casewright Version 0.87.01"), seen[0].Texts.end());
    EXPECT_TRUE(seen[0].HasIcon);
    // The About box's width and height in dialog units. They are turned into pixels here, since
    // the size of a unit depends on the font.
    RECT units{0, 0, 235, 55};
    MapDialogRect(Form(), &units);  // the same font as the form
    EXPECT_EQ(seen[0].Client.right, units.right);
    EXPECT_EQ(seen[0].Client.bottom, units.bottom);

    // Centred over the main window, wherever that is.
    EXPECT_EQ(seen[0].Owner, Frame());
    // Two places for the frame, so that a box centred on the screen, or one that stays where it
    // first opened, does not pass.
    for (POINT at : {POINT{40, 30}, POINT{300, 200}}) {
        SetWindowPos(Frame(), nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT frame;
        GetWindowRect(Frame(), &frame);
        {
            harness::BoxCloser closer;
            SendMessageA(Frame(), WM_COMMAND, ID_APP_ABOUT, 0);
            seen = closer.Seen();
        }
        ASSERT_EQ(seen.size(), 1u);
        const RECT& box = seen[0].Window;
        // The sums of the edges are twice the centres, which avoids halves. One pixel of
        // difference is rounding: over a frame from 40 to 441 (sum 481), a box 200 wide lies from
        // 140 to 340 (sum 480).
        EXPECT_LE(std::abs((box.left + box.right) - (frame.left + frame.right)), 1) << at.x;
        EXPECT_LE(std::abs((box.top + box.bottom) - (frame.top + frame.bottom)), 1) << at.y;
    }
}

TEST_F(WindowTest, DatePickerOffersTheYearsOfTheCommandLine) {
    Open();
    SYSTEMTIME range[2] = {};
    const LRESULT flags = SendMessageA(Item(IDC_DATE), DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range));
    // The returned flags tell which ends of the range are set. Both must be, or the matching entry
    // of range would mean nothing.
    ASSERT_EQ(flags, GDTR_MIN | GDTR_MAX);
    EXPECT_EQ(range[0].wYear, 1970);
    EXPECT_EQ(range[0].wMonth, 1);
    EXPECT_EQ(range[0].wDay, 1);
    EXPECT_EQ(range[1].wYear, 2037);
    EXPECT_EQ(range[1].wMonth, 12);
    EXPECT_EQ(range[1].wDay, 31);
}

TEST_F(WindowTest, DateAndTimeThatCannotBeReadAreReported) {
    // East of Greenwich the first hour of 1970 lies before the epoch, which
    // the runtime's mktime cannot give.
    testsupport::ScopedEnv tz("TZ", "CET-1");
    Open();
    // The fields are year, month, weekday, day, hour, minute: 00:30 on 1 January 1970. One hour
    // east of Greenwich that is 23:30 UTC on the day before, 1800 seconds before the epoch.
    SYSTEMTIME st{1970, 1, 0, 1, 0, 30, 0, 0};
    SendMessageA(Item(IDC_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    Fill("E1", "text");
    std::vector<harness::SeenBox> seen;
    {
        harness::BoxCloser closer;
        PressCreateReport();
        seen = closer.Seen();
    }
    // The failure must be told to the operator. Without a box the press would look as if the
    // button were dead, which is what the message here says.
    ASSERT_EQ(seen.size(), 1u) << "Create Report did nothing";
    EXPECT_EQ(seen[0].Caption, "Casewright");
    ASSERT_EQ(seen[0].Texts.size(), 1u);
    EXPECT_EQ(seen[0].Texts[0], "The date and time could not be read.");
    EXPECT_FALSE(Session->Document().IsJobRunning());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(IsWindowVisible(Item(IDC_ACTIVITY_BAR)));
}

TEST_F(WindowTest, CalendarOpensByKeyboardAlignedRight) {
    Open();
    // Room on the left for a calendar wider than the picker: at the screen's
    // edge it would be kept on the screen instead.
    SetWindowPos(Frame(), nullptr, 400, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND picker = Item(IDC_DATE);
    // Flags is the lParam of a key message: the 1 is the repeat count, and bit 29 says that Alt is
    // held down. With Alt the key arrives as WM_SYSKEYDOWN and not as WM_KEYDOWN.
    struct Key {
        const char* Name;
        UINT Message;
        WPARAM Key;
        LPARAM Flags;
    };
    for (const Key& key : {Key{"F4", WM_KEYDOWN, VK_F4, 1}, Key{"Alt+Down", WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29)}}) {
        SCOPED_TRACE(key.Name);
        SetFocus(picker);
        SYSTEMTIME before{};
        SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&before));
        PostMessageA(picker, key.Message, key.Key, key.Flags);
        ASSERT_TRUE(harness::PumpUntil(
            *Session,
            [&] {
                HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
                // The picker may answer with null or with the handle of a calendar that is not
                // shown, so both are checked.
                return calendar != nullptr && IsWindowVisible(calendar);
            },
            10s))
            << "the calendar did not open";
        HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
        RECT pickerRect, calendarRect;
        GetWindowRect(picker, &pickerRect);
        // The calendar can sit inside a popup window of its own. The root window is measured
        // because its outer edge is what has to line up with the picker.
        GetWindowRect(GetAncestor(calendar, GA_ROOT), &calendarRect);
        EXPECT_EQ(calendarRect.right, pickerRect.right);
        // The calendar opens below the picker; an overlap of one pixel with the picker's lower
        // border is allowed.
        EXPECT_GE(calendarRect.top, pickerRect.bottom - 1);
        // In the calendar the same key closes it again, and so does Escape,
        // which takes back what the arrow keys chose; the date is as it was.
        PostMessageA(calendar, key.Message, key.Key, key.Flags);
        // A destroyed window also counts as not visible, so this holds whether the calendar is
        // hidden or destroyed on closing.
        EXPECT_TRUE(harness::PumpUntil(
            *Session, [&] { return !IsWindowVisible(calendar); }, 10s));
        EXPECT_EQ(GetFocus(), picker);
        PostMessageA(picker, key.Message, key.Key, key.Flags);
        ASSERT_TRUE(harness::PumpUntil(
            *Session, [&] { return IsWindowVisible(calendar) != FALSE; }, 10s));
        SYSTEMTIME other{2004, 3, 0, 17, 0, 0, 0, 0};
        // Selects a day other than the 15 February 2025 the picker holds, so Escape has something
        // to take back.
        SendMessageA(calendar, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&other));
        PostMessageA(calendar, WM_KEYDOWN, VK_ESCAPE, 1);
        EXPECT_TRUE(harness::PumpUntil(
            *Session, [&] { return !IsWindowVisible(calendar); }, 10s));
        SYSTEMTIME after{};
        SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&after));
        EXPECT_EQ(after.wDay, before.wDay);
        EXPECT_EQ(after.wMonth, before.wMonth);
        EXPECT_EQ(after.wYear, before.wYear);
    }

    // Opened with the mouse, it is aligned the same way.
    RECT client;
    GetClientRect(picker, &client);
    // A point three pixels inside the right edge at half height, which lies on the drop-down
    // button. Mouse messages take it in client coordinates, packed into one value.
    const LPARAM button = MAKELPARAM(client.right - 3, client.bottom / 2);
    PostMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, button);
    PostMessageA(picker, WM_LBUTTONUP, 0, button);
    HWND calendar = nullptr;
    ASSERT_TRUE(harness::PumpUntil(
        *Session,
        [&] {
            calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
            return calendar != nullptr && IsWindowVisible(calendar);
        },
        10s));
    // Handles what was posted during the opening, so that the calendar is measured at its final
    // place.
    harness::Pump(*Session);
    RECT pickerRect, calendarRect;
    GetWindowRect(picker, &pickerRect);
    GetWindowRect(GetAncestor(calendar, GA_ROOT), &calendarRect);
    EXPECT_EQ(calendarRect.right, pickerRect.right);
    PostMessageA(calendar, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(harness::PumpUntil(
        *Session, [&] { return !IsWindowVisible(calendar); }, 10s));
}

TEST_F(WindowTest, ClicksStayAwayFromTheFormForTheWholeJob) {
    using harness::Strokes;
    // What the operator does after starting the report with Space on the
    // button, before clicking into the description: each of these takes and
    // releases the mouse capture on its own.
    struct Way {
        const char* Name;
        std::vector<INPUT> Keys;
        const char* Prompt;  // shown while the menu is open
    };
    const Way ways[] = {
        {"nothing", {}, nullptr},
        {"Space on the button again", Strokes({VK_SPACE}), nullptr},
        {"the File menu, opened and closed", harness::Then(Strokes({'F'}, {VK_MENU}), Strokes({VK_ESCAPE, VK_ESCAPE})),
         "Display program information, version number and copyright"},
    };
    // The job has to last longer than the input sent to it below. If it does not, the check after
    // the clicks says so, instead of a click on a free form being taken for a fault.
    testsupport::WriteSlowSite(Dir.Path());
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        Open();
        harness::StatusRecorder status(Session->Frame().GetStatusBar());
        Fill("E1", "typed before");
        SetFocus(Item(IDC_CREATE_REPORT));
        ASSERT_TRUE(harness::Press(*Session, Strokes({VK_SPACE})));
        ASSERT_TRUE(Session->View().IsReportRunning());
        // For the first way the list is empty: nothing is sent, and the call just handles what is
        // waiting.
        ASSERT_TRUE(harness::Press(*Session, way.Keys));
        // The button and the menu have each taken and released the capture by now, so the form
        // must have taken it back.
        EXPECT_EQ(GetCapture(), Form());
        if (way.Prompt != nullptr) {
            // The prompt shows that the menu really opened. Without this the case could pass with
            // keys that had no effect.
            EXPECT_NE(std::find(status.Texts.begin(), status.Texts.end(), way.Prompt), status.Texts.end());
        }

        // The form holds the capture, so the system gives it the click although the pointer is
        // over the description. The focus does not move, and the "x" typed next does not reach the
        // field.
        ASSERT_TRUE(harness::ClickInto(*Session, Item(IDC_DESCRIPTION)));
        ASSERT_TRUE(harness::Type(*Session, "x"));
        EXPECT_NE(GetFocus(), Item(IDC_DESCRIPTION));
        EXPECT_EQ(ItemText(Form(), IDC_DESCRIPTION), "typed before");
        ASSERT_TRUE(Session->View().IsReportRunning()) << "the report ended before the clicks";

        // Once the job is done the mouse works again.
        ASSERT_TRUE(WaitForJobEnd());
        const std::string after = ItemText(Form(), IDC_DESCRIPTION);
        ASSERT_TRUE(harness::ClickInto(*Session, Item(IDC_DESCRIPTION)));
        ASSERT_TRUE(harness::Type(*Session, "x"));
        EXPECT_EQ(GetFocus(), Item(IDC_DESCRIPTION));
        // Just the length is compared, because the click sets the caret somewhere within the text
        // and the "x" goes in at that place.
        EXPECT_EQ(ItemText(Form(), IDC_DESCRIPTION).size(), after.size() + 1);
        Session.reset();
    }
}

SYSTEMTIME PickerDate(HWND picker) {
    SYSTEMTIME st{};
    SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    return st;
}

// Compares the calendar day alone. The dates in the tests leave the weekday at 0, while a picker
// may return the real one, and the time of day has no part in it.
bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

std::string DayText(const SYSTEMTIME& st) {
    return std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" + std::to_string(st.wDay);
}

TEST_F(WindowTest, EscapeInTheCalendarPutsBackTheDateItOpenedWith) {
    using harness::Strokes;
    Open();
    HWND picker = Item(IDC_DATE);
    RECT client;
    GetClientRect(picker, &client);
    // The same spot on the drop-down button as for a posted click, but turned into screen
    // coordinates, since ClickAt moves the real pointer.
    POINT button{client.right - 3, client.bottom / 2};
    ClientToScreen(picker, &button);
    // Each opening from another date, as typed into the picker before, so
    // that the date of an earlier opening cannot pass for it.
    struct Way {
        const char* Name;
        std::vector<INPUT> Keys;  // none: a click on the drop-down button
        SYSTEMTIME Date;
    };
    const Way ways[] = {
        {"F4", Strokes({VK_F4}), {2025, 2, 0, 15, 0, 0, 0, 0}},
        {"Alt+Down", Strokes({VK_DOWN}, {VK_MENU}), {2024, 2, 0, 29, 0, 0, 0, 0}},
        {"a click on the button", {}, {2025, 3, 0, 31, 0, 0, 0, 0}},
        {"F4 again", Strokes({VK_F4}), {2025, 12, 0, 31, 0, 0, 0, 0}},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        SetFocus(picker);
        SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&way.Date));
        // Read back from the picker and checked first, so that a date the picker refused would not
        // be mistaken for a failure of Escape.
        const SYSTEMTIME opened = PickerDate(picker);
        ASSERT_TRUE(SameDay(opened, way.Date)) << DayText(opened);

        if (way.Keys.empty()) {
            ASSERT_TRUE(harness::ClickAt(*Session, button));
        } else {
            ASSERT_TRUE(harness::Press(*Session, way.Keys));
        }
        // No waiting is needed here: Press and ClickAt return after this thread has taken their
        // input, and by then the calendar has to be open.
        HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
        ASSERT_TRUE(calendar != nullptr && IsWindowVisible(calendar)) << "the calendar did not open";

        // Up in the calendar: a week earlier, which the picker shows at once
        // (wine's calendar takes no arrow keys: the picker is set as
        // Windows' calendar sets it).
        ASSERT_TRUE(harness::Press(*Session, Strokes({VK_UP})));
        // A date that none of the openings uses, so if Escape left it in place the comparison
        // below would fail.
        SYSTEMTIME chosen{2004, 3, 0, 17, 0, 0, 0, 0};
        SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&chosen));
        ASSERT_TRUE(harness::Press(*Session, Strokes({VK_ESCAPE})));
        EXPECT_FALSE(IsWindowVisible(calendar));
        EXPECT_EQ(GetFocus(), picker);
        const SYSTEMTIME after = PickerDate(picker);
        EXPECT_TRUE(SameDay(after, opened)) << DayText(after) << " instead of " << DayText(opened);
    }
}

// A description as long as an operator may paste one: numbered lines of
// different lengths with CR LF line ends, the last line cut short.
std::string LongDescription(std::size_t length) {
    std::string text;
    for (int line = 1; text.size() < length; ++line) {
        text += "Line " + std::to_string(line) + ": ";
        text.append(static_cast<std::size_t>(line % 97), static_cast<char>('a' + line % 26));
        text += "\r\n";
    }
    text.resize(length);
    // A cut between CR and LF would leave a lone CR at the end, which is not a whole line end, so
    // it becomes a full stop. The length stays as asked. It must be at least 1, because back()
    // needs a character.
    if (text.back() == '\r') text.back() = '.';
    return text;
}

// Puts text on the clipboard, as copying it elsewhere does.
bool SetClipboardText(HWND owner, const std::string& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    // The clipboard takes only movable memory, and CF_TEXT ends at a zero byte, hence the extra
    // one.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    bool placed = false;
    if (memory != nullptr) {
        char* bytes = static_cast<char*>(GlobalLock(memory));
        std::copy(text.begin(), text.end(), bytes);
        bytes[text.size()] = '\0';
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_TEXT, memory) != nullptr;
        // Once SetClipboardData has succeeded the memory belongs to the system and must not be
        // freed here. After a failure it is still ours.
        if (!placed) GlobalFree(memory);
    }
    // Reached whether or not the text was placed: while the clipboard stays open, no other window
    // can open it to paste.
    CloseClipboard();
    return placed;
}

TEST_F(WindowTest, LongPastedDescriptionIsKeptWholeInTheFieldAndTheReport) {
    // Beyond the edit control's default limit (30,000 characters under wine,
    // 32,767 on Windows), and beyond a million.
    for (std::size_t length : {std::size_t{101011}, std::size_t{1000001}}) {
        SCOPED_TRACE(length);
        // Empties the folder between the lengths, so that the single archive expected below is the
        // one from this round.
        testsupport::fs::remove_all(Dir / "Reports");
        testsupport::fs::create_directories(Dir / "Reports");
        Open();
        const std::string description = LongDescription(length);
        ASSERT_TRUE(SetClipboardText(Frame(), description));
        SetDlgItemTextA(Form(), IDC_ERROR_CODE, "E1");
        SetFocus(Item(IDC_DESCRIPTION));
        std::vector<harness::SeenBox> seen;
        {
            // No box is expected. If one does come up it is closed and counted, instead of
            // stopping the test at its message loop.
            harness::BoxCloser closer;
            ASSERT_TRUE(harness::Press(*Session, harness::Strokes({'V'}, {VK_CONTROL})));  // Ctrl+V
            seen = closer.Seen();
        }
        EXPECT_EQ(seen.size(), 0u) << "a message box came up";
        const std::string field = ItemText(Form(), IDC_DESCRIPTION);
        EXPECT_EQ(field.size(), description.size());
        // Compared inside EXPECT_TRUE, so that a failure does not print two texts of up to a
        // million characters.
        EXPECT_TRUE(field == description) << "the field does not hold what was pasted";

        PressCreateReport();
        ASSERT_TRUE(WaitForJobEnd());
        EXPECT_TRUE(Session->View().GetIncidentData().Description == description);
        const auto zips = testsupport::Files(Dir / "Reports", ".zip");
        ASSERT_EQ(zips.size(), 1u);
        const std::string incident = testsupport::ArchiveEntry(zips[0], "IncidentInfo.txt");
        // The report puts the text under its heading after a blank line and ends it with CR LF.
        // Searching for all of it at once also proves that nothing was cut off or changed.
        const std::string expected = "Description:\r\n\r\n" + description + "\r\n";
        EXPECT_NE(incident.find(expected), std::string::npos)
            << "IncidentInfo.txt holds " << incident.size() << " bytes";
        Session.reset();
    }
}

TEST_F(WindowTest, DescriptionAtItsLimitIsReportedThereAndThen) {
    using harness::Strokes;
    Open();
    HWND edit = Item(IDC_DESCRIPTION);
    // Lowered on the open control, so a clipboard text of 50 characters is already too long.
    SendMessageA(edit, EM_SETLIMITTEXT, 20, 0);  // a limit within reach
    ASSERT_TRUE(SetClipboardText(Frame(), LongDescription(50)));
    SetFocus(edit);
    struct Case {
        const char* Name;
        std::vector<INPUT> Keys;
    };
    // The order counts: the paste fills the field up to its limit, and the key then meets a field
    // that is already full.
    const Case cases[] = {
        {"a paste that does not fit", Strokes({'V'}, {VK_CONTROL})},
        {"a key typed into the full field", Strokes({'X'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<harness::SeenBox> seen;
        {
            harness::BoxCloser closer;
            ASSERT_TRUE(harness::Press(*Session, c.Keys));
            // Keeps handling messages until the box has been recorded, because it need not be up
            // yet when Press returns.
            ASSERT_TRUE(harness::PumpUntil(
                *Session, [&] { return !closer.Seen().empty(); }, 10s))
                << "no message";
            seen = closer.Seen();
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Caption, "Casewright");
        ASSERT_EQ(seen[0].Texts.size(), 1u);
        EXPECT_EQ(seen[0].Texts[0],
                  "The Problem Description cannot take any more text. What did not fit has not been added.");
        EXPECT_TRUE(seen[0].HasIcon);
        EXPECT_EQ(seen[0].Owner, Frame());
        EXPECT_EQ(ItemText(Form(), IDC_DESCRIPTION), LongDescription(50).substr(0, 20));
    }
}

TEST_F(WindowTest, ActivityBarHasItsBorder) {
    Open();
    HWND bar = Item(IDC_ACTIVITY_BAR);
    RECT window, client;
    GetWindowRect(bar, &window);
    GetClientRect(bar, &client);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // One pixel on every side, as the control table's border and the Linux bar have it.
    EXPECT_EQ(width - client.right, 2);
    EXPECT_EQ(height - client.bottom, 2);

    // Drawn in the window frame colour around the grey the form sets.
    Fill("E1", "text");
    // The bar is shown and set up when a report starts, so its drawing is checked while the job
    // runs.
    PressCreateReport();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to match the screen and not dc: a new memory DC holds a monochrome bitmap, and one made
    // to match it would have no colours to check.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The border lies outside the client area, so PRF_NONCLIENT is needed to have it drawn.
    // Drawing into a bitmap keeps windows lying over the bar out of the result.
    SendMessageA(bar, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const POINT edges[] = {{0, height / 2}, {width - 1, height / 2}, {width / 2, 0}, {width / 2, height - 1}};
    for (POINT p : edges) EXPECT_EQ(GetPixel(dc, p.x, p.y), frame) << p.x << "," << p.y;
    EXPECT_EQ(GetPixel(dc, 1, height / 2), RGB(192, 192, 192));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(WaitForJobEnd());
}

TEST_F(WindowTest, MenuPromptsAndStatusTextsReachThePane) {
    Open();
    HMENU file = GetSubMenu(GetMenu(Frame()), 0);
    struct Case {
        WPARAM Select;
        HMENU Menu;
        const char* Pane;
    };
    // The low word of Select is the command, or for a popup its position, and the high word holds
    // the flags. 0xFFFF with a null menu is how Windows reports that the menu was closed, which
    // brings "Ready" back. A popup has no prompt and empties the pane.
    const Case cases[] = {
        {MAKEWPARAM(ID_APP_EXIT, MF_STRING), file, "Quit the application; prompts to save documents"},
        {MAKEWPARAM(ID_APP_ABOUT, MF_STRING), file, "Display program information, version number and copyright"},
        {MAKEWPARAM(0, MF_POPUP), GetMenu(Frame()), ""},
        {MAKEWPARAM(SC_MOVE, MF_STRING), GetSystemMenu(Frame(), FALSE), "Change the window position"},
        {MAKEWPARAM(SC_CLOSE, MF_STRING), GetSystemMenu(Frame(), FALSE),
         "Close the active window and prompts to save the documents"},
        {MAKEWPARAM(0, 0xFFFF), nullptr, "Ready"},
    };
    for (const Case& c : cases) {
        SendMessageA(Frame(), WM_MENUSELECT, c.Select, reinterpret_cast<LPARAM>(c.Menu));
        EXPECT_EQ(Session->Frame().GetPaneText(0), c.Pane);
    }

    // A status text sent from another thread is shown before the send returns.
    std::string shown;
    // The send blocks the other thread until this one handles messages. Joining it before pumping
    // would leave both threads waiting for each other.
    std::thread sender([&] { SendMessageA(Frame(), 0x0362, 0, reinterpret_cast<LPARAM>("Creating DirInfo.txt...")); });
    harness::PumpUntil(
        *Session, [&] { return Session->Frame().GetPaneText(0) == "Creating DirInfo.txt..."; }, 10s);
    sender.join();
    EXPECT_EQ(Session->Frame().GetPaneText(0), "Creating DirInfo.txt...");
}

TEST_F(WindowTest, LockKeyPanesFollowTheKeyboardState) {
    Open();
    struct Case {
        int Key;
        int Pane;
        const char* Text;
    };
    for (const Case& c : {Case{VK_CAPITAL, 1, "CAP"}, Case{VK_NUMLOCK, 2, "NUM"}, Case{VK_SCROLL, 3, "SCRL"}}) {
        SCOPED_TRACE(c.Text);
        // The key state belongs to this thread, so changing it affects neither the keyboard's
        // lights nor other programs. The lowest bit of a key's entry tells whether its lock is on.
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        const BYTE saved = keys[c.Key];
        keys[c.Key] = static_cast<BYTE>(saved | 1);
        SetKeyboardState(keys);
        // The panes are brought up to date when the session is idle, so a changed key state shows
        // after this call and not at once.
        Session->OnIdle();
        EXPECT_EQ(Session->Frame().GetPaneText(c.Pane), c.Text);
        keys[c.Key] = static_cast<BYTE>(saved & ~1);
        SetKeyboardState(keys);
        Session->OnIdle();
        EXPECT_EQ(Session->Frame().GetPaneText(c.Pane), "");
        // Puts the old state back, so that one lock key does not carry over into the next case or
        // into typing in later tests.
        keys[c.Key] = saved;
        SetKeyboardState(keys);
    }
}

TEST(Win32Util, SocketsStartInVersionOneOneOnly) {
    win32ui::CSocketsStartup sockets;
    EXPECT_TRUE(sockets.IsStarted());
    // MAKEWORD takes the major version first. Version 1.1 is accepted, while the newer 2.2 and the
    // older 1.0 are both refused.
    EXPECT_TRUE(win32ui::CSocketsStartup::IsVersionAccepted(MAKEWORD(1, 1)));
    EXPECT_FALSE(win32ui::CSocketsStartup::IsVersionAccepted(MAKEWORD(2, 2)));
    EXPECT_FALSE(win32ui::CSocketsStartup::IsVersionAccepted(MAKEWORD(1, 0)));
}

TEST(Win32Util, PickerTimesRoundTripThroughLocalTime) {
    // The third field is the weekday. It stays 0 and is not compared, as a conversion back may
    // fill in the real one.
    const SYSTEMTIME cases[] = {
        {2004, 3, 0, 15, 14, 5, 9, 0},
        {2000, 1, 0, 1, 0, 0, 0, 0},
        {2037, 12, 0, 31, 23, 59, 59, 0},
        {2024, 7, 0, 1, 12, 0, 0, 0},  // summer time where the zone has it
    };
    // One zone without summer time and one with it. In the second, noon on 1 July 2024 is 10:00
    // UTC; a conversion that took summer time into account in one direction only would come back
    // an hour off.
    for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        SCOPED_TRACE(zone);
        testsupport::ScopedEnv tz("TZ", zone);
        for (const SYSTEMTIME& st : cases) {
            platform::CalendarTime t = 0;
            ASSERT_TRUE(win32ui::FromSystemTime(st, t));
            SYSTEMTIME back{};
            ASSERT_TRUE(win32ui::ToSystemTime(t, back));
            EXPECT_EQ(back.wYear, st.wYear);
            EXPECT_EQ(back.wMonth, st.wMonth);
            EXPECT_EQ(back.wDay, st.wDay);
            EXPECT_EQ(back.wHour, st.wHour);
            EXPECT_EQ(back.wMinute, st.wMinute);
            EXPECT_EQ(back.wSecond, st.wSecond);
        }
    }
}

TEST(Win32Util, PromptIsTheFirstLineOfItsString) {
    EXPECT_EQ(win32ui::LoadPrompt(ID_APP_EXIT), "Quit the application; prompts to save documents");
    EXPECT_EQ(win32ui::LoadPrompt(IDR_MAINFRAME), "Casewright");
    // The string packs several parts divided by line breaks, some of them empty.
    // LoadResourceString returns it whole, where LoadPrompt stops at the first break.
    EXPECT_EQ(win32ui::LoadResourceString(IDR_MAINFRAME),
              "Casewright\n\nCasWr\n\n\nCasewright.Document\nCasWr Document");
    EXPECT_EQ(win32ui::LoadResourceString(IDP_SOCKETS_INIT_FAILED), "Windows sockets initialization failed.");
    EXPECT_EQ(win32ui::ApplicationName(), "Casewright");
    // A number without a string gives an empty text and not an error.
    EXPECT_EQ(win32ui::LoadResourceString(12345), "");
}

}  // namespace
