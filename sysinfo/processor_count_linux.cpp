/*
 * Counts the processors online at the call; a failed sysconf gives 0.
 */
#include <unistd.h>

#include "sysinfo/system_sources.h"

namespace sysinfo {

std::uint32_t SystemProcessorCount() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::uint32_t>(online) : 0u;
}

}  // namespace sysinfo
