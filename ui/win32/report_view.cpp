#include "ui/win32/report_view.h"

#include <commctrl.h>

#include <string>

#include "job/casewright_doc.h"
#include "ui/win32/main_frame.h"
#include "ui/win32/resource.h"
#include "ui/win32/win32_util.h"

namespace {

const char* const kEnterErrorCode = "Please enter an Error Code!";
const char* const kEnterDescription = "Please enter a Problem Description!";
const char* const kCannotStart = "The report could not be started.";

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

HCURSOR WaitCursor() { return LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)); }   // IDC_WAIT

}  // namespace

CCasewrightView::CCasewrightView(const CCasewrightApp& app) : App(app) {
    Incident.Date = app.InitialDate;
    Incident.Time = app.InitialTime;
    Incident.ErrorCode = app.InitialErrorCode;
}

CCasewrightView::~CCasewrightView() {
    if (Hwnd != nullptr && IsWindow(Hwnd)) DestroyWindow(Hwnd);
}

bool CCasewrightView::Create(HWND parent) {
    Hwnd = CreateDialogParamA(win32ui::ResourceInstance(), MAKEINTRESOURCEA(IDD_CASEWRIGHT_FORM), parent,
                              &CCasewrightView::DialogProc, reinterpret_cast<LPARAM>(this));
    if (Hwnd == nullptr) return false;
    RECT rect{0, 0, 286, 185};
    MapDialogRect(Hwnd, &rect);
    FormSize = SIZE{rect.right, rect.bottom};
    ActivityBar.Attach(Item(IDC_ACTIVITY_BAR));
    ShowWindow(Hwnd, SW_SHOW);
    return true;
}

INT_PTR CALLBACK CCasewrightView::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CCasewrightView* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CCasewrightView*>(lParam);
        self->Hwnd = hwnd;
        SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        return FALSE;   // the focus is placed by OnInitialUpdate
    }
    self = reinterpret_cast<CCasewrightView*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (self == nullptr) return FALSE;
    const INT_PTR result = self->HandleMessage(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, DWLP_USER, 0);
        self->Hwnd = nullptr;
    }
    return result;
}

INT_PTR CCasewrightView::HandleMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_CREATE_REPORT && HIWORD(wParam) == BN_CLICKED) {
            OnCreateReport();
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
    if (Frame != nullptr) {
        Frame->RecalcLayout();
        Frame->ShrinkToFit(FormSize.cx, FormSize.cy);
    }
    // The focus goes there when the frame is activated (RestoreFocus).
    SavedFocus = Item(Incident.ErrorCode.empty() ? IDC_ERROR_CODE : IDC_DESCRIPTION);
    if (Frame != nullptr && IsWindowVisible(Frame->GetSafeHwnd())) SetFocus(SavedFocus);
}

bool CCasewrightView::IsReportRunning() const {
    return Running || (Document != nullptr && Document->IsJobRunning());
}

void CCasewrightView::ShowMessage(const char* text, UINT type) {
    HWND owner = Frame != nullptr && Frame->GetSafeHwnd() != nullptr ? Frame->GetSafeHwnd() : Hwnd;
    MessageBoxA(owner, text, win32ui::ApplicationName().c_str(), type);
}

void CCasewrightView::OnCreateReport() {
    // A press that reaches the form while a job exists (from the keyboard)
    // changes nothing: the job reads the input as it was at its start.
    if (Document == nullptr || IsReportRunning()) return;

    SetCapture(Hwnd);
    SavedCursor = SetCursor(WaitCursor());

    if (!UpdateData(true)) {
        ReleaseCapture();
        SetCursor(SavedCursor);
        return;
    }
    if (Incident.ErrorCode.empty() || Incident.Description.empty()) {
        const bool noCode = Incident.ErrorCode.empty();
        SetFocus(Item(noCode ? IDC_ERROR_CODE : IDC_DESCRIPTION));
        ReleaseCapture();
        SetCursor(SavedCursor);
        ShowMessage(noCode ? kEnterErrorCode : kEnterDescription, MB_OK);
        return;
    }

    const COLORREF grey = RGB(192, 192, 192);
    const COLORREF colors[3] = {grey, RGB(200, 0, 0), grey};
    ActivityBar.SetBackgroundColor(grey);
    ActivityBar.SetBandColors(3, colors);
    ActivityBar.ModifyStyle(0, ui::CActivityBarModel::BandStyle | ui::CActivityBarModel::StretchStyle,
                            SWP_FRAMECHANGED);
    ActivityBar.SetLabelFormat(nullptr, 0);
    if (HWND bar = ActivityBar.GetSafeHwnd()) {
        ShowWindow(bar, SW_SHOW);
        RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    }

    SetTimer(Hwnd, ReportTimer, ReportTimerInterval, nullptr);
    Running = true;
    if (!Document->StartReport(SplitChoice != 0)) {
        // No thread or no event: nothing will ever report done.
        EndRunning();
        ShowMessage(kCannotStart, MB_OK | MB_ICONERROR);
    }
}

void CCasewrightView::EndRunning() {
    KillTimer(Hwnd, ReportTimer);
    Running = false;
    if (HWND bar = ActivityBar.GetSafeHwnd()) ShowWindow(bar, SW_HIDE);
    if (!CaptureSuspended && GetCapture() == Hwnd) ReleaseCapture();
    CaptureSuspended = false;
    SetCursor(SavedCursor);
}

void CCasewrightView::OnTimer(UINT_PTR) {
    ActivityBar.StepIt();
    if (Document == nullptr || !Document->IsReportDone()) return;
    Document->StopReport();
    EndRunning();
    if (Frame != nullptr && Frame->GetSafeHwnd() != nullptr &&
        (Document->IsAutoCloseEnabled() || Frame->IsClosePending()))
        PostMessageA(Frame->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

bool CCasewrightView::PreTranslateMessage(MSG& msg) {
    if (Hwnd == nullptr) return false;
    const bool input = (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                       (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST);
    if (!input) return false;
    if (msg.hwnd != Hwnd && !IsChild(Hwnd, msg.hwnd)) return false;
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

void CCasewrightView::OnFrameHidden() {
    if (Hwnd != nullptr && GetCapture() == Hwnd) ReleaseCapture();
}

void CCasewrightView::OnFrameDestroy() {
    if (Hwnd == nullptr) return;
    KillTimer(Hwnd, ReportTimer);
    if (GetCapture() == Hwnd) ReleaseCapture();
    Running = false;
}
