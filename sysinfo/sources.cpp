/*
 * Bundles the sources of the real machine, one from each factory, for the inventory constructor
 * that is given no sources.
 */
#include "sysinfo/system_sources.h"

namespace sysinfo {

SystemSources MakeRealSystemSources() {
    SystemSources sources;
    sources.Processor = MakeRealProcessorSource();
    sources.Clock = MakeRealClockSource();
    sources.Os = MakeRealOsVersionSource();
    sources.Memory = MakeRealMemorySource();
    sources.Socket = MakeRealSocketSource();
    sources.Drives = MakeRealDriveSource();
    return sources;
}

}  // namespace sysinfo
