// Drives the real window in a test: pumps its messages, records what the
// status bar shows and closes the message boxes and dialogs that come up.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/win32/desktop_session.h"

namespace harness {

// Handles messages until done() or the time is up; false on timeout.
inline bool PumpUntil(CDesktopSession& session, const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT) session.Dispatch(msg);
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline void Pump(CDesktopSession& session) {
    PumpUntil(session, [] { return true; });
}

// Every text put into the first pane of a status bar, in order.
class StatusRecorder {
public:
    explicit StatusRecorder(HWND statusBar) : Bar(statusBar) {
        Instance() = this;
        Base = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(Bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StatusRecorder::Proc)));
    }
    ~StatusRecorder() {
        if (IsWindow(Bar)) SetWindowLongPtrA(Bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Base));
        Instance() = nullptr;
    }
    std::vector<std::string> Texts;

private:
    static StatusRecorder*& Instance() {
        static StatusRecorder* instance = nullptr;
        return instance;
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        StatusRecorder* self = Instance();
        if (message == SB_SETTEXTA && LOBYTE(wParam) == 0 && lParam != 0)
            self->Texts.emplace_back(reinterpret_cast<const char*>(lParam));
        return CallWindowProcA(self->Base, hwnd, message, wParam, lParam);
    }
    HWND Bar;
    WNDPROC Base = nullptr;
};

// A dialog or message box of this process as it was seen.
struct SeenBox {
    std::string Caption;
    std::vector<std::string> Texts;  // texts of its static controls
    bool HasIcon = false;            // an icon control
    RECT Client{};
    RECT Window{};  // on the screen
    HWND Owner = nullptr;
    DWORD Thread = 0;
};

// Watches for dialog windows (message boxes, the About box) of this process,
// records them and presses their OK button.
class BoxCloser {
public:
    BoxCloser() : Watcher([this] { Watch(); }) {}
    ~BoxCloser() {
        Stop = true;
        Watcher.join();
    }
    std::vector<SeenBox> Seen() {
        std::lock_guard<std::mutex> lock(Mutex);
        return Boxes;
    }

private:
    void Watch() {
        while (!Stop) {
            EnumWindows(&BoxCloser::Found, reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    static BOOL CALLBACK Found(HWND hwnd, LPARAM self) {
        DWORD process = 0;
        const DWORD thread = GetWindowThreadProcessId(hwnd, &process);
        if (process != GetCurrentProcessId() || !IsWindowVisible(hwnd)) return TRUE;
        char className[64] = {};
        GetClassNameA(hwnd, className, sizeof(className));
        if (std::string(className) != "#32770") return TRUE;
        auto* closer = reinterpret_cast<BoxCloser*>(self);
        SeenBox box;
        box.Thread = thread;
        char text[512] = {};
        GetWindowTextA(hwnd, text, sizeof(text));
        box.Caption = text;
        GetClientRect(hwnd, &box.Client);
        GetWindowRect(hwnd, &box.Window);
        box.Owner = GetWindow(hwnd, GW_OWNER);
        EnumChildWindows(hwnd, &BoxCloser::Child, reinterpret_cast<LPARAM>(&box));
        {
            std::lock_guard<std::mutex> lock(closer->Mutex);
            closer->Boxes.push_back(box);
        }
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // Give it time to go before it is looked at again.
        for (int i = 0; i < 100 && IsWindow(hwnd) && IsWindowVisible(hwnd); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return TRUE;
    }
    static BOOL CALLBACK Child(HWND hwnd, LPARAM boxPointer) {
        auto* box = reinterpret_cast<SeenBox*>(boxPointer);
        char className[64] = {};
        GetClassNameA(hwnd, className, sizeof(className));
        if (std::string(className) != "Static") return TRUE;
        const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON) {
            if (SendMessageA(hwnd, STM_GETICON, 0, 0) != 0) box->HasIcon = true;
            return TRUE;
        }
        char text[512] = {};
        GetWindowTextA(hwnd, text, sizeof(text));
        if (text[0] != '\0') box->Texts.emplace_back(text);
        return TRUE;
    }

    std::mutex Mutex;
    std::vector<SeenBox> Boxes;
    std::atomic<bool> Stop{false};
    std::thread Watcher;
};

}  // namespace harness
