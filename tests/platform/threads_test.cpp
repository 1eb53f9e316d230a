#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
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
#ifdef _WIN32
    const HANDLE process = GetCurrentProcess();
    DWORD_PTR before = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(process, &before, &system));
    std::vector<DWORD_PTR> bits;
    for (DWORD_PTR bit = 1; bit != 0; bit <<= 1)
        if (before & bit) bits.push_back(bit);
    ASSERT_FALSE(bits.empty());
    EXPECT_EQ(platform::UsableProcessorCount(), bits.size());
    const DWORD_PTR two = bits.size() > 1 ? bits[0] | bits[1] : bits[0];
    ASSERT_TRUE(SetProcessAffinityMask(process, two));
    const unsigned narrowed = platform::UsableProcessorCount();
    const unsigned one = [&] {
        SetProcessAffinityMask(process, bits[0]);
        return platform::UsableProcessorCount();
    }();
    SetProcessAffinityMask(process, before);
    EXPECT_EQ(narrowed, bits.size() > 1 ? 2u : 1u);
    EXPECT_EQ(one, 1u);
#else
    cpu_set_t mine;
    CPU_ZERO(&mine);
    ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
    EXPECT_EQ(platform::UsableProcessorCount(), static_cast<unsigned>(CPU_COUNT(&mine)));
    std::vector<int> usable;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mine)) usable.push_back(cpu);
    ASSERT_FALSE(usable.empty());
    // In a thread of its own, so that this one keeps its mask.
    unsigned narrowed = 0, one = 0;
    std::thread([&] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(usable[0], &set);
        if (usable.size() > 1) CPU_SET(usable[1], &set);
        if (sched_setaffinity(0, sizeof set, &set) == 0) narrowed = platform::UsableProcessorCount();
        CPU_ZERO(&set);
        CPU_SET(usable[0], &set);
        if (sched_setaffinity(0, sizeof set, &set) == 0) one = platform::UsableProcessorCount();
    }).join();
    EXPECT_EQ(narrowed, usable.size() > 1 ? 2u : 1u);
    EXPECT_EQ(one, 1u);
#endif
}

}  // namespace
