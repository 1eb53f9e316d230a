#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// The helper threads of the archive run below normal priority; the thread
// that lowers its own priority leaves every other one as it was.
TEST(Threads, LoweringAThreadsPriorityLeavesTheOthersAsTheyWere) {
#ifdef _WIN32
    const int mine = GetThreadPriority(GetCurrentThread());
    int lowered = 0;
    std::thread([&] {
        platform::LowerThreadPriority();
        lowered = GetThreadPriority(GetCurrentThread());
    }).join();
    EXPECT_EQ(lowered, THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), mine);
#else
    const int mine = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    int before = 0;
    int lowered = 0;
    std::thread([&] {
        const id_t self = static_cast<id_t>(gettid());
        before = getpriority(PRIO_PROCESS, self);
        platform::LowerThreadPriority();
        lowered = getpriority(PRIO_PROCESS, self);
    }).join();
    EXPECT_EQ(lowered, std::min(before + 5, 19));
    EXPECT_GT(lowered, mine == 19 ? 18 : mine);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), mine);
#endif
}

}  // namespace
