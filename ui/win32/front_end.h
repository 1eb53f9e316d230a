// How the report job's worker thread reaches the window: status texts sent
// synchronously to the main frame, message boxes owned by it, the form's input.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

#include "report/report_types.h"

class CCasewrightView;

class CWin32FrontEnd : public IReportFrontEnd {
public:
    explicit CWin32FrontEnd(CCasewrightView& view) : View(view) {}

    // The frame that receives the texts (set once it exists).
    void SetFrame(HWND frame);

    // From the user-interface thread when the window goes away: later texts
    // are dropped and message boxes have no owner. Returns once no call of the
    // worker waits for this thread any more, handling sent messages meanwhile.
    void Detach();

    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text, MessageIcon icon) override;
    const IncidentData* GetIncidentData() override;

private:
    // The frame for one call, counted while the call runs; null when detached.
    HWND Enter();
    void Leave();

    CCasewrightView& View;
    std::mutex Mutex;
    HWND Frame = nullptr;
    bool Detached = false;
    int CallsInFlight = 0;
};
