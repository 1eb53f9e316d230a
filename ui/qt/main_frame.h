// The main window: the report form above a status bar with four panes.
#pragma once

#include <QMainWindow>
#include <QStatusBar>

#include <memory>

#include "report/report_types.h"

class CCasewrightDoc;
class CCasewrightView;
class CDesktopFrontEnd;
class CLockIndicators;
class QAction;
class QLabel;
class QMenu;
class QTimer;

// The status bar, with a border line along its top.
class CStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit CStatusBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame(CCasewrightDoc& document, CDesktopFrontEnd& frontEnd, const IncidentData& initial,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    CCasewrightView* View() const { return FormView; }
    QMenu* FileMenu() const { return File; }
    QAction* AboutAction() const { return About; }
    QAction* ExitAction() const { return Exit; }

    // The four panes: message, CAP, NUM, SCRL.
    QLabel* Pane(int index) const;
    QString MessageText() const;

    // A status text of the job: shown in the message pane at once.
    void SetMessageText(const QString& text);
    // A message of the job: a modal box owned by this window.
    void ShowJobMessage(const QString& text, MessageIcon icon);

    // The end of the program: stops handing texts to the window and ends a
    // job that still runs.
    void ShutDown();

    // Whether the window has really closed (not merely hidden while a job ends).
    bool IsClosed() const { return Closed; }

public slots:
    void OnAppAbout();
    void UpdateIndicators();

signals:
    // Every text the message pane shows, in order.
    void MessageTextChanged(const QString& text);
    void FrameClosed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void SetPaneText(const QString& text);

    CCasewrightDoc& Document;
    CDesktopFrontEnd& FrontEnd;
    CCasewrightView* FormView = nullptr;
    QMenu* File = nullptr;
    QAction* About = nullptr;
    QAction* Exit = nullptr;
    QLabel* Panes[4] = {};
    QTimer* IndicatorTimer = nullptr;
    std::unique_ptr<CLockIndicators> Indicators;
    bool Closed = false;
};
