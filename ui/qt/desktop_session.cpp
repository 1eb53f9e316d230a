#include "ui/qt/desktop_session.h"

#include <QApplication>

CDesktopSession::CDesktopSession(const ui::FormStartValues& start, std::unique_ptr<CCasewrightDoc> document)
    : Doc(document != nullptr ? std::move(document) : std::make_unique<CCasewrightDoc>()) {
    FrameWindow = std::make_unique<CMainFrame>(*Doc, WorkerLink, ui::InitialIncident(start));
    Doc->SetFrontEnd(&WorkerLink);
    // The frame closes for good when it is closed idle, or once the job that
    // ran when it was closed is done; it is hidden by then, and Qt ends its
    // loop only when the last visible window closes.
    QObject::connect(FrameWindow.get(), &CMainFrame::FrameClosed, qApp, &QCoreApplication::quit);
}

CDesktopSession::~CDesktopSession() {
    FrameWindow->ShutDown();
    Doc->SetFrontEnd(nullptr);
    FrameWindow.reset();
}

void CDesktopSession::Show() { FrameWindow->show(); }

int CDesktopSession::Run() {
    const int status = QApplication::exec();
    FrameWindow->ShutDown();
    return status;
}
