/*
 * Carries status texts and message box notices from the job's worker to the window's thread with
 * SendMessageA, which blocks the worker until the frame has handled them. Enter and Leave bracket
 * these calls and count them under the mutex that also guards the frame handle.
 */
#include "ui/win32/front_end.h"

#include "ui/win32/main_frame.h"
#include "ui/win32/report_view.h"
#include "ui/win32/win32_util.h"

void CWin32FrontEnd::SetFrame(HWND frame) {
    std::lock_guard<std::mutex> lock(Mutex);
    Frame = frame;
}

HWND CWin32FrontEnd::Enter() {
    std::lock_guard<std::mutex> lock(Mutex);
    // Test and count share one lock, so a call either shows up in CallsInFlight for Detach or gets
    // null here.
    if (Detached || Frame == nullptr) return nullptr;
    ++CallsInFlight;
    return Frame;
}

void CWin32FrontEnd::Leave() {
    std::lock_guard<std::mutex> lock(Mutex);
    --CallsInFlight;
}

void CWin32FrontEnd::Detach() {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Detached = true;
        Frame = nullptr;
    }
    // A call that began before may be waiting in SendMessage for this thread.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(Mutex);
            if (CallsInFlight == 0) return;
        }
        // Leave signals nothing, so the wait ends on a sent message or after 10 ms to read the
        // count again. The peek delivers the sent message; without it both threads would wait for
        // each other.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void CWin32FrontEnd::ShowStatus(const std::string& text) {
    HWND frame = Enter();
    if (frame == nullptr) return;
    SendMessageA(frame, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    Leave();
}

void CWin32FrontEnd::ShowMessage(const std::string& text, MessageIcon icon) {
    const UINT type = MB_OK | (icon == MessageIcon::Error         ? MB_ICONERROR
                               : icon == MessageIcon::Exclamation ? MB_ICONEXCLAMATION
                                                                  : 0u);
    const std::string caption = win32ui::ApplicationName();
    HWND frame = Enter();
    if (frame == nullptr) {
        MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
        return;
    }
    SendMessageA(frame, WM_APP_MESSAGE_BOX, 0, 0);
    MessageBoxA(frame, text.c_str(), caption.c_str(), type);
    SendMessageA(frame, WM_APP_MESSAGE_BOX, 1, 0);
    Leave();
}

const IncidentData* CWin32FrontEnd::GetIncidentData() { return &View.GetIncidentData(); }
