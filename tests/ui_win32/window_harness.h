// Drives the real window in a test: pumps its messages, sends it keys and
// clicks through the system's input queue, records what the status bar shows
// and closes the message boxes and dialogs that come up.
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

// Input as the operator makes it: through the system's input queue, which
// gives a click to the window under the pointer (or to the one that holds
// the capture) and keys to the focus. Each call returns once this thread has
// taken all the input from its queue.
inline bool InputTaken(CDesktopSession& session) {
    return PumpUntil(
        session, [] { return HIWORD(GetQueueStatus(QS_INPUT)) == 0; }, std::chrono::seconds(10));
}

inline void SendInputs(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

inline INPUT Key(WORD key, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = key;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(key, 0));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// Key strokes: each key pressed and released in turn, the held keys (Alt,
// Control) down around all of them.
inline std::vector<INPUT> Strokes(const std::vector<WORD>& keys, const std::vector<WORD>& held = {}) {
    std::vector<INPUT> inputs;
    for (WORD k : held) inputs.push_back(Key(k, false));
    for (WORD k : keys) {
        inputs.push_back(Key(k, false));
        inputs.push_back(Key(k, true));
    }
    for (auto k = held.rbegin(); k != held.rend(); ++k) inputs.push_back(Key(*k, true));
    return inputs;
}

inline std::vector<INPUT> Then(std::vector<INPUT> first, const std::vector<INPUT>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// All of the input at once (a menu's own loop takes what follows its
// opening), then handled.
inline bool Press(CDesktopSession& session, const std::vector<INPUT>& inputs) {
    SendInputs(inputs);
    return InputTaken(session);
}

// Letters and digits typed as the keyboard makes them.
inline bool Type(CDesktopSession& session, const std::string& text) {
    std::vector<WORD> keys;
    for (char c : text) keys.push_back(static_cast<WORD>(VkKeyScanA(c) & 0xFF));
    return Press(session, Strokes(keys));
}

// A left click at a point of the screen.
inline bool ClickAt(CDesktopSession& session, POINT screen) {
    SetCursorPos(screen.x, screen.y);
    INPUT down{};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    INPUT up = down;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInputs({down, up});
    return InputTaken(session);
}

// A left click in the middle of window.
inline bool ClickInto(CDesktopSession& session, HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    return ClickAt(session, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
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
        for (int i = 0; i < 1000 && IsWindow(hwnd) && IsWindowVisible(hwnd); ++i)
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
