// The readers behind the Linux sources, on text that the tests can feed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sysinfo/system_sources.h"

namespace sysinfo::linuxsrc {

// PRETTY_NAME of an os-release file (shell quoting and escapes removed);
// "Linux" when the file names none, as os-release(5) says.
std::string PrettyNameFromOsRelease(const std::string& text);

// The figures of /proc/meminfo in bytes; false when MemTotal is missing.
struct MemInfoFigures {
    std::uint64_t MemTotal = 0;
    std::uint64_t MemAvailable = 0;
    std::uint64_t SwapTotal = 0;
    std::uint64_t SwapFree = 0;
};
bool ParseMemInfo(const std::string& text, MemInfoFigures& figures);

// VmSize of /proc/self/status in bytes; 0 when missing.
std::uint64_t VmSizeFromStatus(const std::string& text);

// The size of the user address space: the end of the highest mapping of
// /proc/self/maps below the kernel half (the vsyscall page aside), rounded up
// to a power of two; 0 when none is found.
std::uint64_t AddressSpaceFromMaps(const std::string& text);

// One mount of /proc/self/mountinfo that stands for a drive.
struct MountedDrive {
    std::string MountPoint;
    int Type = kDriveUnknown;
};

// Questions about the machine that the mount classification asks.
struct MountProbe {
    // Whether the block device major:minor is removable (/sys/block/<dev>/removable).
    std::function<bool(unsigned major, unsigned minor)> IsRemovable;
    // Whether path is a directory (file bind mounts are no drives).
    std::function<bool(const std::string& path)> IsDirectory;
    // The device number of a device node, false when path is no block device.
    std::function<bool(const std::string& path, unsigned& major, unsigned& minor)> BlockDevice;
};

// The drives of a mountinfo text, ordered by mount point. Network file
// systems are network drives, iso9660 and udf CD-ROM drives, file systems of
// removable block devices removable drives, other block-device file systems
// fixed drives; kernel pseudo file systems are skipped, and so are overlay
// mounts except the root of a container. A mount point mounted over again
// counts once, with its last mount; a volume mounted at several places (a
// bind mount) counts once, under its first mount point in mount order. Mount
// points keep their bytes, control characters included.
std::vector<MountedDrive> DrivesFromMountInfo(const std::string& text, const MountProbe& probe);

}  // namespace sysinfo::linuxsrc
