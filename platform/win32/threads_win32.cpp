// Threads on Windows.
#include "platform/threads.h"
#include "platform/win32/win32_internal.h"

#include <bit>

namespace platform {

// Puts the calling thread below normal priority and counts the processors this process may use.
void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); }

unsigned UsableProcessorCount() {
    DWORD_PTR process = 0, system = 0;
    // One bit stands for one processor: mask 0x0D gives 3. A zero mask falls through to the
    // system's count.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1u;
}

}  // namespace platform
