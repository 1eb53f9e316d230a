// The drive table on Windows: drive letters of GetLogicalDrives, their types,
// and their sizes through GetDiskFreeSpaceExA where KERNEL32 has it,
// GetDiskFreeSpaceA otherwise.
#include <windows.h>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

using GetDiskFreeSpaceExFunction = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Kernel is set exactly while the source is open, and FreeSpaceEx is used only during that time,
// since the pointer belongs to the loaded library.
class WindowsDriveSource : public DriveSource {
public:
    ~WindowsDriveSource() override { Close(); }

    bool Open() override {
        // Gives back the library of an earlier Open first; LoadLibraryA counts references, and
        // overwriting the handle would leave one behind.
        Close();
        Kernel = LoadLibraryA("KERNEL32.DLL");
        if (Kernel == nullptr) return false;
        // Null when KERNEL32 does not export the function; HasFreeSpaceEx then sends the caller to
        // QueryFreeSpace.
        FreeSpaceEx = reinterpret_cast<GetDiskFreeSpaceExFunction>(
            reinterpret_cast<void*>(GetProcAddress(Kernel, "GetDiskFreeSpaceExA")));
        return true;
    }

    int Close() override {
        // Makes a repeated Close harmless, as when the destructor runs after Refresh has already
        // closed the source.
        if (Kernel == nullptr) return 0;
        const BOOL released = FreeLibrary(Kernel);
        Kernel = nullptr;
        FreeSpaceEx = nullptr;
        return released;
    }

    std::vector<DriveRoot> ListDrives() override {
        std::vector<DriveRoot> roots;
        // Bit 0 stands for A:, so a value of 12 (bits 2 and 3) yields "C:\" and "D:\" with the
        // indexes 2 and 3. A failed call returns 0 and gives an empty list.
        const DWORD bits = GetLogicalDrives();
        for (int i = 0; i < 26; ++i) {
            if ((bits & (DWORD{1} << i)) == 0) continue;
            DriveRoot root;
            root.Root = std::string(1, static_cast<char>('A' + i)) + ":\\";
            root.LetterIndex = i;
            roots.push_back(root);
        }
        return roots;
    }

    // The code is passed on untranslated, so the kDrive constants have to match the values of
    // GetDriveTypeA.
    int DriveTypeOf(const std::string& root) override { return static_cast<int>(GetDriveTypeA(root.c_str())); }

    bool HasFreeSpaceEx() override { return FreeSpaceEx != nullptr; }

    bool QueryFreeSpaceEx(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& totalFreeBytes) override {
        if (FreeSpaceEx == nullptr) return false;
        // What the caller may use can be less than what is free, because of quotas; it is fetched
        // but not reported, and the free space of the whole volume is.
        ULARGE_INTEGER availableToCaller{};
        ULARGE_INTEGER total{};
        ULARGE_INTEGER totalFree{};
        if (!FreeSpaceEx(root.c_str(), &availableToCaller, &total, &totalFree)) return false;
        totalBytes = total.QuadPart;
        totalFreeBytes = totalFree.QuadPart;
        return true;
    }

    bool QueryFreeSpace(const std::string& root, std::uint32_t& sectorsPerCluster, std::uint32_t& bytesPerSector,
                        std::uint32_t& freeClusters, std::uint32_t& totalClusters) override {
        // DWORD is unsigned long, a different type from std::uint32_t, so the call fills locals;
        // the caller's variables change only on success.
        DWORD sectors = 0, bytes = 0, freeCount = 0, totalCount = 0;
        if (!GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &freeCount, &totalCount)) return false;
        sectorsPerCluster = sectors;
        bytesPerSector = bytes;
        freeClusters = freeCount;
        totalClusters = totalCount;
        return true;
    }

private:
    HMODULE Kernel = nullptr;
    GetDiskFreeSpaceExFunction FreeSpaceEx = nullptr;
};

}  // namespace

std::shared_ptr<DriveSource> MakeRealDriveSource() { return std::make_shared<WindowsDriveSource>(); }

}  // namespace sysinfo
