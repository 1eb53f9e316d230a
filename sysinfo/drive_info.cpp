/*
 * Builds a list of drives as ready-made texts, with the platform's details left to a DriveSource.
 * The constructor runs Refresh once, which opens the source, walks its roots, keeps those whose
 * type the mask selects, formats their sizes with FormatByteCount and closes the source again. The
 * entries own their strings, so the list stays usable after the close. Copy construction shares
 * the source between objects, while assignment copies the list alone.
 */
#include "sysinfo/drive_info.h"

#include "sysinfo/byte_count.h"

namespace sysinfo {

namespace {

// Unknown drives, RAM disks and missing roots have no mask bit, so they are left out whatever the
// mask.
bool TypeChosen(int type, int mask) {
    switch (type) {
    case kDriveFixed:
        return (mask & IncludeFixed) != 0;
    case kDriveRemote:
        return (mask & IncludeNetwork) != 0;
    case kDriveRemovable:
        return (mask & IncludeRemovable) != 0;
    case kDriveCdRom:
        return (mask & IncludeCdRom) != 0;
    default:
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// DriveEntry
// ---------------------------------------------------------------------------
DriveEntry& DriveEntry::operator=(const DriveEntry& other) {
    Assign(other);
    return *this;
}

void DriveEntry::Assign(const DriveEntry& other) {
    if (&other == this) return;
    Type = other.Type;
    TypeName = other.TypeName;
    Root = other.Root;
    TotalText = other.TotalText;
    FreeText = other.FreeText;
}

// ---------------------------------------------------------------------------
// DriveInfo
// ---------------------------------------------------------------------------
DriveInfo::DriveInfo(const int& mask) : DriveInfo(mask, MakeRealDriveSource()) {}

DriveInfo::DriveInfo(const int& mask, std::shared_ptr<DriveSource> source) : Source(std::move(source)) {
    Refresh(mask);
}

DriveInfo& DriveInfo::operator=(const DriveInfo& other) {
    Assign(other);
    return *this;
}

// Source is not taken over: a later Refresh of this object still asks its own source and replaces
// the copied list.
void DriveInfo::Assign(const DriveInfo& other) {
    if (&other == this) return;
    Drives = other.Drives;
}

std::string DriveInfo::TypeNameOf(int type) {
    switch (type) {
    case kDriveUnknown:
        return "Unknown drive";
    case kDriveRemovable:
        return "Removable drive";
    case kDriveFixed:
        return "Fixed drive";
    case kDriveRemote:
        return "Network drive";
    case kDriveCdRom:
        return "CD-ROM drive";
    case kDriveRamDisk:
        return "RAM disk";
    default:
        return "Unknown";
    }
}

int DriveInfo::Refresh(const int& mask) {
    // A failed Open leaves before the list is cleared and without a Close.
    if (!Source || !Source->Open()) return 0;

    const std::vector<DriveRoot> roots = Source->ListDrives();
    Drives.clear();
    // Without removable drives A: and B: are not even looked at.
    const int firstLetter = (mask & IncludeRemovable) ? 0 : 2;

    for (const DriveRoot& root : roots) {
        // A negative index means a root without a letter, which this test lets through; with
        // removable drives off, 0 (A:) and 1 (B:) are skipped before their type is queried.
        if (root.LetterIndex >= 0 && root.LetterIndex < firstLetter) continue;
        DriveEntry entry;
        entry.SetRoot(root.Root);
        const int type = Source->DriveTypeOf(root.Root);
        if (type == kDriveNoRootDir || !TypeChosen(type, mask)) continue;
        entry.SetType(type);
        entry.SetTypeName(TypeNameOf(type));

        if (Source->HasFreeSpaceEx()) {
            std::uint64_t total = 0;
            std::uint64_t free = 0;
            if (Source->QueryFreeSpaceEx(root.Root, total, free)) {
                entry.SetTotal(FormatByteCount(total, 2));
                entry.SetFree(FormatByteCount(free, 2));
            } else {
                // A failed query shows a bare "0" here, whereas the cluster branch below formats
                // its zeros and shows "0.00 bytes".
                entry.SetTotal("0");
                entry.SetFree("0");
            }
        } else {
            std::uint32_t sectorsPerCluster = 0;
            std::uint32_t bytesPerSector = 0;
            std::uint32_t freeClusters = 0;
            std::uint32_t totalClusters = 0;
            std::uint64_t total = 0;
            std::uint64_t free = 0;
            if (Source->QueryFreeSpace(root.Root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters)) {
                // Widened before multiplying, so volumes above 4 GiB keep their size.
                const std::uint64_t clusterBytes = std::uint64_t{bytesPerSector} * sectorsPerCluster;
                // For example 8 sectors of 512 bytes make 4096 bytes a cluster; 2,000,000 clusters
                // are 8,192,000,000 bytes, shown as "7.63 GB".
                total = totalClusters * clusterBytes;
                free = freeClusters * clusterBytes;
            }
            entry.SetTotal(FormatByteCount(total, 2));
            entry.SetFree(FormatByteCount(free, 2));
        }
        Drives.push_back(entry);
    }
    return Source->Close();
}

}  // namespace sysinfo
