// The report form (dialog resource 101) that fills the main frame above the
// status bar: it holds the operator's input, starts the report job, animates
// the activity bar on a 100 ms timer while the job runs and ends the job when
// it is done. It keeps a close request made while the job runs and closes
// the frame (its parent window) once the job is done; it knows the frame only
// as that window.
#pragma once

#include <windows.h>

#include "report/report_types.h"
#include "ui/report_form.h"
#include "ui/win32/activity_bar.h"

class CCasewrightDoc;

class CCasewrightView {
public:
    explicit CCasewrightView(const ui::FormStartValues& start);
    ~CCasewrightView();
    CCasewrightView(const CCasewrightView&) = delete;
    CCasewrightView& operator=(const CCasewrightView&) = delete;

    void SetDocument(CCasewrightDoc* document) { Document = document; }

    // Creates the form as a child of the frame (parent).
    bool Create(HWND parent);
    HWND GetSafeHwnd() const { return Hwnd; }
    // Size of the form in pixels (the template's dialog units in its font).
    SIZE GetFormSize() const { return FormSize; }

    // Once, when the form is first shown: fields to controls, the focus
    // placed (the frame then fits itself to the form).
    void OnInitialUpdate();

    // The operator's input as the report job reads it.
    const IncidentData& GetIncidentData() const { return Incident; }
    // From "Create Report" until the timer tick that ends the job.
    bool IsReportRunning() const;
    // A close request while a job runs: the frame is closed when the job is done.
    void CloseWhenDone() { ClosePending = true; }
    bool IsClosePending() const { return ClosePending; }

    CActivityBar& GetActivityBar() { return ActivityBar; }

    // Keyboard navigation between the form's controls; true when taken.
    bool PreTranslateMessage(MSG& msg);

    // Focus kept while the frame is inactive.
    void SaveFocus();
    void RestoreFocus();

    // A message box of the worker is up: the mouse must reach it.
    void SuspendCapture();
    void ResumeCapture();
    // The frame's menu loop has ended (it took the mouse capture).
    void OnMenuLoopEnded();

    // The frame is out of sight until the job ends, or going away.
    void OnFrameHidden();
    void OnFrameDestroy();

    // Handlers, public so that the window procedure can reach them.
    void OnCreateReport();
    void OnTimer(UINT_PTR id);

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Fields to controls (false) or controls to fields (true); false when a
    // control cannot be read.
    bool UpdateData(bool saveAndValidate);
    void ShowMessage(const char* text, UINT type);
    void EndRunning();
    // The form holds the capture again while a job runs, after a menu or a
    // button took it.
    void RetakeCapture();
    HWND Item(int id) const { return GetDlgItem(Hwnd, id); }

    CCasewrightDoc* Document = nullptr;
    HWND Parent = nullptr;  // the frame's window, while the form exists
    HWND Hwnd = nullptr;
    SIZE FormSize{};

    IncidentData Incident;
    int SplitChoice = 0;
    CActivityBar ActivityBar;
    HCURSOR SavedCursor = nullptr;

    bool Running = false;
    bool ClosePending = false;
    bool CaptureSuspended = false;
    bool DescriptionFullPending = false;
    HWND SavedFocus = nullptr;
    SYSTEMTIME DateAtDropDown{};  // the date picker's value when its calendar opened
};
