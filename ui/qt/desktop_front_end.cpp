/*
 * Hands a worker's status texts and messages to the thread this object lives on. ShowStatus and
 * ShowMessage wrap the emitting of a signal in a call; RunOnUiThread queues it and blocks on a
 * PendingCall until it has run. Detach releases the blocked callers, and PendingMutex keeps
 * registering and detaching apart.
 */
#include "ui/qt/desktop_front_end.h"

#include <QThread>

#include <condition_variable>

// One call of the worker, waiting for the user-interface thread.
struct CDesktopFrontEnd::PendingCall {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;

    void Finish() {
        std::lock_guard<std::mutex> lock(Mutex);
        Finished = true;
        Done.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(Mutex);
        // Waiting on the flag means that a Finish which comes before Wait is not missed and a
        // spurious wake-up ends nothing.
        Done.wait(lock, [this] { return Finished; });
    }
};

CDesktopFrontEnd::CDesktopFrontEnd(QObject* parent) : QObject(parent) {}

CDesktopFrontEnd::~CDesktopFrontEnd() { Detach(); }

void CDesktopFrontEnd::Attach(const IncidentData* incident) {
    std::lock_guard<std::mutex> lock(PendingMutex);
    Incident = incident;
    Detached = false;
}

void CDesktopFrontEnd::Detach() {
    std::lock_guard<std::mutex> lock(PendingMutex);
    Detached = true;
    for (const auto& call : Pending) call->Finish();
    Pending.clear();
}

std::size_t CDesktopFrontEnd::WaitingCalls() {
    std::lock_guard<std::mutex> lock(PendingMutex);
    return Pending.size();
}

void CDesktopFrontEnd::RunOnUiThread(std::function<void()> call) {
    // Waiting here for a queued call would block the very thread that has to run it.
    if (QThread::currentThread() == thread()) {
        if (!Detached) call();
        return;
    }
    auto pending = std::make_shared<PendingCall>();
    {
        std::lock_guard<std::mutex> lock(PendingMutex);
        // Tested under the lock that Detach takes: a call is either registered in time to be
        // released there or turned away here.
        if (Detached) return;
        Pending.insert(pending);
    }
    // The call runs on the user-interface thread, which is also where Detach
    // runs: a call that comes after Detach is skipped there.
    QMetaObject::invokeMethod(
        this,
        [this, pending, call = std::move(call)] {
            if (!Detached) call();
            pending->Finish();
            std::lock_guard<std::mutex> lock(PendingMutex);
            // Finds nothing to remove when Detach has already cleared the set.
            Pending.erase(pending);
        },
        Qt::QueuedConnection);
    pending->Wait();
}

void CDesktopFrontEnd::ShowStatus(const std::string& text) {
    const QString message = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    RunOnUiThread([this, message] { emit StatusText(message); });
}

void CDesktopFrontEnd::ShowMessage(const std::string& text, MessageIcon icon) {
    const QString message = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    RunOnUiThread([this, message, icon] { emit JobMessage(message, icon); });
}
