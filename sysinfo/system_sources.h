// The narrow interfaces through which the inventory collectors reach the
// machine. Each collector asks only its own source; the real sources are
// the defaults, and the tests hand in sources that give exact values.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sysinfo {

// ---------------------------------------------------------------------------
// Processor: the CPUID instruction, the time-stamp counter, the processor count.
// ---------------------------------------------------------------------------
struct CpuidLeaf {
    std::uint32_t Eax = 0;
    std::uint32_t Ebx = 0;
    std::uint32_t Ecx = 0;
    std::uint32_t Edx = 0;
};

class ProcessorSource {
public:
    virtual ~ProcessorSource() = default;
    // Whether bit 21 (the ID flag) of EFLAGS can be changed, that is whether
    // the processor executes CPUID.
    virtual bool CanToggleIdFlag() = 0;
    // One CPUID execution with leaf in EAX; ECX is not set.
    virtual CpuidLeaf ExecuteCpuid(std::uint32_t leaf) = 0;
    // The full time-stamp counter (RDTSC); 0 where there is none.
    virtual std::uint64_t ExecuteRdtsc() = 0;
    // Number of processors in the system.
    virtual std::uint32_t ProcessorCount() = 0;
};

// ---------------------------------------------------------------------------
// Millisecond timer and scheduling priority for the clock measurement.
// ---------------------------------------------------------------------------
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Milliseconds since some fixed start, wrapping around at 2^32.
    virtual std::uint32_t Milliseconds() = 0;
    // The current scheduling priority, in the system's own terms.
    virtual std::int64_t GetPriority() = 0;
    // Raises the priority for the measurement; a refusal is ignored.
    virtual void RaisePriority() = 0;
    // Sets the priority back to a value GetPriority gave; a refusal is ignored.
    virtual void RestorePriority(std::int64_t saved) = 0;
};

// ---------------------------------------------------------------------------
// Operating-system version.
// ---------------------------------------------------------------------------
struct OsVersionData {
    enum class Family { Windows, Linux };
    Family Kind = Family::Windows;

    // Windows: the values of GetVersionExA.
    std::uint32_t MajorVersion = 0;
    std::uint32_t MinorVersion = 0;
    std::uint32_t BuildNumber = 0;
    std::uint32_t PlatformId = 0;
    std::string CsdVersion;

    // Linux: PRETTY_NAME of os-release and the kernel release of uname;
    // either may be empty when it could not be read.
    std::string Distribution;
    std::string KernelRelease;
};

class OsVersionSource {
public:
    virtual ~OsVersionSource() = default;
    // False when the system cannot be asked at all.
    virtual bool Query(OsVersionData& data) = 0;
};

// ---------------------------------------------------------------------------
// Memory status, 64 bits wide.
// ---------------------------------------------------------------------------
struct MemoryStatus {
    std::uint32_t Length = 0;
    std::uint32_t MemoryLoad = 0;  // percent of physical memory in use
    std::uint64_t TotalPhys = 0;
    std::uint64_t AvailPhys = 0;
    std::uint64_t TotalPageFile = 0;
    std::uint64_t AvailPageFile = 0;
    std::uint64_t TotalVirtual = 0;
    std::uint64_t AvailVirtual = 0;
};

class MemorySource {
public:
    virtual ~MemorySource() = default;
    virtual MemoryStatus Query() = 0;
};

// ---------------------------------------------------------------------------
// Socket layer and host.
// ---------------------------------------------------------------------------
// What the socket layer tells at start-up. A value the system has no
// counterpart for stays empty and is shown as "Unknown".
struct SocketLayerData {
    std::optional<std::uint16_t> Version;  // low byte major, high byte minor
    std::optional<std::uint16_t> HighVersion;
    std::optional<std::string> Description;
    std::optional<std::string> SystemStatus;
    std::optional<std::uint16_t> MaxSockets;
    std::optional<std::uint16_t> MaxUdpDatagram;
};

using HostAddress = std::vector<std::uint8_t>;

class SocketSource {
public:
    virtual ~SocketSource() = default;
    // Starts the socket layer with the requested version word; false when it
    // refuses (then Cleanup is not called).
    virtual bool Startup(std::uint16_t versionRequested, SocketLayerData& data) = 0;
    virtual void Cleanup() = 0;
    // The local host name (at most 127 characters); false on failure.
    virtual bool GetHostName(std::string& name) = 0;
    // The IPv4 addresses of name in the order of the host record; false when
    // there is no host record.
    virtual bool GetHostAddresses(const std::string& name, std::vector<HostAddress>& addresses) = 0;
};

// ---------------------------------------------------------------------------
// Drive table.
// ---------------------------------------------------------------------------
constexpr int kDriveUnknown = 0;
constexpr int kDriveNoRootDir = 1;
constexpr int kDriveRemovable = 2;
constexpr int kDriveFixed = 3;
constexpr int kDriveRemote = 4;
constexpr int kDriveCdRom = 5;
constexpr int kDriveRamDisk = 6;

struct DriveRoot {
    std::string Root;
    // 0 for A:, 1 for B:, ... on Windows; -1 where drives have no letters.
    int LetterIndex = -1;
};

class DriveSource {
public:
    virtual ~DriveSource() = default;
    // Prepares a walk over the drives (loads the system library); false when
    // that is impossible.
    virtual bool Open() = 0;
    // Ends the walk; the result of releasing the library (non-zero on success).
    virtual int Close() = 0;
    // The existing drives in walk order.
    virtual std::vector<DriveRoot> ListDrives() = 0;
    // The drive type code of root (kDriveUnknown ... kDriveRamDisk).
    virtual int DriveTypeOf(const std::string& root) = 0;
    // Whether the 64-bit size query exists.
    virtual bool HasFreeSpaceEx() = 0;
    // Total bytes and free bytes of the whole volume.
    virtual bool QueryFreeSpaceEx(const std::string& root, std::uint64_t& totalBytes,
                                  std::uint64_t& totalFreeBytes) = 0;
    // The older query in clusters.
    virtual bool QueryFreeSpace(const std::string& root, std::uint32_t& sectorsPerCluster,
                                std::uint32_t& bytesPerSector, std::uint32_t& freeClusters,
                                std::uint32_t& totalClusters) = 0;
};

// ---------------------------------------------------------------------------
// The real sources of this machine (one file per probe and system).
// ---------------------------------------------------------------------------
std::shared_ptr<ProcessorSource> MakeRealProcessorSource();
std::shared_ptr<ClockSource> MakeRealClockSource();
std::shared_ptr<OsVersionSource> MakeRealOsVersionSource();
std::shared_ptr<MemorySource> MakeRealMemorySource();
std::shared_ptr<SocketSource> MakeRealSocketSource();
std::shared_ptr<DriveSource> MakeRealDriveSource();

// Number of processors (processors online on Linux, dwNumberOfProcessors on
// Windows); used by the real processor source.
std::uint32_t SystemProcessorCount();

struct SystemSources {
    std::shared_ptr<ProcessorSource> Processor;
    std::shared_ptr<ClockSource> Clock;
    std::shared_ptr<OsVersionSource> Os;
    std::shared_ptr<MemorySource> Memory;
    std::shared_ptr<SocketSource> Socket;
    std::shared_ptr<DriveSource> Drives;
};

SystemSources MakeRealSystemSources();

}  // namespace sysinfo
