/*
 * Wires the form, frame, worker link and document together, shows the frame and pumps its
 * messages. Create must succeed before Run, because the loop ends on the quit message that the
 * frame posts when it is destroyed.
 */
#include "ui/win32/desktop_session.h"

CDesktopSession::CDesktopSession(const ui::FormStartValues& start)
    : ViewWindow(start),
      FrameWindow(ViewWindow),
      FrontEnd(ViewWindow),
      Doc(std::make_unique<CCasewrightDoc>(&FrontEnd)) {
    ViewWindow.SetDocument(Doc.get());
}

CDesktopSession::~CDesktopSession() {
    FrontEnd.Detach();
    ViewWindow.SetDocument(nullptr);
    Doc.reset();  // waits for a job that is still running; it no longer needs the window
    if (HWND frame = FrameWindow.GetSafeHwnd()) DestroyWindow(frame);
}

bool CDesktopSession::Create(int showCommand) {
    if (!FrameWindow.Create()) return false;
    FrontEnd.SetFrame(FrameWindow.GetSafeHwnd());
    FrameWindow.OnInitialUpdate();
    ShowWindow(FrameWindow.GetSafeHwnd(), showCommand);
    UpdateWindow(FrameWindow.GetSafeHwnd());
    ViewWindow.RestoreFocus();
    return true;
}

void CDesktopSession::Dispatch(MSG& msg) {
    if (ViewWindow.PreTranslateMessage(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

void CDesktopSession::OnIdle() { FrameWindow.UpdateIndicators(); }

int CDesktopSession::Run() {
    MSG msg{};
    for (;;) {
        // The peek leaves the message queued for GetMessageA below, so idle work runs just before
        // each wait on an empty queue and takes nothing from it.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) OnIdle();
        const BOOL result = GetMessageA(&msg, nullptr, 0, 0);
        if (result == 0) return static_cast<int>(msg.wParam);
        if (result == -1) return 1;
        Dispatch(msg);
    }
}
