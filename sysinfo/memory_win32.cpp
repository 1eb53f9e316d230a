// Memory figures on Windows: GlobalMemoryStatusEx, whose 64-bit figures keep
// machines with 4 GiB and more right; GlobalMemoryStatus where it fails.
#include <windows.h>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

// Fills the same record from either call, so callers cannot tell which one answered, except by
// Length, which holds the size of the structure used.
class WindowsMemorySource : public MemorySource {
public:
    MemoryStatus Query() override {
        MemoryStatus status;
        MEMORYSTATUSEX extended{};
        // The call checks this size and fails when it is not set beforehand.
        extended.dwLength = sizeof extended;
        if (GlobalMemoryStatusEx(&extended)) {
            status.Length = extended.dwLength;
            status.MemoryLoad = extended.dwMemoryLoad;
            status.TotalPhys = extended.ullTotalPhys;
            status.AvailPhys = extended.ullAvailPhys;
            status.TotalPageFile = extended.ullTotalPageFile;
            status.AvailPageFile = extended.ullAvailPageFile;
            status.TotalVirtual = extended.ullTotalVirtual;
            status.AvailVirtual = extended.ullAvailVirtual;
            return status;
        }
        // Reached only when the extended call failed. GlobalMemoryStatus returns nothing, so its
        // figures are taken as they come.
        MEMORYSTATUS plain{};
        plain.dwLength = sizeof plain;
        GlobalMemoryStatus(&plain);
        status.Length = plain.dwLength;
        status.MemoryLoad = plain.dwMemoryLoad;
        // These fields are as wide as a pointer, so a 32-bit process gets 32-bit figures here,
        // widened on assignment.
        status.TotalPhys = plain.dwTotalPhys;
        status.AvailPhys = plain.dwAvailPhys;
        status.TotalPageFile = plain.dwTotalPageFile;
        status.AvailPageFile = plain.dwAvailPageFile;
        status.TotalVirtual = plain.dwTotalVirtual;
        status.AvailVirtual = plain.dwAvailVirtual;
        return status;
    }
};

}  // namespace

std::shared_ptr<MemorySource> MakeRealMemorySource() { return std::make_shared<WindowsMemorySource>(); }

}  // namespace sysinfo
