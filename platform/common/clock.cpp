/*
 * Gives the current time: the system's clock or, while a test clock is set, its start time running
 * on with real time. The mutex guards the one test clock the process shares.
 */
#include <chrono>
#include <mutex>

#include "platform/time.h"
#include "platform/common/internal.h"

namespace platform {

namespace {

struct TestClock {
    bool Set = false;
    CalendarTime Start = 0;
    std::chrono::steady_clock::time_point SetAt;
};

std::mutex clockMutex;
TestClock testClock;

}  // namespace

CalendarTime Now() {
    {
        const std::lock_guard<std::mutex> lock(clockMutex);
        if (testClock.Set) {
            // Measured on the steady clock, so a change of the system's clock does not show. The
            // cast drops fractions: 1.9 seconds after Start = 100 gives 101.
            const auto elapsed = std::chrono::steady_clock::now() - testClock.SetAt;
            return testClock.Start + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
        }
    }
    return detail::SystemNow();
}

void SetTestClock(CalendarTime now) {
    const std::lock_guard<std::mutex> lock(clockMutex);
    testClock = TestClock{true, now, std::chrono::steady_clock::now()};
}

void ClearTestClock() {
    const std::lock_guard<std::mutex> lock(clockMutex);
    testClock = TestClock{};
}

}  // namespace platform
