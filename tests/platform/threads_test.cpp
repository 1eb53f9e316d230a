#include "platform/threads.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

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

// The archive compresses with one thread per processor the program may run
// on: a narrower affinity mask (taskset, start /affinity, a cpuset) gives
// fewer, never more than the mask holds.
TEST(Threads, UsableProcessorsAreThoseOfTheAffinityMask) {
    const std::vector<int> usable = testsupport::UsableProcessors();
    ASSERT_FALSE(usable.empty());
    EXPECT_EQ(platform::UsableProcessorCount(), usable.size());
    // On Linux in a thread of its own (the mask is the thread's), so that this
    // one keeps its mask; on Windows the mask is the process's and is put back.
    unsigned narrowed = 0, one = 0;
    std::thread([&] {
        {
            testsupport::ScopedAffinity two({usable.begin(), usable.begin() + (usable.size() > 1 ? 2 : 1)});
            if (two.Ok()) narrowed = platform::UsableProcessorCount();
        }
        testsupport::ScopedAffinity single({usable[0]});
        if (single.Ok()) one = platform::UsableProcessorCount();
    }).join();
    EXPECT_EQ(narrowed, usable.size() > 1 ? 2u : 1u);
    EXPECT_EQ(one, 1u);
}

}  // namespace
