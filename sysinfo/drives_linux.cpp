// The drive table on Linux: mounted file systems stand for drive letters.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "platform/files.h"
#include "sysinfo/linux_sources.h"
#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace linuxsrc {

namespace {

// These types are recognised by name before the device number is looked at: network mounts usually
// have major number 0 and would otherwise be dropped as having no block device.
const std::set<std::string> kNetworkTypes = {
    "nfs",        "nfs4",           "cifs",        "smb3",      "smbfs",       "ncpfs",       "afs",
    "9p",         "ceph",           "coda",        "glusterfs", "lustre",      "davfs",       "sshfs",
    "fuse.sshfs", "fuse.glusterfs", "fuse.davfs2", "fuse.s3fs", "fuse.rclone", "fuse.cephfs",
};

const std::set<std::string> kCdRomTypes = {"iso9660", "udf"};

// File systems of the kernel or of helper services, without a volume of their own to report;
// ClassifyMount turns them into kDriveNoRootDir.
const std::set<std::string> kPseudoTypes = {
    "proc",    "sysfs",       "cgroup",          "cgroup2",     "tmpfs", "devtmpfs", "devpts",    "mqueue",
    "debugfs", "tracefs",     "securityfs",      "pstore",      "bpf",   "configfs", "fusectl",   "hugetlbfs",
    "autofs",  "binfmt_misc", "efivarfs",        "rpc_pipefs",  "nsfs",  "ramfs",    "selinuxfs", "nfsd",
    "rootfs",  "fuse.lxcfs",  "fuse.gvfsd-fuse", "fuse.portal",
};

// mountinfo writes blank, tab, newline and backslash as \ooo.
std::string DecodeOctalEscapes(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape counts only when three octal digits follow the backslash within the field;
        // otherwise the backslash is copied as it is. "\040" gives 0*64 + 4*8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            text.push_back(
                static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            // Skips the three digits; the loop's own step then passes the backslash.
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

// The type of one mount, or kDriveNoRootDir when it is no drive.
int ClassifyMount(const std::string& mountPoint, const std::string& fsType, const std::string& source,
                  unsigned infoMajor, unsigned infoMinor, const MountProbe& probe) {
    // A single file can be a mount point too, through a bind mount, and is no drive. Each probe
    // function may be left empty, and its check is then skipped.
    if (probe.IsDirectory && !probe.IsDirectory(mountPoint)) return kDriveNoRootDir;
    if (kNetworkTypes.count(fsType) != 0) return kDriveRemote;
    if (kCdRomTypes.count(fsType) != 0) return kDriveCdRom;
    if (fsType == "overlay" || fsType == "fuse.fuse-overlayfs")
        return mountPoint == "/" ? kDriveFixed : kDriveNoRootDir;  // the root of a container
    if (kPseudoTypes.count(fsType) != 0) return kDriveNoRootDir;

    unsigned major = infoMajor;
    unsigned minor = infoMinor;
    unsigned deviceMajor = 0;
    unsigned deviceMinor = 0;
    // btrfs and others show an anonymous number in mountinfo; the device node
    // of the source tells the real block device.
    if (probe.BlockDevice && probe.BlockDevice(source, deviceMajor, deviceMinor)) {
        major = deviceMajor;
        minor = deviceMinor;
    } else if (infoMajor == 0) {
        return kDriveNoRootDir;  // no block device behind it
    }
    // Without a probe, or when the probe cannot tell, a block device counts as fixed.
    if (probe.IsRemovable && probe.IsRemovable(major, minor)) return kDriveRemovable;
    return kDriveFixed;
}

}  // namespace

// Works on the text alone and reaches the system only through probe, so it can be run on made-up
// tables. It parses and classifies every mount first, because whether a mount is visible depends
// on the lines after it; then it drops hidden mounts and repeated volumes and sorts the rest.
std::vector<MountedDrive> DrivesFromMountInfo(const std::string& text, const MountProbe& probe) {
    struct Mount {
        std::string MountPoint;
        std::string Volume;  // major:minor of the mounted file system
        int Type = kDriveNoRootDir;
    };
    std::vector<Mount> mounts;  // in mount order
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fieldStream(line);
        std::vector<std::string> fields;
        std::string field;
        while (fieldStream >> field) fields.push_back(field);
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::size_t separator = 6;
        while (separator < fields.size() && fields[separator] != "-") ++separator;
        // The number of optional fields varies, so type and source are found from the "-". In "36
        // 25 8:1 / /data rw shared:1 - ext4 /dev/sda1 rw" it is field 7, the type field 8 and the
        // source field 9. A line without the dash or without a type after it is skipped.
        if (fields.size() < 7 || separator + 1 >= fields.size()) continue;
        unsigned major = 0;
        unsigned minor = 0;
        const std::string& device = fields[2];
        const std::size_t colon = device.find(':');
        if (colon != std::string::npos) {
            major = static_cast<unsigned>(std::strtoul(device.substr(0, colon).c_str(), nullptr, 10));
            minor = static_cast<unsigned>(std::strtoul(device.substr(colon + 1).c_str(), nullptr, 10));
        }
        Mount mount;
        // Decoded only after the line was split at blanks; decoding first would break a mount
        // point such as "/mnt/my\040disk" into two fields.
        mount.MountPoint = DecodeOctalEscapes(fields[4]);
        mount.Volume = device;
        const std::string fsType = fields[separator + 1];
        // A missing source becomes an empty string, which RealBlockDevice refuses.
        const std::string source = separator + 2 < fields.size() ? DecodeOctalEscapes(fields[separator + 2]) : "";
        mount.Type = ClassifyMount(mount.MountPoint, fsType, source, major, minor, probe);
        mounts.push_back(std::move(mount));
    }

    // A mount point mounted over again shows its last mount only.
    std::map<std::string, std::size_t> topMount;
    // Later mounts overwrite the index of earlier ones. Mounts that are no drives take part as
    // well: a tmpfs mounted over a disk's directory hides that disk, and a size query on the path
    // would measure the tmpfs.
    for (std::size_t i = 0; i < mounts.size(); ++i) topMount[mounts[i].MountPoint] = i;

    // A volume mounted more than once (a bind mount, a second subvolume or
    // export of one file system) is one drive, under its first visible
    // mount point in mount order.
    std::set<std::string> volumesListed;
    std::vector<MountedDrive> drives;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const Mount& mount = mounts[i];
        // This test must come before the volume is recorded, or a hidden mount would use up its
        // volume and the visible mount of the same volume would be lost.
        if (topMount[mount.MountPoint] != i || mount.Type == kDriveNoRootDir) continue;
        // With 8:1 mounted on /data and then bound to /srv, the second insert fails and only /data
        // is listed.
        if (!volumesListed.insert(mount.Volume).second) continue;
        MountedDrive drive;
        drive.MountPoint = mount.MountPoint;
        drive.Type = mount.Type;
        drives.push_back(drive);
    }
    // Plain byte order, so "/" comes first. The paths are unique by now, which makes the order the
    // same for the same set of drives.
    std::sort(drives.begin(), drives.end(),
              [](const MountedDrive& a, const MountedDrive& b) { return a.MountPoint < b.MountPoint; });
    return drives;
}

}  // namespace linuxsrc

namespace {

// The result of the read is not passed on; RealIsRemovable takes an empty text as "not removable".
std::string ReadSmallFile(const std::string& path) {
    std::string content;
    platform::ReadWholeFile(path, content);
    return content;
}

bool RealIsRemovable(unsigned major, unsigned minor) {
    const std::string link = "/sys/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    char resolved[PATH_MAX];
    // The entry is a symbolic link into the device tree. It has to be resolved before the parent
    // directory can be found by cutting the path: ".../sda/sda1" becomes ".../sda", where the
    // removable file is.
    if (realpath(link.c_str(), resolved) == nullptr) return false;
    std::string device = resolved;
    struct stat info {};
    // A partition has no removable flag of its own; its disk has.
    if (stat((device + "/partition").c_str(), &info) == 0) device = device.substr(0, device.rfind('/'));
    const std::string flag = ReadSmallFile(device + "/removable");
    return !flag.empty() && flag[0] == '1';
}

bool RealIsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RealBlockDevice(const std::string& path, unsigned& major, unsigned& minor) {
    struct stat info {};
    // Sources such as "server:/export" or a bare name are no paths and are refused before stat
    // could look them up relative to the working directory.
    if (path.empty() || path[0] != '/' || stat(path.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return false;
    // st_rdev is the device the node stands for; st_dev would be the file system that holds the
    // node.
    major = ::major(info.st_rdev);
    minor = ::minor(info.st_rdev);
    return true;
}

// Table is a snapshot that lives from Open to Close: ListDrives and DriveTypeOf read it and find
// nothing outside that span, while the size queries ask the system anew for the given path.
class LinuxDriveSource : public DriveSource {
public:
    bool Open() override {
        std::string mountInfo;
        // The "self" table shows the mounts as this process sees them, in its own mount namespace.
        if (!platform::ReadWholeFile("/proc/self/mountinfo", mountInfo)) return false;
        linuxsrc::MountProbe probe;
        probe.IsRemovable = RealIsRemovable;
        probe.IsDirectory = RealIsDirectory;
        probe.BlockDevice = RealBlockDevice;
        Table = linuxsrc::DrivesFromMountInfo(mountInfo, probe);
        return true;
    }

    int Close() override {
        Table.clear();
        return 1;
    }

    std::vector<DriveRoot> ListDrives() override {
        std::vector<DriveRoot> roots;
        // Index -1 marks a root without a drive letter, so the skipping of A: and B: in
        // DriveInfo::Refresh does not touch mount points.
        for (const linuxsrc::MountedDrive& drive : Table) roots.push_back(DriveRoot{drive.MountPoint, -1});
        return roots;
    }

    int DriveTypeOf(const std::string& root) override {
        for (const linuxsrc::MountedDrive& drive : Table)
            if (drive.MountPoint == root) return drive.Type;
        return kDriveNoRootDir;
    }

    bool HasFreeSpaceEx() override { return true; }

    bool QueryFreeSpaceEx(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& totalFreeBytes) override {
        struct statvfs volume {};
        if (statvfs(root.c_str(), &volume) != 0) return false;
        // f_bfree: the free blocks of the whole volume, the root reserve included.
        totalBytes = static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize;
        totalFreeBytes = static_cast<std::uint64_t>(volume.f_bfree) * volume.f_frsize;
        return true;
    }

    bool QueryFreeSpace(const std::string& root, std::uint32_t& sectorsPerCluster, std::uint32_t& bytesPerSector,
                        std::uint32_t& freeClusters, std::uint32_t& totalClusters) override {
        struct statvfs volume {};
        if (statvfs(root.c_str(), &volume) != 0) return false;
        // One fragment stands for a cluster of one sector, so the product of the two is still
        // f_frsize.
        sectorsPerCluster = 1;
        bytesPerSector = static_cast<std::uint32_t>(volume.f_frsize);
        // Counts that do not fit are capped instead of wrapping to a small number; with fragments
        // of 4096 bytes that sets in at 16 TiB.
        freeClusters = static_cast<std::uint32_t>(volume.f_bfree > UINT32_MAX ? UINT32_MAX : volume.f_bfree);
        totalClusters = static_cast<std::uint32_t>(volume.f_blocks > UINT32_MAX ? UINT32_MAX : volume.f_blocks);
        return true;
    }

private:
    std::vector<linuxsrc::MountedDrive> Table;
};

}  // namespace

std::shared_ptr<DriveSource> MakeRealDriveSource() { return std::make_shared<LinuxDriveSource>(); }

}  // namespace sysinfo
