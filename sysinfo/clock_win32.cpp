// Millisecond timer and process priority class on Windows.
#include <windows.h>
#include <mmsystem.h>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

class WindowsClockSource : public ClockSource {
public:
    // The count wraps to 0 after 2^32 ms, about 49.7 days; an unsigned 32-bit difference of two
    // readings stays right across one wrap.
    std::uint32_t Milliseconds() override { return timeGetTime(); }

    std::int64_t GetPriority() override {
        const DWORD priorityClass = GetPriorityClass(GetCurrentProcess());
        // GetPriorityClass gives 0 when it fails; the normal class stands in, so the saved value
        // is still one that SetPriorityClass accepts.
        return priorityClass != 0 ? priorityClass : NORMAL_PRIORITY_CLASS;
    }

    void RaisePriority() override { SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS); }

    void RestorePriority(std::int64_t saved) override {
        SetPriorityClass(GetCurrentProcess(), static_cast<DWORD>(saved));
    }
};

}  // namespace

std::shared_ptr<ClockSource> MakeRealClockSource() { return std::make_shared<WindowsClockSource>(); }

}  // namespace sysinfo
