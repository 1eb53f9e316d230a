/*
 * Builds, renews and copies the inventory by passing each request on to the collectors. The
 * constructor without sources delegates to the other one with the real machine's sources, so both
 * take the same path.
 */
#include "sysinfo/system_inventory.h"

namespace sysinfo {

SystemInventory::SystemInventory(const bool& measureSpeed, const int& driveSelection, const int& socketVersionMajor,
                                 const int& socketVersionMinor)
    : SystemInventory(measureSpeed, driveSelection, socketVersionMajor, socketVersionMinor, MakeRealSystemSources()) {}

SystemInventory::SystemInventory(const bool& measureSpeed, const int& driveSelection, const int& socketVersionMajor,
                                 const int& socketVersionMinor, const SystemSources& sources)
    : Processor(measureSpeed, sources.Processor, sources.Clock),
      Os(sources.Os),
      Memory(sources.Memory),
      Socket(socketVersionMajor, socketVersionMinor, sources.Socket),
      Drives(driveSelection, sources.Drives) {}

SystemInventory& SystemInventory::operator=(const SystemInventory& other) {
    Assign(other);
    return *this;
}

// The collectors reuse the sources they were constructed with. The operating-system values stay as
// they were.
void SystemInventory::Refresh(const bool& measureSpeed, const int& driveSelection, const int& socketVersionMajor,
                              const int& socketVersionMinor) {
    Processor.Collect();
    // Collect counts and identifies only; the slow clock measurement is a separate step made on
    // request.
    if (measureSpeed) Processor.MeasureClock();
    Drives.Refresh(driveSelection);
    Socket.Refresh(socketVersionMajor, socketVersionMinor);
    Memory.Refresh();
}

// Each collector decides in its own Assign what is carried over; a new collector member must be
// added here too.
void SystemInventory::Assign(const SystemInventory& other) {
    if (&other == this) return;
    Processor.Assign(other.Processor);
    Os.Assign(other.Os);
    Memory.Assign(other.Memory);
    Socket.Assign(other.Socket);
    Drives.Assign(other.Drives);
}

}  // namespace sysinfo
