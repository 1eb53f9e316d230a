// The resource script against the one resource table that the Qt form is
// built from: every control of form 101 (number, class, place, text, tab stop,
// visibility), the About box, menu 128 and the strings, as the real window
// shows them.
#include <gtest/gtest.h>

// First: ui/win32/resource.h names some of these numbers as macros.
#include "ui/resources.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "casewright_version.h"
#include "tests/support/test_support.h"
#include "tests/ui_win32/window_harness.h"
#include "ui/report_form.h"
#include "ui/win32/resource.h"
#include "ui/win32/win32_util.h"

namespace {

// The resource script's numbers are the table's.
static_assert(ui::FindFormControl(IDC_ERROR_CODE)->Kind == ui::ControlKind::Edit);
// Evaluated by the compiler: a macro from resource.h whose number belongs to another kind of
// control in the table stops the build before any test can run.
static_assert(ui::FindFormControl(IDC_DESCRIPTION)->Kind == ui::ControlKind::MultiLineEdit);
static_assert(ui::FindFormControl(IDC_CREATE_REPORT)->Kind == ui::ControlKind::PushButton);
static_assert(ui::FindFormControl(IDC_DATE)->Kind == ui::ControlKind::DatePicker);
static_assert(ui::FindFormControl(IDC_TIME)->Kind == ui::ControlKind::TimePicker);
static_assert(ui::FindFormControl(IDC_SPLIT_ARCHIVE)->Kind == ui::ControlKind::CheckBox);
static_assert(ui::FindFormControl(IDC_ACTIVITY_BAR)->Kind == ui::ControlKind::ProgressBar);
// Labels have no number of their own to be looked up by, so this one is checked by its place at
// the head of the table.
static_assert(ui::ReportFormControls[0].Id == IDC_STATIC);
static_assert(ui::AFX_IDW_STATUS_BAR == IDW_STATUS_BAR);

// The buffer starts zeroed, so a window without text gives an empty string. Text beyond 511
// characters is cut, which is enough for captions and labels.
std::string Text(HWND hwnd) {
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof(text));
    return text;
}

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof(name));
    return name;
}

// Several kinds share one window class: a check box is a Button and both edit kinds are Edit. The
// class alone therefore does not tell such kinds apart.
const char* ClassFor(ui::ControlKind kind) {
    switch (kind) {
    case ui::ControlKind::Label:
        return "Static";
    case ui::ControlKind::Edit:
    case ui::ControlKind::MultiLineEdit:
        return "Edit";
    case ui::ControlKind::PushButton:
    case ui::ControlKind::CheckBox:
        return "Button";
    case ui::ControlKind::DatePicker:
    case ui::ControlKind::TimePicker:
        return DATETIMEPICK_CLASSA;
    case ui::ControlKind::ProgressBar:
        return PROGRESS_CLASSA;
    }
    // Reached for a value outside the enumeration. No window has an empty class name, so the
    // comparison in the test then fails.
    return "";
}

// The control's rectangle in its dialog, and the table's rectangle in pixels
// of that dialog (position and size converted each on its own, as the dialog
// manager does).
void ExpectPlaced(HWND dialog, HWND item, const ui::DialogRect& r, bool sizeToo = true) {
    // The RECT carries x, y, width and height, not two corners, because MapDialogRect rounds each
    // number by itself. With a horizontal base unit of 6, x 1 and width 1 become 2 and 2; corners
    // 1 and 2 would become 2 and 3, a width of 1.
    RECT units{r.X, r.Y, r.Width, r.Height};
    MapDialogRect(dialog, &units);
    RECT actual;
    GetWindowRect(item, &actual);
    // A null source window means screen coordinates. The RECT is passed as its two corner points,
    // which come back relative to the dialog's client area.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, units.left);
    EXPECT_EQ(actual.top, units.top);
    if (!sizeToo) return;
    EXPECT_EQ(actual.right - actual.left, units.right);
    EXPECT_EQ(actual.bottom - actual.top, units.bottom);
}

// Runs each test in a temporary directory under a fixed zone and clock. A session exists only in a
// test that calls Open; the About box and menu tests load their resources directly.
class ResourceTableTest : public ::testing::Test {
protected:
    // The date pickers and the progress bar are common control classes, which must be registered
    // before a dialog template can create them.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_DATE_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }
    void SetUp() override { Cwd = std::make_unique<testsupport::ScopedCwd>(Dir.Path()); }
    // The session ends while the temporary directory is still the current one. The change of
    // directory is undone before Dir, a member, is destroyed, since Windows does not remove a
    // process's current directory.
    void TearDown() override {
        Session.reset();
        Cwd.reset();
    }
    CDesktopSession& Open() {
        Session = std::make_unique<CDesktopSession>(ui::FormStartValues{Incident, Incident, ""});
        EXPECT_TRUE(Session->Create(SW_SHOW));
        harness::Pump(*Session);
        return *Session;
    }

    // The pickers show a fixed date and time, whatever day it is.
    testsupport::ScopedEnv Zone{"TZ", "CET-1CEST,M3.5.0,M10.5.0/3"};
    // Members are built in the order they are declared, so Zone has to stand above the times made
    // from local values. In this zone 10:30 on 15 February is 09:30 UTC.
    testsupport::ScopedClock Clock{testsupport::LocalCalendarTime(2025, 2, 15, 10, 30, 0)};
    const platform::CalendarTime Incident = testsupport::LocalCalendarTime(2025, 2, 15, 10);
    testsupport::TempDir Dir;
    std::unique_ptr<testsupport::ScopedCwd> Cwd;
    std::unique_ptr<CDesktopSession> Session;
};

TEST_F(ResourceTableTest, FormControlsAreTheTablesInItsOrder) {
    Open();
    HWND form = Session->View().GetSafeHwnd();
    // The form's size in the frame.
    RECT size{0, 0, ui::FormWidth, ui::FormHeight};
    MapDialogRect(form, &size);
    EXPECT_EQ(Session->View().GetFormSize().cx, size.right);
    EXPECT_EQ(Session->View().GetFormSize().cy, size.bottom);

    // Child windows in the template's order, which is the tab order.
    HWND item = GetWindow(form, GW_CHILD);
    // The child windows and the table are walked in step, so a control that is missing, added or
    // moved shows up at the first place where the two differ.
    for (const ui::FormControl& c : ui::ReportFormControls) {
        SCOPED_TRACE(std::to_string(c.Id) + " " + c.Text);
        ASSERT_NE(item, nullptr);
        // Only the low words are compared: a label's -1 may come back from the template's 16-bit
        // field as 65535, and both have the low word 0xFFFF.
        EXPECT_EQ(LOWORD(GetDlgCtrlID(item)), LOWORD(c.Id));
        EXPECT_STRCASEEQ(ClassOf(item).c_str(), ClassFor(c.Kind));
        const LONG_PTR style = GetWindowLongPtrA(item, GWL_STYLE);
        EXPECT_EQ((style & WS_TABSTOP) != 0, c.TabStop);
        // Reads the control's own style bit. IsWindowVisible would also depend on whether the form
        // and the frame are shown.
        EXPECT_EQ((style & WS_VISIBLE) != 0, c.Visible);
        if (c.Kind == ui::ControlKind::Label || c.Kind == ui::ControlKind::PushButton ||
            c.Kind == ui::ControlKind::CheckBox) {
            EXPECT_EQ(Text(item), c.Text);
        }
        // Demands ES_MULTILINE of the multi-line edit. For the other kinds both sides are false,
        // because the low style bits mean something else in other window classes.
        EXPECT_EQ((style & ES_MULTILINE) != 0 && c.Kind == ui::ControlKind::MultiLineEdit,
                  c.Kind == ui::ControlKind::MultiLineEdit);
        ExpectPlaced(form, item, c.Rect);
        item = GetWindow(item, GW_HWNDNEXT);
    }
    EXPECT_EQ(item, nullptr) << "a control the table does not have";

    // The form's font.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(form, WM_GETFONT, 0, 0));
    LOGFONTA face{};
    // A window that uses the system font answers WM_GETFONT with null, for which GetObjectA gives
    // 0.
    ASSERT_NE(GetObjectA(font, sizeof(face), &face), 0);
    EXPECT_STREQ(face.lfFaceName, ui::FormFontFace);
}

// Returning TRUE for WM_INITDIALOG leaves the first focus to the dialog manager. Nothing else is
// handled, so the box shows what the template alone makes of it and stays until DestroyWindow.
INT_PTR CALLBACK QuietDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST_F(ResourceTableTest, AboutBoxIsTheTables) {
    HWND about =
        CreateDialogParamA(win32ui::ResourceInstance(), MAKEINTRESOURCEA(IDD_ABOUTBOX), nullptr, &QuietDialog, 0);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(Text(about), ui::AboutCaption);
    RECT size{0, 0, ui::AboutWidth, ui::AboutHeight};
    MapDialogRect(about, &size);
    RECT client;
    GetClientRect(about, &client);
    // A template's width and height describe the client area, without caption and border. The
    // client rectangle starts at 0, so right and bottom are its size.
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    HWND icon = GetWindow(about, GW_CHILD);
    ASSERT_NE(icon, nullptr);
    // The type bits of a static control hold one number, not separate flags, so they are masked
    // and compared as a whole. The same goes for the button type below.
    EXPECT_EQ(GetWindowLongPtrA(icon, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
    ExpectPlaced(about, icon, ui::AboutIconRect, false);  // an icon takes its own size
    HWND version = GetWindow(icon, GW_HWNDNEXT);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(Text(version), CASEWRIGHT_VERSION_TEXT);
    ExpectPlaced(about, version, ui::AboutVersionRect);
    HWND ok = GetDlgItem(about, IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(GetWindow(version, GW_HWNDNEXT), ok);
    EXPECT_EQ(Text(ok), ui::AboutOkText);
    EXPECT_EQ(GetWindowLongPtrA(ok, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    ExpectPlaced(about, ok, ui::AboutOkRect);
    DestroyWindow(about);
}

TEST_F(ResourceTableTest, MenuAndStringsAreTheTables) {
    HMENU menu = LoadMenuA(win32ui::ResourceInstance(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(menu, nullptr);
    auto itemText = [](HMENU m, int position) {
        char text[128] = {};
        GetMenuStringA(m, position, text, sizeof(text), MF_BYPOSITION);
        return std::string(text);
    };
    ASSERT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(itemText(menu, 0), ui::MenuFile);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(itemText(file, 0), ui::MenuAbout);
    EXPECT_EQ(itemText(file, 2), ui::MenuExit);
    // The menu was never attached to a window, which would have destroyed it along with itself.
    // Destroying it also frees its submenu.
    DestroyMenu(menu);

    struct Case {
        UINT Id;
        const char* Text;
    };
    // A command and its prompt share one number, as with ID_APP_EXIT. IDR_MAINFRAME names both the
    // menu and a string of several lines, of which LoadPrompt gives the first, the frame's title.
    const Case strings[] = {
        {IDS_APP_TITLE, ui::ApplicationName}, {IDR_MAINFRAME, ui::FrameTitle},
        {ID_APP_ABOUT, ui::PromptAbout},      {ID_APP_EXIT, ui::PromptExit},
        {IDS_IDLE_MESSAGE, ui::IdleMessage},  {ID_INDICATOR_CAP, ui::IndicatorCaps},
        {ID_INDICATOR_NUM, ui::IndicatorNum}, {ID_INDICATOR_SCRL, ui::IndicatorScroll},
    };
    for (const Case& c : strings) EXPECT_EQ(win32ui::LoadPrompt(c.Id), c.Text) << c.Id;
    EXPECT_EQ(win32ui::ApplicationName(), ui::ApplicationName);
}

}  // namespace
