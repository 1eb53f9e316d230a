#include "ui/win32/report_view.h"

#include <commctrl.h>

#include <string>

#include "job/casewright_doc.h"
#include "ui/resources.h"
#include "ui/win32/resource.h"
#include "ui/win32/win32_util.h"

namespace {

bool ReadPicker(HWND picker, platform::CalendarTime& value) {
    SYSTEMTIME st{};
    if (picker == nullptr || SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return false;
    return win32ui::FromSystemTime(st, value);
}

void WritePicker(HWND picker, platform::CalendarTime value) {
    SYSTEMTIME st{};
    if (picker != nullptr && win32ui::ToSystemTime(value, st))
        SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

std::string WindowText(HWND hwnd) {
    if (hwnd == nullptr) return std::string();
    const int length = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

// Posted to the form to align the date picker's calendar once it is open.
constexpr UINT WM_ALIGN_CALENDAR = WM_APP + 10;
// Posted to the form when the description has reached its limit: the
// operator is told once the edit control is done with the input.
constexpr UINT WM_DESCRIPTION_FULL = WM_APP + 11;
// Posted to the form when a menu or a button that took the mouse capture
// during a job has let it go.
constexpr UINT WM_RETAKE_CAPTURE = WM_APP + 12;

// The description holds what an operator may type or paste, far beyond the
// edit control's default of some 30,000 characters.
constexpr WPARAM kDescriptionLimit = 0x7FFFFFFE;
constexpr const char* kMessageDescriptionFull =
    "The Problem Description cannot take any more text. What did not fit has not been added.";

// Mouse buttons and wheels, in the client area or on the frame.
bool IsMouseButtonInput(UINT message) {
    return (message >= WM_LBUTTONDOWN && message <= WM_MOUSELAST) ||
           (message >= WM_NCLBUTTONDOWN && message <= WM_NCXBUTTONDBLCLK);
}

HCURSOR WaitCursor() { return LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)); }  // IDC_WAIT

// The dates the picker offers, as the command line's d= flag takes them.
void SetPickerRange(HWND picker) {
    SYSTEMTIME range[2] = {};
    range[0].wYear = static_cast<WORD>(ui::PickerFirstYear);
    range[0].wMonth = 1;
    range[0].wDay = 1;
    range[1].wYear = static_cast<WORD>(ui::PickerLastYear);
    range[1].wMonth = 12;
    range[1].wDay = 31;
    range[1].wHour = 23;
    range[1].wMinute = 59;
    range[1].wSecond = 59;
    SendMessageA(picker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
}

// F4 and Alt+Down (or Alt+Up) open a date picker's calendar, as in a combo box.
bool IsDropDownKey(const MSG& msg) {
    if (msg.message == WM_KEYDOWN) return msg.wParam == VK_F4 && GetKeyState(VK_MENU) >= 0;
    if (msg.message == WM_SYSKEYDOWN) return msg.wParam == VK_DOWN || msg.wParam == VK_UP;
    return false;
}

// What a click on the picker's drop-down button does.
void DropDown(HWND picker) {
    RECT client;
    GetClientRect(picker, &client);
    const LPARAM at = MAKELPARAM(client.right - 3, client.bottom / 2);
    SendMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(picker, WM_LBUTTONUP, 0, at);
}

// The drop-down under the picker, its right edge under the picker's, on the screen.
void AlignCalendarRight(HWND picker) {
    HWND calendar = reinterpret_cast<HWND>(SendMessageA(picker, DTM_GETMONTHCAL, 0, 0));
    if (calendar == nullptr) return;
    HWND dropDown = GetAncestor(calendar, GA_ROOT);
    RECT pickerRect, dropRect;
    GetWindowRect(picker, &pickerRect);
    GetWindowRect(dropDown, &dropRect);
    const int width = dropRect.right - dropRect.left;
    int x = pickerRect.right - width;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoA(MonitorFromWindow(picker, MONITOR_DEFAULTTONEAREST), &monitor) && x < monitor.rcWork.left)
        x = monitor.rcWork.left;
    SetWindowPos(dropDown, nullptr, x, pickerRect.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

CCasewrightView::CCasewrightView(const ui::FormStartValues& start) : Incident(ui::InitialIncident(start)) {}

CCasewrightView::~CCasewrightView() {
    if (Hwnd != nullptr && IsWindow(Hwnd)) DestroyWindow(Hwnd);
}

bool CCasewrightView::Create(HWND parent) {
    Parent = parent;
    Hwnd = CreateDialogParamA(win32ui::ResourceInstance(), MAKEINTRESOURCEA(IDD_CASEWRIGHT_FORM), parent,
                              &CCasewrightView::DialogProc, reinterpret_cast<LPARAM>(this));
    if (Hwnd == nullptr) {
        Parent = nullptr;
        return false;
    }
    RECT rect{0, 0, ui::FormWidth, ui::FormHeight};
    MapDialogRect(Hwnd, &rect);
    FormSize = SIZE{rect.right, rect.bottom};
    ActivityBar.Attach(Item(IDC_ACTIVITY_BAR));
    ActivityBar.SetBorder(true);  // the template's WS_BORDER
    SetPickerRange(Item(IDC_DATE));
    SendMessageA(Item(IDC_DESCRIPTION), EM_SETLIMITTEXT, kDescriptionLimit, 0);
    ShowWindow(Hwnd, SW_SHOW);
    return true;
}

INT_PTR CALLBACK CCasewrightView::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CCasewrightView* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CCasewrightView*>(lParam);
        self->Hwnd = hwnd;
        SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        return FALSE;  // the focus is placed by OnInitialUpdate
    }
    self = reinterpret_cast<CCasewrightView*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (self == nullptr) return FALSE;
    const INT_PTR result = self->HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, DWLP_USER, 0);
        self->Hwnd = nullptr;
        self->Parent = nullptr;
    }
    return result;
}

INT_PTR CCasewrightView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->idFrom == IDC_DATE && header->code == DTN_DROPDOWN) {
            // However the calendar was opened, Escape in it goes back to this date.
            SendMessageA(header->hwndFrom, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&DateAtDropDown));
            // Some pickers place the calendar only after telling: align it
            // now and once more when they are done.
            AlignCalendarRight(header->hwndFrom);
            PostMessageA(Hwnd, WM_ALIGN_CALENDAR, 0, 0);
        }
        return FALSE;
    }
    case WM_ALIGN_CALENDAR:
        AlignCalendarRight(Item(IDC_DATE));
        return TRUE;
    case WM_DESCRIPTION_FULL:
        DescriptionFullPending = false;
        SuspendCapture();
        ShowMessage(kMessageDescriptionFull, MB_OK | MB_ICONEXCLAMATION);
        ResumeCapture();
        return TRUE;
    case WM_RETAKE_CAPTURE:
        RetakeCapture();
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_CREATE_REPORT && HIWORD(wParam) == BN_CLICKED) {
            OnCreateReport();
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_DESCRIPTION && HIWORD(wParam) == EN_MAXTEXT) {
            // The control has taken what fits and dropped the rest.
            if (!DescriptionFullPending)
                DescriptionFullPending = PostMessageA(Hwnd, WM_DESCRIPTION_FULL, 0, 0) != FALSE;
            return TRUE;
        }
        // Enter and Escape (IDOK, IDCANCEL) mean nothing on the form.
        return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return TRUE;
    case WM_SETCURSOR:
        if (IsReportRunning() && !CaptureSuspended) {
            SetCursor(WaitCursor());
            SetWindowLongPtrA(Hwnd, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    default:
        break;
    }
    return FALSE;
}

bool CCasewrightView::UpdateData(bool saveAndValidate) {
    if (Hwnd == nullptr) return false;
    if (!saveAndValidate) {
        WritePicker(Item(IDC_DATE), Incident.Date);
        WritePicker(Item(IDC_TIME), Incident.Time);
        SetDlgItemTextA(Hwnd, IDC_ERROR_CODE, Incident.ErrorCode.c_str());
        SetDlgItemTextA(Hwnd, IDC_DESCRIPTION, Incident.Description.c_str());
        CheckDlgButton(Hwnd, IDC_SPLIT_ARCHIVE, SplitChoice ? BST_CHECKED : BST_UNCHECKED);
        return true;
    }
    IncidentData read;
    if (!ReadPicker(Item(IDC_DATE), read.Date) || !ReadPicker(Item(IDC_TIME), read.Time)) return false;
    read.ErrorCode = WindowText(Item(IDC_ERROR_CODE));
    read.Description = WindowText(Item(IDC_DESCRIPTION));
    Incident = std::move(read);
    SplitChoice = IsDlgButtonChecked(Hwnd, IDC_SPLIT_ARCHIVE) == BST_CHECKED ? 1 : 0;
    return true;
}

void CCasewrightView::OnInitialUpdate() {
    UpdateData(false);
    // The focus goes there when the frame is activated (RestoreFocus).
    SavedFocus = Item(ui::InitialFocusControl(Incident));
    if (Parent != nullptr && IsWindowVisible(Parent)) SetFocus(SavedFocus);
}

bool CCasewrightView::IsReportRunning() const { return Running || (Document != nullptr && Document->IsJobRunning()); }

void CCasewrightView::ShowMessage(const char* text, UINT type) {
    HWND owner = Parent != nullptr ? Parent : Hwnd;
    MessageBoxA(owner, text, win32ui::ApplicationName().c_str(), type);
}

void CCasewrightView::OnCreateReport() {
    // A press that reaches the form while a job exists (from the keyboard)
    // changes nothing: the job reads the input as it was at its start. The
    // button has taken and let go of the mouse capture for its press.
    if (Document == nullptr) return;
    if (IsReportRunning()) {
        PostMessageA(Hwnd, WM_RETAKE_CAPTURE, 0, 0);
        return;
    }

    SetCapture(Hwnd);
    SavedCursor = SetCursor(WaitCursor());

    if (!UpdateData(true)) {
        // The pickers hold a date and time that no calendar time matches.
        ReleaseCapture();
        SetCursor(SavedCursor);
        ShowMessage(ui::MessageCannotReadDateTime, MB_OK);
        return;
    }
    if (const auto missing = ui::FindMissingInput(Incident)) {
        SetFocus(Item(missing->FocusControl));
        ReleaseCapture();
        SetCursor(SavedCursor);
        ShowMessage(missing->Message, MB_OK);
        return;
    }

    ActivityBar.SetUpForReport();
    if (HWND bar = ActivityBar.GetSafeHwnd()) {
        ShowWindow(bar, SW_SHOW);
        RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    }

    SetTimer(Hwnd, ui::ReportTimerId, ui::ReportTimerInterval, nullptr);
    Running = true;
    if (!Document->StartReport(SplitChoice != 0)) {
        // No thread or no event: nothing will ever report done.
        EndRunning();
        ShowMessage(ui::MessageCannotStart, MB_OK | MB_ICONERROR);
    }
}

void CCasewrightView::EndRunning() {
    KillTimer(Hwnd, ui::ReportTimerId);
    Running = false;
    if (HWND bar = ActivityBar.GetSafeHwnd()) ShowWindow(bar, SW_HIDE);
    if (!CaptureSuspended && GetCapture() == Hwnd) ReleaseCapture();
    CaptureSuspended = false;
    SetCursor(SavedCursor);
}

void CCasewrightView::OnTimer(UINT_PTR) {
    ActivityBar.StepIt();
    if (Document == nullptr) return;
    const ui::ReportTick tick = ui::OnReportTick(*Document, ClosePending);
    if (tick == ui::ReportTick::Running) return;
    EndRunning();
    if (tick == ui::ReportTick::EndedAndClose && Parent != nullptr) PostMessageA(Parent, WM_CLOSE, 0, 0);
}

bool CCasewrightView::PreTranslateMessage(MSG& msg) {
    if (Hwnd == nullptr) return false;
    // While a job runs, clicks on the program's windows do nothing, even
    // when a menu or a button has taken the capture from the form and let
    // it go; the keyboard stays usable.
    if (IsReportRunning() && IsMouseButtonInput(msg.message)) return true;
    const bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                       (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
    if (!input) return false;
    HWND date = Item(IDC_DATE);
    HWND calendar = date != nullptr ? reinterpret_cast<HWND>(SendMessageA(date, DTM_GETMONTHCAL, 0, 0)) : nullptr;
    if (calendar != nullptr && (msg.hwnd == calendar || IsChild(calendar, msg.hwnd)) &&
        (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) {
        // The open calendar closes by keyboard as it opened, or with Enter;
        // Escape also takes back what the arrow keys chose in it.
        const bool escape = msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE;
        const bool enter = msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
        if (!escape && !enter && !IsDropDownKey(msg)) return false;
        DropDown(date);
        if (escape) SendMessageA(date, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&DateAtDropDown));
        SetFocus(date);
        return true;
    }
    if (msg.hwnd != Hwnd && !IsChild(Hwnd, msg.hwnd)) return false;
    if (date != nullptr && (msg.hwnd == date || IsChild(date, msg.hwnd)) && IsDropDownKey(msg)) {
        DropDown(date);
        AlignCalendarRight(date);
        return true;
    }
    return IsDialogMessageA(Hwnd, &msg) != FALSE;
}

void CCasewrightView::SaveFocus() {
    HWND focus = GetFocus();
    if (Hwnd != nullptr && focus != nullptr && IsChild(Hwnd, focus)) SavedFocus = focus;
}

void CCasewrightView::RestoreFocus() {
    if (Hwnd == nullptr) return;
    if (SavedFocus == nullptr || !IsWindow(SavedFocus) || !IsChild(Hwnd, SavedFocus))
        SavedFocus = GetNextDlgTabItem(Hwnd, nullptr, FALSE);
    if (SavedFocus != nullptr) SetFocus(SavedFocus);
}

void CCasewrightView::SuspendCapture() {
    if (!Running || CaptureSuspended) return;
    CaptureSuspended = true;
    if (GetCapture() == Hwnd) ReleaseCapture();
    SetCursor(SavedCursor);
}

void CCasewrightView::ResumeCapture() {
    if (!CaptureSuspended) return;
    CaptureSuspended = false;
    if (!Running || Hwnd == nullptr || !IsWindowVisible(Hwnd)) return;
    SetCapture(Hwnd);
    SetCursor(WaitCursor());
}

void CCasewrightView::OnMenuLoopEnded() {
    // The menu has released the capture, or does so on its way out.
    if (IsReportRunning() && Hwnd != nullptr) PostMessageA(Hwnd, WM_RETAKE_CAPTURE, 0, 0);
}

void CCasewrightView::RetakeCapture() {
    if (!Running || CaptureSuspended || Hwnd == nullptr || !IsWindowVisible(Hwnd) || GetCapture() == Hwnd) return;
    SetCapture(Hwnd);
    SetCursor(WaitCursor());
}

void CCasewrightView::OnFrameHidden() {
    if (Hwnd != nullptr && GetCapture() == Hwnd) ReleaseCapture();
}

void CCasewrightView::OnFrameDestroy() {
    if (Hwnd == nullptr) return;
    KillTimer(Hwnd, ui::ReportTimerId);
    if (GetCapture() == Hwnd) ReleaseCapture();
    Running = false;
}
