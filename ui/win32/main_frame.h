// The main frame: caption, system menu and minimize box only, menu 128,
// icon 128, the report form above a status bar with four panes.
#pragma once

#include <windows.h>

#include <string>

class CCasewrightView;

// The class library's set-message-string message: wParam 0 and lParam a
// zero-terminated text, or wParam the number of a string resource.
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
// From the report job's worker, before (wParam 0) and after (wParam 1) it
// shows a message box owned by the frame.
constexpr UINT WM_APP_MESSAGE_BOX = WM_APP + 1;

class CMainFrame {
public:
    explicit CMainFrame(CCasewrightView& view) : View(view) {}
    ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Creates the window (hidden) with its status bar and the form; false
    // when any of them cannot be created.
    bool Create();
    HWND GetSafeHwnd() const { return Hwnd; }
    HWND GetStatusBar() const { return StatusBar; }

    // Once, before the frame is first shown: the form's initial update, then
    // the frame fitted to the form.
    void OnInitialUpdate();

    // Lays out the form above the status bar.
    void RecalcLayout();
    // Shrinks the frame, never enlarging it, so that its client area holds
    // a form of the given size above the status bar.
    void ShrinkToFit(int formWidth, int formHeight);

    // Pane 1 (the message pane).
    void SetMessageText(const std::string& text);
    std::string GetPaneText(int pane) const;
    // Brings the lock-key panes up to date; called when the thread is idle.
    void UpdateIndicators();

    // A close request while a report job runs is kept by the form until the job is done.
    bool IsClosePending() const;

    // The About box (modal).
    void ShowAboutBox();

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnCreate();
    void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    void OnClose();
    void SetPanes();

    CCasewrightView& View;
    HWND Hwnd = nullptr;
    HWND StatusBar = nullptr;
    std::string IndicatorText[3];
};
