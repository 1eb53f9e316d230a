// The inventory of the PC: one collector of each kind, all values gathered
// when the inventory is constructed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sysinfo/drive_info.h"
#include "sysinfo/memory_info.h"
#include "sysinfo/os_version_info.h"
#include "sysinfo/processor_info.h"
#include "sysinfo/socket_info.h"
#include "sysinfo/system_sources.h"

namespace sysinfo {

// Front of the five collectors. It stores no values of its own: the getters forward to the
// members, so a text is as old as the construction or the last Refresh of its collector.
class SystemInventory {
public:
    // Collects from the real machine.
    SystemInventory(const bool& measureSpeed, const int& driveSelection, const int& socketVersionMajor,
                    const int& socketVersionMinor);
    // The processor collector takes two of the sources, processor and clock; the others take one
    // each.
    SystemInventory(const bool& measureSpeed, const int& driveSelection, const int& socketVersionMajor,
                    const int& socketVersionMinor, const SystemSources& sources);
    // Copies member by member, so the processor and socket collectors of the copy share their
    // source objects with the original.
    SystemInventory(const SystemInventory&) = default;
    // Goes through Assign, not a member-wise copy: the socket collector, for one, keeps its own
    // source.
    SystemInventory& operator=(const SystemInventory& other);
    virtual ~SystemInventory() = default;

    // Runs the collectors again (all but the operating-system one).
    virtual void Refresh(const bool& measureSpeed, const int& driveSelection, const int& socketVersionMajor,
                         const int& socketVersionMinor);
    virtual std::string GetCpuName() const { return Processor.GetName(); }
    // GetCpuidData returns the whole record by value, so this call and the two feature tests each
    // work on a temporary copy.
    virtual std::string GetCpuVendor() const { return Processor.GetCpuidData().GetVendorText(); }
    virtual int GetCpuSpeed(int& speed) const { return Processor.GetSpeed(speed); }
    virtual std::string GetCpuSpeedText() const { return Processor.GetSpeedText(); }
    virtual int GetCpuCount(int& count) const { return Processor.GetCount(count); }
    virtual std::string GetCpuCountText() const { return Processor.GetCountText(); }
    virtual std::uint32_t GetCpuFamily() const { return Processor.GetFamily(); }
    virtual std::uint32_t GetCpuModel() const { return Processor.GetModel(); }
    virtual std::uint32_t GetCpuStepping() const { return Processor.GetStepping(); }
    // All bits of mask must be set: 0x06000000 asks for bits 25 and 26 together and fails if
    // either is missing. A mask of 0 gives true.
    virtual bool HasCpuFeature(const std::uint32_t& mask) const { return Processor.GetCpuidData().HasFeature(mask); }
    // The extended flags start at 0, so until they are filled in, a mask other than 0 gives false.
    virtual bool HasCpuExtFeature(const std::uint32_t& mask) const {
        return Processor.GetCpuidData().HasExtFeature(mask);
    }
    // Refresh does not renew the operating-system values; they change only through Assign.
    virtual std::string GetOsText() const { return Os.GetOsText(); }
    virtual int GetOsCode() const { return Os.GetOsCode(); }
    virtual std::string GetTotalPhys() const { return Memory.GetTotalPhys(); }
    virtual std::string GetAvailPhys() const { return Memory.GetAvailPhys(); }
    virtual std::string GetTotalPageFile() const { return Memory.GetTotalPageFile(); }
    virtual std::string GetAvailPageFile() const { return Memory.GetAvailPageFile(); }
    virtual std::string GetTotalVirtual() const { return Memory.GetTotalVirtual(); }
    virtual std::string GetAvailVirtual() const { return Memory.GetAvailVirtual(); }
    // This and the getters down to GetMaxUdpDatagram describe the socket layer and host, not the
    // operating system or this program.
    virtual std::string GetVersion() const { return Socket.GetVersion(); }
    virtual std::string GetHighVersion() const { return Socket.GetHighVersion(); }
    virtual std::string GetDescription() const { return Socket.GetDescription(); }
    virtual std::string GetSystemStatus() const { return Socket.GetSystemStatus(); }
    // A decimal number or "Unknown", so check before converting it.
    virtual std::string GetMaxSockets() const { return Socket.GetMaxSockets(); }
    // A single address even on a host with several: the last one the source listed.
    virtual std::string GetIpAddress() const { return Socket.GetIpAddress(); }
    virtual std::string GetHostName() const { return Socket.GetHostName(); }
    virtual std::string GetMaxUdpDatagram() const { return Socket.GetMaxUdpDatagram(); }
    // Refers to the list inside this inventory. It must not outlive the object, and should be
    // fetched again after Refresh or Assign.
    virtual const std::vector<DriveEntry>& GetDrives() const { return Drives.GetDrives(); }
    virtual void Assign(const SystemInventory& other);

private:
    // Constructed in this order, destroyed in the reverse one.
    ProcessorInfo Processor;
    // The initializer lists in the source file follow this order; members are initialized as
    // declared here, whatever order is written there.
    OsVersionInfo Os;
    MemoryInfo Memory;
    SocketInfo Socket;
    DriveInfo Drives;
};

}  // namespace sysinfo
