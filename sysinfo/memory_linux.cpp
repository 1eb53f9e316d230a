// Memory figures on Linux: MemTotal and MemAvailable for physical memory,
// swap for the page file, the process's address space for virtual memory.
#include <sys/resource.h>
#include <unistd.h>

#include <sstream>

#include "platform/files.h"
#include "sysinfo/linux_sources.h"
#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace linuxsrc {

namespace {

// The value of "Key:   1234 kB" lines, in bytes.
bool FindKilobytes(const std::string& text, const std::string& key, std::uint64_t& bytes) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The key must start the line and be followed by its colon, so "Cached" does not pick up
        // the "SwapCached:" line. A line shorter than the key simply compares unequal.
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        std::uint64_t value = 0;
        std::string unit;
        // The first line with the key decides; when no number can be read from it, bytes stays
        // untouched.
        if (!(fields >> value)) return false;
        fields >> unit;
        // "2048 kB" gives 2097152; a number without that unit is taken as bytes already.
        bytes = unit == "kB" ? value * 1024u : value;
        return true;
    }
    return false;
}

}  // namespace

bool ParseMemInfo(const std::string& text, MemInfoFigures& figures) {
    // Cleared first, so that no figures of an earlier call remain when the parse fails.
    figures = MemInfoFigures{};
    if (!FindKilobytes(text, "MemTotal", figures.MemTotal)) return false;
    if (!FindKilobytes(text, "MemAvailable", figures.MemAvailable)) {
        // Kernels before 3.14: free memory plus what the caches give back.
        std::uint64_t memFree = 0, buffers = 0, cached = 0;
        // The results are ignored on purpose: a missing line leaves its addend at 0. With 1000,
        // 200 and 300 kB the estimate is 1500 kB, or 1536000 bytes.
        FindKilobytes(text, "MemFree", memFree);
        FindKilobytes(text, "Buffers", buffers);
        FindKilobytes(text, "Cached", cached);
        figures.MemAvailable = memFree + buffers + cached;
    }
    // Missing swap lines are no failure; the figures stay 0.
    FindKilobytes(text, "SwapTotal", figures.SwapTotal);
    FindKilobytes(text, "SwapFree", figures.SwapFree);
    return true;
}

std::uint64_t VmSizeFromStatus(const std::string& text) {
    std::uint64_t bytes = 0;
    return FindKilobytes(text, "VmSize", bytes) ? bytes : 0;
}

std::uint64_t AddressSpaceFromMaps(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::uint64_t highest = 0;
    while (std::getline(lines, line)) {
        const std::size_t dash = line.find('-');
        const std::size_t blank = line.find(' ');
        // A mapping line begins "start-end perms", so the end address lies between the first dash
        // and the first blank. Permissions such as "r--p" hold dashes too, hence the check that
        // the dash comes before the blank.
        if (dash == std::string::npos || blank == std::string::npos || blank < dash) continue;
        std::uint64_t end = 0;
        try {
            // stoull throws when there are no hex digits or the number exceeds 64 bits; such a
            // line is skipped and the scan goes on.
            end = std::stoull(line.substr(dash + 1, blank - dash - 1), nullptr, 16);
        } catch (...) {
            continue;
        }
        // The kernel half (vsyscall page) is no part of the user address space.
        if (end > (std::uint64_t{1} << 63)) continue;
        if (end > highest) highest = end;
    }
    if (highest == 0) return 0;
    // Doubles until the highest end fits: 0x7ffd12345000 gives 2^47, and an exact power of two
    // stays as it is. The bound of 2^63 keeps the shift from pushing the only bit out, which would
    // leave 0 and an endless loop.
    std::uint64_t size = 1;
    while (size < highest && size < (std::uint64_t{1} << 63)) size <<= 1;
    return size;
}

}  // namespace linuxsrc

namespace {

// Drops the success flag, since the parsers treat text without their lines as a missing figure.
std::string ReadWholeFile(const char* path) {
    std::string content;
    platform::ReadWholeFile(path, content);
    return content;
}

// Reads /proc afresh on every Query and keeps no state between calls.
class LinuxMemorySource : public MemorySource {
public:
    MemoryStatus Query() override {
        MemoryStatus status;
        status.Length = sizeof(MemoryStatus);

        linuxsrc::MemInfoFigures figures;
        if (!linuxsrc::ParseMemInfo(ReadWholeFile("/proc/meminfo"), figures)) {
            // Without /proc: the page counts the C library knows (no swap figures).
            const long pageSize = sysconf(_SC_PAGESIZE);
            // sysconf answers -1 on failure, so the signs are checked before the casts to
            // unsigned.
            const long pages = sysconf(_SC_PHYS_PAGES);
            const long freePages = sysconf(_SC_AVPHYS_PAGES);
            if (pageSize > 0 && pages > 0) {
                // Both factors are widened before the product: where long has 32 bits, 1572864
                // pages of 4096 bytes (6 GiB) would not fit.
                figures.MemTotal = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
                if (freePages > 0)
                    figures.MemAvailable = static_cast<std::uint64_t>(freePages) * static_cast<std::uint64_t>(pageSize);
            }
        }
        status.TotalPhys = figures.MemTotal;
        status.AvailPhys = figures.MemAvailable;
        status.TotalPageFile = figures.SwapTotal;
        status.AvailPageFile = figures.SwapFree;
        // The load is the used share in whole percent: 8000 in total with 2000 available gives 75.
        // The guard prevents a division by zero and an unsigned wrap when more is available than
        // the total.
        if (status.TotalPhys > 0 && status.AvailPhys <= status.TotalPhys)
            status.MemoryLoad =
                static_cast<std::uint32_t>((status.TotalPhys - status.AvailPhys) * 100 / status.TotalPhys);

        std::uint64_t addressSpace = linuxsrc::AddressSpaceFromMaps(ReadWholeFile("/proc/self/maps"));
        rlimit limit{};
        // A soft limit on the address space caps the total when it is the smaller one, and stands
        // in for it when the maps gave nothing.
        if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            (addressSpace == 0 || limit.rlim_cur < addressSpace))
            addressSpace = limit.rlim_cur;
        const std::uint64_t used = linuxsrc::VmSizeFromStatus(ReadWholeFile("/proc/self/status"));
        status.TotalVirtual = addressSpace;
        // Clamped to 0, because the unsigned difference would wrap if the process used more than
        // the total.
        status.AvailVirtual = used < addressSpace ? addressSpace - used : 0;
        return status;
    }
};

}  // namespace

// The Windows source defines a function of the same name, so a build links just one of the two.
std::shared_ptr<MemorySource> MakeRealMemorySource() { return std::make_shared<LinuxMemorySource>(); }

}  // namespace sysinfo
