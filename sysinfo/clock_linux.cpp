// Millisecond timer and scheduling priority on Linux.
#include <cerrno>
#include <ctime>
#include <sys/resource.h>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

// A nice value well above normal; only a privileged process gets it, anyone
// else is refused and measures at its own priority.
constexpr int kHighNice = -10;

class LinuxClockSource : public ClockSource {
public:
    std::uint32_t Milliseconds() override {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto ms =
            static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
        return static_cast<std::uint32_t>(ms);  // wraps at 2^32 like a tick count
    }

    std::int64_t GetPriority() override {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, 0);
        if (nice == -1 && errno != 0) return 0;
        return nice;
    }

    void RaisePriority() override { setpriority(PRIO_PROCESS, 0, kHighNice); }

    void RestorePriority(std::int64_t saved) override { setpriority(PRIO_PROCESS, 0, static_cast<int>(saved)); }
};

}  // namespace

std::shared_ptr<ClockSource> MakeRealClockSource() { return std::make_shared<LinuxClockSource>(); }

}  // namespace sysinfo
