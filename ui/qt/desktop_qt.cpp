#include <QApplication>

#include <cstdio>

#include "app/casewright_app.h"
#include "job/casewright_doc.h"
#include "ui/desktop.h"
#include "ui/qt/about_dlg.h"
#include "ui/qt/desktop_front_end.h"
#include "ui/qt/main_frame.h"

namespace {

// Without any display Qt would abort with its own message; say what to do instead.
bool HaveDisplay() {
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

}  // namespace

int RunDesktop(CCasewrightApp& app, int argc, char** argv) {
    if (!HaveDisplay()) {
        std::fprintf(stderr,
                     "casewright: no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "use casewright --batch to make a report without a window\n");
        return 2;
    }

    // QApplication keeps a reference to the count for its whole life.
    static int qtArgc;
    qtArgc = argc;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QApplication::setDesktopFileName(QStringLiteral("casewright"));
    QApplication::setWindowIcon(ApplicationIcon());

    CCasewrightDoc document;
    CDesktopFrontEnd frontEnd;

    IncidentData initial;
    initial.Date = app.InitialDate;
    initial.Time = app.InitialTime;
    initial.ErrorCode = app.InitialErrorCode;

    int status = 0;
    {
        CMainFrame frame(document, frontEnd, initial);
        document.SetFrontEnd(&frontEnd);
        frame.show();
        status = application.exec();
        // A job that still runs (the event loop was ended from outside) runs
        // to its end before the window goes.
        frame.ShutDown();
        document.SetFrontEnd(nullptr);
    }
    return status;
}
