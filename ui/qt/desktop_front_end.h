// How the report job's worker thread reaches the window: every call is handed
// to the user-interface thread and waits there until it has been carried out.
// The window listens to the signals; the front end knows no window.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "report/report_types.h"

class CDesktopFrontEnd : public QObject, public IReportFrontEnd {
    Q_OBJECT

public:
    explicit CDesktopFrontEnd(QObject* parent = nullptr);
    ~CDesktopFrontEnd() override;

    // Called on the user-interface thread before a job can run.
    void Attach(const IncidentData* incident);
    // From now on status texts and messages are dropped, and a worker that
    // waits for one is released at once: the worker never waits for a window
    // that is going away. Called on the user-interface thread.
    void Detach();
    bool IsDetached() const { return Detached.load(); }
    // How many worker calls wait for the user-interface thread just now.
    std::size_t WaitingCalls();

    // IReportFrontEnd, called on the worker thread.
    void ShowStatus(const std::string& text) override;
    void ShowMessage(const std::string& text, MessageIcon icon) override;
    const IncidentData* GetIncidentData() override { return Incident; }

signals:
    // Emitted on the user-interface thread, while the worker waits.
    void StatusText(const QString& text);
    void JobMessage(const QString& text, MessageIcon icon);

private:
    struct PendingCall;
    void RunOnUiThread(std::function<void()> call);

    const IncidentData* Incident = nullptr;
    std::atomic<bool> Detached{false};
    std::mutex PendingMutex;
    std::set<std::shared_ptr<PendingCall>> Pending;
};
