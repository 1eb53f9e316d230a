#include "ui/qt/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include "job/casewright_doc.h"
#include "ui/qt/about_dlg.h"
#include "ui/qt/casewright_view.h"
#include "ui/qt/desktop_front_end.h"
#include "ui/qt/lock_indicators.h"
#include "ui/resources.h"

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(false); }

void CStatusBar::paintEvent(QPaintEvent* event) {
    QStatusBar::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width() - 1, 0);
}

CMainFrame::CMainFrame(CCasewrightDoc& document, CDesktopFrontEnd& frontEnd, const IncidentData& initial,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      Document(document),
      FrontEnd(frontEnd) {
    setWindowTitle(QString::fromLatin1(ui::FrameTitle));
    setWindowIcon(ApplicationIcon());

    // Menu 128.
    File = menuBar()->addMenu(QString::fromLatin1(ui::MenuFile));
    About = File->addAction(QString::fromLatin1(ui::MenuAbout), this, &CMainFrame::OnAppAbout);
    About->setStatusTip(QString::fromLatin1(ui::PromptAbout));
    File->addSeparator();
    Exit = File->addAction(QString::fromLatin1(ui::MenuExit), this,
                           [this] { QMetaObject::invokeMethod(this, "close", Qt::QueuedConnection); });
    Exit->setStatusTip(QString::fromLatin1(ui::PromptExit));
    // The message pane shows the prompt of the highlighted item (mouse or
    // keyboard), nothing while no item is highlighted, and "Ready" once the
    // menu has closed.
    connect(File, &QMenu::aboutToShow, this, [this] { SetPaneText(QString()); });
    connect(File, &QMenu::hovered, this, [this](QAction* action) { SetPaneText(action->statusTip()); });
    connect(File, &QMenu::aboutToHide, this, [this] { SetPaneText(QString::fromLatin1(ui::IdleMessage)); });

    // The status bar with its four panes.
    auto* bar = new CStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar%1").arg(ui::AFX_IDW_STATUS_BAR));
    const char* texts[4] = {ui::IdleMessage, ui::IndicatorCaps, ui::IndicatorNum, ui::IndicatorScroll};
    for (int i = 0; i < 4; ++i) {
        auto* pane = new QLabel(bar);
        // Status texts name files: never read them as rich text.
        pane->setTextFormat(Qt::PlainText);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setContentsMargins(2, 0, 2, 0);
        Panes[i] = pane;
        if (i == 0) {
            pane->setText(QString::fromLatin1(texts[0]));
            pane->setMinimumWidth(1);
            bar->addWidget(pane, 1);
        } else {
            // An indicator pane is as wide as its text.
            pane->setAlignment(Qt::AlignCenter);
            pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(QString::fromLatin1(texts[i])) + 10);
            bar->addPermanentWidget(pane);
        }
    }
    setStatusBar(bar);

    FormView = new CCasewrightView(document, initial, this);
    setCentralWidget(FormView);
    connect(&FrontEnd, &CDesktopFrontEnd::StatusText, this, &CMainFrame::SetMessageText);
    connect(&FrontEnd, &CDesktopFrontEnd::JobMessage, this, &CMainFrame::ShowJobMessage);
    FrontEnd.Attach(FormView->GetIncidentDataPointer());

    // The client area fits the form exactly; the window cannot be resized.
    adjustSize();
    setFixedSize(sizeHint());

    Indicators = std::make_unique<CLockIndicators>();
    IndicatorTimer = new QTimer(this);
    connect(IndicatorTimer, &QTimer::timeout, this, &CMainFrame::UpdateIndicators);
    if (Indicators->IsAvailable()) {
        IndicatorTimer->start(200);
        UpdateIndicators();
    }
}

CMainFrame::~CMainFrame() { ShutDown(); }

QLabel* CMainFrame::Pane(int index) const { return index >= 0 && index < 4 ? Panes[index] : nullptr; }

QString CMainFrame::MessageText() const { return Panes[0]->text(); }

void CMainFrame::SetPaneText(const QString& text) {
    Panes[0]->setText(text);
    emit MessageTextChanged(text);
}

void CMainFrame::SetMessageText(const QString& text) {
    SetPaneText(text);
    Panes[0]->repaint();
}

void CMainFrame::ShowJobMessage(const QString& text, MessageIcon icon) {
    // The operator must be able to answer the box while the form holds the
    // mouse and shows the wait cursor for the job.
    FormView->SuspendCapture();
    {
        const QMessageBox::Icon shown = icon == MessageIcon::Error         ? QMessageBox::Critical
                                        : icon == MessageIcon::Exclamation ? QMessageBox::Warning
                                                                           : QMessageBox::NoIcon;
        QMessageBox box(shown, QString::fromLatin1(ui::ApplicationName), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
    FormView->ResumeCapture();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CMainFrame::UpdateIndicators() {
    const CLockIndicators::State s = Indicators->Query();
    const QString caps = s.Caps ? QString::fromLatin1(ui::IndicatorCaps) : QString();
    const QString num = s.Num ? QString::fromLatin1(ui::IndicatorNum) : QString();
    const QString scroll = s.Scroll ? QString::fromLatin1(ui::IndicatorScroll) : QString();
    if (Panes[1]->text() != caps) Panes[1]->setText(caps);
    if (Panes[2]->text() != num) Panes[2]->setText(num);
    if (Panes[3]->text() != scroll) Panes[3]->setText(scroll);
}

bool CMainFrame::event(QEvent* event) {
    // Menu prompts come from the menu itself; the status bar shows no
    // temporary tips over the message pane.
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (FormView->IsJobActive()) {
        // The job runs to its end (and cleans up its files) with the window
        // gone; texts it still sends are dropped. The form closes the window
        // for good once the job is done.
        FrontEnd.Detach();
        FormView->CloseWhenDone();
        hide();
        event->ignore();
        return;
    }
    Closed = true;
    event->accept();
    emit FrameClosed();
}

void CMainFrame::ShutDown() {
    // Detached, the front end no longer makes the worker wait for this
    // thread, so the job can be waited for without handling events.
    FrontEnd.Detach();
    if (FormView != nullptr) FormView->FinishJob(false);
}
