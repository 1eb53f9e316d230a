/*
 * Runs the top-level window around the report form: it registers the class, builds the status bar
 * and form inside WM_CREATE, and routes later messages through WindowProc to HandleMessage. Layout
 * goes from the status bar upwards: the bar places itself, its panes are measured, and the form
 * gets the height that is left. Focus, mouse capture and closing are handed to the view, which
 * knows whether a job runs. The window handle is valid from WM_NCCREATE until WM_NCDESTROY has
 * been handled.
 */
#include "ui/win32/main_frame.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/win32/report_view.h"
#include "ui/win32/resource.h"
#include "ui/win32/win32_util.h"

namespace {

const char* const kFrameClass = "Casewright.MainFrame";

// The lock-key panes, left to right after the message pane.
struct Indicator {
    UINT TextId;
    int VirtualKey;
};
// The order matters: entry i belongs to status bar pane i + 1 and to IndicatorText[i], since pane
// 0 holds the message.
constexpr Indicator kIndicators[3] = {
    {ID_INDICATOR_CAP, VK_CAPITAL},
    {ID_INDICATOR_NUM, VK_NUMLOCK},
    {ID_INDICATOR_SCRL, VK_SCROLL},
};

bool RegisterFrameClass(HINSTANCE instance, WNDPROC windowProc) {
    WNDCLASSEXA wc{};
    // A class can be registered once per module, so a later frame in the same process reuses the
    // existing one.
    if (GetClassInfoExA(instance, kFrameClass, &wc)) return true;
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    wc.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFrameClass;
    return RegisterClassExA(&wc) != 0;
}

}  // namespace

CMainFrame::~CMainFrame() {
    if (Hwnd != nullptr && IsWindow(Hwnd)) DestroyWindow(Hwnd);
}

bool CMainFrame::Create() {
    HINSTANCE instance = win32ui::ResourceInstance();
    if (!RegisterFrameClass(instance, &CMainFrame::WindowProc)) return false;
    // The caption is the title part of the document string, alone.
    std::string title = win32ui::LoadPrompt(IDR_MAINFRAME);
    if (title.empty()) title = win32ui::ApplicationName();
    HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    // The last argument hands this object to WM_NCCREATE. WM_CREATE also runs inside this call, so
    // the status bar and form exist once it returns a handle.
    HWND hwnd =
        CreateWindowExA(0, kFrameClass, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, menu, instance, this);
    if (hwnd == nullptr) {
        if (menu != nullptr) DestroyMenu(menu);
        Hwnd = nullptr;
        return false;
    }
    return true;
}

LRESULT CALLBACK CMainFrame::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CMainFrame* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<CMainFrame*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        self->Hwnd = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        // A message that arrives before WM_NCCREATE, such as WM_GETMINMAXINFO, finds no object
        // here and gets the default handling.
        self = reinterpret_cast<CMainFrame*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (self == nullptr) return DefWindowProcA(hwnd, message, wParam, lParam);
    const LRESULT result = self->HandleMessage(message, wParam, lParam);
    // This is the last message a window receives. Clearing the handles afterwards keeps the
    // destructor and the status bar methods from using a window that is gone.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        self->Hwnd = nullptr;
        self->StatusBar = nullptr;
    }
    return result;
}

bool CMainFrame::OnCreate() {
    StatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDW_STATUS_BAR)),
                                win32ui::ResourceInstance(), nullptr);
    if (StatusBar == nullptr) return false;
    SetPanes();
    if (SendMessageA(StatusBar, SB_GETPARTS, 0, 0) != 4) return false;
    SetMessageText(win32ui::LoadResourceString(IDS_IDLE_MESSAGE));
    UpdateIndicators();
    return View.Create(Hwnd);
}

void CMainFrame::SetPanes() {
    // The lock-key panes are as wide as their texts; the message pane takes
    // what is left.
    int widths[3] = {};
    HDC dc = GetDC(StatusBar);
    HGDIOBJ oldFont = nullptr;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(StatusBar, WM_GETFONT, 0, 0));
    if (font != nullptr) oldFont = SelectObject(dc, font);
    for (int i = 0; i < 3; ++i) {
        const std::string text = win32ui::LoadResourceString(kIndicators[i].TextId);
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        // Adds room for borders and a small margin: a text 25 pixels wide with an edge metric of 2
        // gives 25 + 8 + 4 = 37.
        widths[i] = size.cx + 4 * GetSystemMetrics(SM_CXEDGE) + 4;
    }
    if (oldFont != nullptr) SelectObject(dc, oldFont);
    ReleaseDC(StatusBar, dc);

    RECT client{};
    GetClientRect(Hwnd, &client);
    int edges[4];
    // Each edge is the right end of its pane, and -1 extends the last pane to the window's border.
    // With a client width of 400 and widths 37, 40 and 38, the other edges become 285, 322 and
    // 362.
    edges[3] = -1;
    edges[2] = client.right - widths[2];
    edges[1] = edges[2] - widths[1];
    edges[0] = edges[1] - widths[0];
    for (int& e : edges)
        if (e != -1 && e < 0) e = 0;
    SendMessageA(StatusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges));
}

void CMainFrame::OnInitialUpdate() {
    View.OnInitialUpdate();
    RecalcLayout();
    const SIZE form = View.GetFormSize();
    ShrinkToFit(form.cx, form.cy);
}

bool CMainFrame::IsClosePending() const { return View.IsClosePending(); }

void CMainFrame::RecalcLayout() {
    if (Hwnd == nullptr) return;
    if (StatusBar != nullptr) {
        // The status bar moves itself to the bottom of its parent on WM_SIZE and ignores the sizes
        // passed. This comes before its height is read below.
        SendMessageA(StatusBar, WM_SIZE, 0, 0);
        SetPanes();
    }
    RECT client{};
    GetClientRect(Hwnd, &client);
    RECT bar{};
    if (StatusBar != nullptr) GetWindowRect(StatusBar, &bar);
    const int barHeight = static_cast<int>(bar.bottom - bar.top);
    if (HWND form = View.GetSafeHwnd())
        MoveWindow(form, 0, 0, client.right, std::max(0, static_cast<int>(client.bottom) - barHeight), TRUE);
}

void CMainFrame::ShrinkToFit(int formWidth, int formHeight) {
    RECT bar{};
    if (StatusBar != nullptr) GetWindowRect(StatusBar, &bar);
    RECT current{};
    GetWindowRect(Hwnd, &current);
    RECT client{};
    GetClientRect(Hwnd, &client);
    // Measure the non-client part (caption, menu bar, border) as it is.
    const int currentWidth = static_cast<int>(current.right - current.left);
    const int currentHeight = static_cast<int>(current.bottom - current.top);
    const int barHeight = static_cast<int>(bar.bottom - bar.top);
    // The frame's own share is the window width less the client width. An 800 pixel window with a
    // 784 pixel client has 16, so a 500 pixel form gives 516, while a 900 pixel form would need
    // 916 and leaves 800.
    const int width = std::min(currentWidth, formWidth + currentWidth - static_cast<int>(client.right));
    const int height =
        std::min(currentHeight, formHeight + barHeight + currentHeight - static_cast<int>(client.bottom));
    SetWindowPos(Hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Called directly because no WM_SIZE arrives when the size stays the same.
    RecalcLayout();
}

void CMainFrame::SetMessageText(const std::string& text) {
    if (StatusBar != nullptr) SendMessageA(StatusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string CMainFrame::GetPaneText(int pane) const {
    if (StatusBar == nullptr) return std::string();
    const LRESULT info = SendMessageA(StatusBar, SB_GETTEXTLENGTHA, static_cast<WPARAM>(pane), 0);
    // The length excludes the terminating zero that SB_GETTEXTA writes, hence one more byte, which
    // the resize below cuts off again.
    std::string text(LOWORD(info) + 1, '\0');
    SendMessageA(StatusBar, SB_GETTEXTA, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(info));
    return text;
}

void CMainFrame::UpdateIndicators() {
    if (StatusBar == nullptr) return;
    for (int i = 0; i < 3; ++i) {
        // The low bit of the key state is the toggle, on or off; whether the key is held down is
        // in the high bit.
        const bool on = (GetKeyState(kIndicators[i].VirtualKey) & 1) != 0;
        std::string text = on ? win32ui::LoadResourceString(kIndicators[i].TextId) : std::string();
        // This runs at every idle moment, so an unchanged pane is left alone and not redrawn.
        if (text == IndicatorText[i]) continue;
        IndicatorText[i] = text;
        SendMessageA(StatusBar, SB_SETTEXTA, static_cast<WPARAM>(i + 1), reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void CMainFrame::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    if (flags == 0xFFFF && menu == nullptr) {
        // The menu has closed.
        SetMessageText(win32ui::LoadResourceString(IDS_IDLE_MESSAGE));
    } else if (item == 0 || (flags & (MF_SEPARATOR | MF_POPUP)) != 0) {
        // For a submenu, item is a position and not a command number, so it must not be used to
        // look up a prompt.
        SetMessageText(std::string());
    } else if (item >= 0xF000 && item < 0xF1F0) {
        // System menu commands have their prompts at 0xEF00 + (SC_xxx - 0xF000) / 16.
        SetMessageText(win32ui::LoadPrompt(IDS_SC_FIRST + ((item - 0xF000) >> 4)));
    } else {
        SetMessageText(win32ui::LoadPrompt(item));
    }
}

void CMainFrame::OnClose() {
    // The worker may be waiting for this window to take a status text or to
    // own a message box: the window goes out of sight at once but stays and
    // keeps handling messages until the job is done; the form then closes it.
    if (View.IsReportRunning()) {
        View.CloseWhenDone();
        ShowWindow(Hwnd, SW_HIDE);
        View.OnFrameHidden();
        return;
    }
    // Also reached by the WM_CLOSE that the form posts after a job has ended, as no job is running
    // by then.
    DestroyWindow(Hwnd);
}

namespace {

// Centres window over its owner (the main window), inside the owner's screen.
void CenterOverOwner(HWND window) {
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner == nullptr) return;
    RECT box, over;
    GetWindowRect(window, &box);
    GetWindowRect(owner, &over);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // Halves the space left over: an owner from 100 to 900 and a box 300 wide give (100 + 900 -
    // 300) / 2 = 350, which leaves 250 on both sides.
    int x = (over.left + over.right - width) / 2;
    int y = (over.top + over.bottom - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoA(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // The left limit is applied last, so a box wider than the work area keeps its left edge
        // visible. With a work area from 0 to 1920 and a width of 300, an x of 1700 becomes 1620.
        x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - width));
        y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - height));
    }
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        CenterOverOwner(dialog);
        // TRUE lets the dialog manager give the focus to the first control.
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

void CMainFrame::ShowAboutBox() {
    DialogBoxParamA(win32ui::ResourceInstance(), MAKEINTRESOURCEA(IDD_ABOUTBOX), Hwnd, AboutDialogProc, 0);
}

LRESULT CMainFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Returning -1 makes CreateWindowExA destroy the window and return null, which Create
        // reports as false.
        return OnCreate() ? 0 : -1;
    case WM_SIZE:
        RecalcLayout();
        return 0;
    case WM_SETMESSAGESTRING:
        // A string number takes precedence over a text, and two zeros leave the pane as it is. The
        // text belongs to the sender, so the message has to be sent, not posted.
        if (wParam != 0)
            SetMessageText(win32ui::LoadPrompt(static_cast<UINT>(wParam)));
        else if (lParam != 0)
            SetMessageText(reinterpret_cast<const char*>(lParam));
        return 0;
    case WM_APP_MESSAGE_BOX:
        // Mouse capture belongs to a thread, so the worker cannot release or take it itself and
        // asks this window's thread to do it.
        if (wParam == 0)
            View.SuspendCapture();
        else
            View.ResumeCapture();
        return 0;
    case WM_MENUSELECT:
        OnMenuSelect(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
        return 0;
    case WM_SETCURSOR:
        // The status bar shows the wait cursor too while a job runs.
        if (LOWORD(lParam) == HTCLIENT && View.IsReportRunning()) {
            SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
            return TRUE;
        }
        break;
    case WM_EXITMENULOOP:
        View.OnMenuLoopEnded();
        break;
    case WM_ENTERIDLE:
        // Menus and modal dialogs run their own message loops, which bypass the session's OnIdle;
        // this message keeps the lock-key panes current meanwhile.
        UpdateIndicators();
        return 0;
    case WM_ACTIVATE:
        // The focus is still inside the form at this point. On activation the default handling
        // focuses the frame, and WM_SETFOCUS then passes the focus back to the saved control.
        if (LOWORD(wParam) == WA_INACTIVE) View.SaveFocus();
        break;
    case WM_SETFOCUS:
        View.RestoreFocus();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_APP_ABOUT:
            ShowAboutBox();
            return 0;
        case ID_APP_EXIT:
            // Takes the same path as the close box, so a running job delays the exit here too.
            SendMessageA(Hwnd, WM_CLOSE, 0, 0);
            return 0;
        default:
            break;
        }
        break;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_DESTROY:
        // A parent gets WM_DESTROY before its children are destroyed, so the form can still stop
        // its timer and release the capture.
        View.OnFrameDestroy();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    // Hwnd is still set during WM_NCDESTROY, because WindowProc clears it only after this method
    // returns.
    return DefWindowProcA(Hwnd, message, wParam, lParam);
}
