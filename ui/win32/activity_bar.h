// The activity bar on the form: a progress control (control 1007 of form
// 101) whose drawing is replaced by the band of the shared model, painted
// through GDI into an off-screen bitmap.
#pragma once

#include <windows.h>

#include <cstdint>

#include "ui/activity_bar_model.h"

class CActivityBar {
public:
    CActivityBar() = default;
    ~CActivityBar();
    CActivityBar(const CActivityBar&) = delete;
    CActivityBar& operator=(const CActivityBar&) = delete;

    // Takes over the drawing and the position requests of an existing
    // progress control. The model's option bits are kept in its window style.
    bool Attach(HWND control);
    void Detach();
    HWND GetSafeHwnd() const { return Hwnd; }

    // A one-pixel line in the window-frame colour around the bar. The common
    // control drops the border its dialog template gives it (the client edge
    // the dialog manager makes of WS_BORDER), so the owner asks for it here.
    void SetBorder(bool on);

    ui::CActivityBarModel& Model() { return BarModel; }

    // What the form does with the bar.
    void SetBackgroundColor(COLORREF color);
    void SetBandColors(int count, const COLORREF* colors);
    // Adds and removes option bits; flags are SetWindowPos flags (for example
    // SWP_FRAMECHANGED) applied when not 0.
    void ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    void SetLabelFormat(const char* format, DWORD flags);
    // The form's look while a report runs, with the frame redrawn.
    void SetUpForReport();
    void StepIt();

    // Draws the whole control into dc (client coordinates).
    void Draw(HDC dc, const RECT& client);

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    // The border line, drawn into a device context of the whole window.
    void DrawBorder(HDC dc);
    // After a position request: keep the window style in step with the
    // model's mirror bit and repaint what changed.
    void AfterMove(int previous, bool repaintAll);
    void SyncStyleToWindow();

    HWND Hwnd = nullptr;
    WNDPROC BaseProc = nullptr;
    bool Border = false;
    ui::CActivityBarModel BarModel{static_cast<ui::Rgb>(GetSysColor(COLOR_ACTIVECAPTION)),
                                   static_cast<ui::Rgb>(GetSysColor(COLOR_BTNFACE))};
};
