/*
 * Returns the processor count GetSystemInfo reports, without any failure case.
 */
#include <windows.h>

#include "sysinfo/system_sources.h"

namespace sysinfo {

std::uint32_t SystemProcessorCount() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

}  // namespace sysinfo
