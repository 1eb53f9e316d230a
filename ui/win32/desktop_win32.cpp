// casewright.exe's desktop mode: Windows Sockets, the common controls, the
// main window and its message loop.
#include "ui/desktop.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "ui/win32/desktop_session.h"
#include "ui/win32/resource.h"
#include "ui/win32/win32_util.h"

namespace {

// casewright.exe is a windowed program. Started from a console without
// redirection (casewright.exe --batch, --help), its standard output and error
// go to that console; redirected ones are left as they are.
bool AttachParentConsole() {
    const bool outMissing = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_UNKNOWN;
    const bool errMissing = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_UNKNOWN;
    if (!outMissing && !errMissing) return false;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    if (outMissing) std::freopen("CONOUT$", "w", stdout);
    if (errMissing) std::freopen("CONOUT$", "w", stderr);
    return true;
}

// Before main, so that every mode of the program finds its console.
const bool ParentConsoleAttached = AttachParentConsole();

}  // namespace

int RunDesktop(const ui::FormStartValues& start, int, char**) {
    // The window needs no console; staying attached would end the program
    // when that console is closed.
    if (ParentConsoleAttached) FreeConsole();

    win32ui::CSocketsStartup sockets;
    if (!sockets.IsStarted()) {
        MessageBoxA(nullptr, win32ui::LoadResourceString(IDP_SOCKETS_INIT_FAILED).c_str(),
                    win32ui::ApplicationName().c_str(), MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_DATE_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);

    int status = 1;
    {
        CDesktopSession session(start);
        if (session.Create(SW_SHOW)) status = session.Run();
    }
    return status;  // the sockets are shut down after the window and the job have ended
}

void ShowStartupMessage(const std::string& text, int, char**) {
    MessageBoxA(nullptr, text.c_str(), win32ui::ApplicationName().c_str(), MB_OK | MB_ICONEXCLAMATION);
}
