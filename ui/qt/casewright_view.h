// The report form: collects the incident, starts the report job and animates
// the activity bar until the job is done.
#pragma once

#include <QBasicTimer>
#include <QWidget>

#include "report/report_types.h"

class CActivityBar;
class CCasewrightDoc;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

class CCasewrightView : public QWidget {
    Q_OBJECT

public:
    CCasewrightView(CCasewrightDoc& document, const IncidentData& initial, QWidget* parent = nullptr);
    ~CCasewrightView() override;

    // The operator's input; the job reads it while it runs.
    const IncidentData& GetIncidentData() const { return Incident; }
    const IncidentData* GetIncidentDataPointer() const { return &Incident; }

    // From "Create Report" until the first timer tick after the job is done.
    bool IsJobActive() const { return JobActive; }
    // While a job runs the form takes every click in the application's
    // windows and does nothing with it, and they show the wait cursor. The
    // pointer itself is not grabbed: the rest of the desktop stays usable.
    bool IsMouseCaptured() const { return Captured; }
    // A message box of the job is open: it must take the mouse.
    void SuspendCapture();
    void ResumeCapture();

    // The frame is closing while a job runs: end the job as usual, then close.
    void CloseWhenDone() { ClosePending = true; }
    bool IsClosePending() const { return ClosePending; }

    // Waits for a running job and ends it; for the end of the program.
    // handleEvents: keep handling events meanwhile, for a worker that may
    // wait for a status text (not needed once the front end is detached).
    void FinishJob(bool handleEvents = true);

    // The controls, in tab order.
    QLineEdit* ErrorCodeEdit() const { return ErrorCode; }
    QPlainTextEdit* DescriptionEdit() const { return Description; }
    QPushButton* CreateReportButton() const { return CreateReport; }
    QDateEdit* DateEdit() const { return Date; }
    QTimeEdit* TimeEdit() const { return Time; }
    QCheckBox* SplitArchiveCheck() const { return SplitArchive; }
    CActivityBar* ActivityBar() const { return Bar; }

public slots:
    void OnCreateReport();

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitialUpdate();
    // The control with the form's resource number id, or null.
    QWidget* Control(int id) const;
    // Fields to controls (false) or controls to fields (true); false when a
    // control's value cannot be taken over.
    bool UpdateData(bool saveAndValidate);
    void BeginCapture();
    void EndCapture();
    void EndJob();
    void ShowFormMessage(const QString& text, bool error);

    CCasewrightDoc& Document;
    IncidentData Incident;
    int SplitArchiveChoice = 0;

    QLineEdit* ErrorCode = nullptr;
    QPlainTextEdit* Description = nullptr;
    QPushButton* CreateReport = nullptr;
    QDateEdit* Date = nullptr;
    QTimeEdit* Time = nullptr;
    QCheckBox* SplitArchive = nullptr;
    CActivityBar* Bar = nullptr;

    QBasicTimer ReportTimer;
    bool InitialUpdateDone = false;
    bool JobActive = false;
    bool Captured = false;
    bool CaptureSuspended = false;
    bool ClosePending = false;
};
