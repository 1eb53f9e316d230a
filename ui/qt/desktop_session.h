// The window of one run: the document with its report job, the main frame
// with the report form, and the link between the job's worker and the window.
#pragma once

#include <memory>

#include "job/casewright_doc.h"
#include "ui/qt/desktop_front_end.h"
#include "ui/qt/main_frame.h"
#include "ui/report_form.h"

class CCasewrightView;

class CDesktopSession {
public:
    // The form is filled from start. document: the document whose job the
    // window runs; a new one when null.
    explicit CDesktopSession(const ui::FormStartValues& start, std::unique_ptr<CCasewrightDoc> document = nullptr);
    // Ends a job that still runs (without handling events: the window is
    // detached from the job first), then the window, then the document.
    ~CDesktopSession();
    CDesktopSession(const CDesktopSession&) = delete;
    CDesktopSession& operator=(const CDesktopSession&) = delete;

    void Show();
    // The event loop, until the frame has closed for good; then a job that
    // still runs (the loop was ended from outside) runs to its end. Returns
    // the exit status.
    int Run();

    CMainFrame& Frame() { return *FrameWindow; }
    CCasewrightView& View() { return *FrameWindow->View(); }
    CCasewrightDoc& Document() { return *Doc; }
    CDesktopFrontEnd& FrontEnd() { return WorkerLink; }

private:
    std::unique_ptr<CCasewrightDoc> Doc;
    CDesktopFrontEnd WorkerLink;
    std::unique_ptr<CMainFrame> FrameWindow;
};
