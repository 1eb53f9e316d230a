// An unnamed auto-reset event: Set releases one wait and then resets itself.
#pragma once

#include <condition_variable>
#include <mutex>

class AutoResetEvent {
public:
    void Set() {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
        cv_.notify_one();
    }
    // Waits without a time limit until the event is set, then resets it.
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return signalled_; });
        signalled_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};
