// The window of one run: the main frame with the report form, the document
// with its report job, and the link between the job's worker and the window.
#pragma once

#include <windows.h>

#include <memory>

#include "job/casewright_doc.h"
#include "ui/report_form.h"
#include "ui/win32/front_end.h"
#include "ui/win32/main_frame.h"
#include "ui/win32/report_view.h"

class CDesktopSession {
public:
    explicit CDesktopSession(const ui::FormStartValues& start);
    // Detaches the window from the job before the document (and so the job)
    // ends, then destroys the window if it is still there.
    ~CDesktopSession();
    CDesktopSession(const CDesktopSession&) = delete;
    CDesktopSession& operator=(const CDesktopSession&) = delete;

    // Creates the frame and the form, runs the form's initial update and
    // shows the window; false when anything cannot be created.
    bool Create(int showCommand);

    // The message loop, until the frame is destroyed; returns the exit status.
    int Run();
    // One message: keyboard navigation on the form, else dispatched.
    void Dispatch(MSG& msg);
    // When the queue is empty: the lock-key panes.
    void OnIdle();

    CMainFrame& Frame() { return FrameWindow; }
    CCasewrightView& View() { return ViewWindow; }
    CCasewrightDoc& Document() { return *Doc; }

private:
    CCasewrightView ViewWindow;
    CMainFrame FrameWindow;
    CWin32FrontEnd FrontEnd;
    std::unique_ptr<CCasewrightDoc> Doc;
};
