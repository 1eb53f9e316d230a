// Benchmark of the directory listing (DirInfo.txt) on generated trees.
//
// Builds trees of 100,000 and 400,000 files (a tenth of them with an
// extension of the CRC set, a few of those large binaries) in a temporary
// folder, writes the listing of each, and prints time, peak memory per file,
// the ratio of the two times, the CRC throughput on cached files and the
// time of an equivalent `find | sort` pipeline on the same tree. Each
// listing is made with TZ unset (the system's zone file, as on Debian) and
// with TZ set (to the same zone), and the two times are compared. The trees
// are deleted afterwards.
//
// Usage: bench_dirinfo [work-folder] [files...]
//   work-folder defaults to the system's temporary folder; the file counts
//   default to 100000 400000.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "dirinfo/dir_info.h"
#include "dirinfo/file_record.h"

namespace fs = std::filesystem;

namespace {

// With 20 directories to a group, a group holds 10,000 files; 100,000 files give 200 directories
// in 10 groups.
constexpr std::size_t kFilesPerDirectory = 500;
constexpr std::size_t kDirectoriesPerGroup = 20;
// For 100,000 files there are 10,000 CRC files, of which 10 are large, 80 MiB together.
constexpr std::size_t kLargeEvery = 1000;  // one CRC file in this many is large
constexpr std::size_t kLargeSize = 8u * 1024 * 1024;
constexpr int kRuns = 3;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Peak resident memory of the calling process, in KiB on Linux. It is a high-water mark that does
// not fall again, which is why each listing is measured in a fresh child.
long MaxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Xorshift step on the caller's state, which must not be zero, since zero would only produce
// zeros.
std::uint64_t NextRandom(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Writes size pseudo-random bytes in pieces of at most buffer.size(), so buffer must not be empty
// or the loop would make no progress. rng carries on from file to file, which gives files
// different content. A short write counts as failure.
bool WriteContent(const std::string& path, std::size_t size, std::uint64_t& rng, std::vector<unsigned char>& buffer) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t left = size;
    while (left > 0 && ok) {
        const std::size_t n = std::min(left, buffer.size());
        // Only whole 8-byte words are refreshed. When n is not a multiple of 8, the last one to
        // seven bytes keep what the buffer held before: for n = 21, bytes 0 to 15 are new and 16
        // to 20 are old.
        for (std::size_t i = 0; i + 8 <= n; i += 8) {
            const std::uint64_t v = NextRandom(rng);
            std::memcpy(&buffer[i], &v, 8);
        }
        ok = ::write(fd, buffer.data(), n) == static_cast<ssize_t>(n);
        left -= n;
    }
    ::close(fd);
    return ok;
}

// Sets the length with ftruncate instead of writing data, so on file systems with sparse files
// even a 5 GB file takes hardly any disk space or time.
bool MakeSized(const std::string& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

// The caller sets Root and Files before Generate, which fills in the rest. Large files are also in
// CrcFiles, and their bytes also count in CrcBytes, so the two totals must not be added.
struct Tree {
    std::string Root;
    std::size_t Files = 0;
    std::vector<std::string> CrcFiles;
    std::vector<std::string> LargeFiles;
    std::uint64_t CrcBytes = 0;
    std::uint64_t LargeBytes = 0;
};

// root/gNN/dMM/ with kFilesPerDirectory files each; names of mixed case,
// every tenth file of the CRC set.
bool Generate(Tree& tree) {
    static const char* const kPrefixes[] = {"trace", "Trace", "LOG", "data", "Setup", "cfg", "Run", "z_old"};
    static const char* const kOtherExt[] = {".txt", ".log", ".LOG", ".dat", ".ini", "", ".tar.gz", ".cfg", ".xml"};
    static const char* const kCrcExt[] = {".exe", ".DLL", ".hex", ".Gcc", ".bin", ".SQL"};
    // The seed depends only on the file count, so a given count yields the same names and sizes on
    // each run.
    std::uint64_t rng = 0x9E3779B97F4A7C15ull ^ tree.Files;
    std::vector<unsigned char> buffer(1024 * 1024);
    std::size_t made = 0, crcCount = 0;
    for (std::size_t dir = 0; made < tree.Files; ++dir) {
        char rel[64];
        // Directory 45, for example, becomes /g02/d05/ (45 / 20 = 2, 45 % 20 = 5).
        std::snprintf(rel, sizeof rel, "/g%02zu/d%02zu/", dir / kDirectoriesPerGroup, dir % kDirectoriesPerGroup);
        const std::string directory = tree.Root + rel;
        std::error_code ec;
        fs::create_directories(directory, ec);
        if (ec) return false;
        for (std::size_t f = 0; f < kFilesPerDirectory && made < tree.Files; ++f, ++made) {
            const std::uint64_t r = NextRandom(rng);
            char name[96];
            const bool crc = made % 10 == 0;
            // Prefix, number and extension come from different shifts of one draw; the moduli 8, 6
            // and 9 must follow the lengths of the three tables.
            std::snprintf(name, sizeof name, "%s_%07llu%s", kPrefixes[r % 8],
                          static_cast<unsigned long long>((r >> 8) % 10000000),
                          crc ? kCrcExt[(r >> 40) % 6] : kOtherExt[(r >> 40) % 9]);
            const std::string path = directory + name;
            if (crc) {
                // The count is tested before it is incremented, so the first CRC file is large and
                // even a small tree has one to measure throughput on.
                const bool large = crcCount++ % kLargeEvery == 0;
                const std::size_t size = large ? kLargeSize : static_cast<std::size_t>((r >> 20) % 8192);
                if (!WriteContent(path, size, rng, buffer)) return false;
                tree.CrcFiles.push_back(path);
                tree.CrcBytes += size;
                if (large) {
                    tree.LargeFiles.push_back(path);
                    tree.LargeBytes += size;
                }
            } else {
                // Content that is never read: sizes without data.
                const std::uint64_t size = (r >> 24) % 200000 == 0 ? 5000000000ull : (r >> 24) % 65536;
                if (!MakeSized(path, size)) return false;
            }
        }
    }
    return true;
}

// Travels from child to parent as raw bytes through a pipe, so it must stay trivially copyable,
// without strings or pointers.
struct RunResult {
    double Seconds = 0;
    long PeakKiB = 0;
    std::uint64_t OutputBytes = 0;
};

// One listing in a child process, so that its peak memory stands alone;
// tz is the TZ it runs with (nullptr: unset).
bool RunListing(const std::string& root, const std::string& output, const char* tz, RunResult& result) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        // The change happens after the fork, so the parent and later runs keep their own TZ. tzset
        // makes the C library take it up before the clock starts.
        if (tz != nullptr)
            ::setenv("TZ", tz, 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        RunResult r;
        // Taken before the listing, so that memory the child already has from the parent, such as
        // the path vectors, is not charged to it.
        const long baseline = MaxRssKiB();
        const auto start = std::chrono::steady_clock::now();
        dirinfo::WriteDirInfo({root}, output);
        r.Seconds = Seconds(std::chrono::steady_clock::now() - start);
        r.PeakKiB = MaxRssKiB() - baseline;
        std::error_code ec;
        r.OutputBytes = fs::file_size(output, ec);
        // The result is far smaller than a pipe's capacity, so the write does not wait for the
        // parent. _exit then skips the stdio flush, which would otherwise print output buffered by
        // the parent a second time.
        const bool ok = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        ::_exit(ok ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so if the child dies without writing, the read
    // returns 0 and the run counts as failed instead of hanging.
    const bool ok = ::read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Wall time of a shell command, the start of the shell included. A failure is only printed and the
// time is still returned, so a figure that follows such a message means little.
double TimeCommand(const std::string& command) {
    const auto start = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    const double s = Seconds(std::chrono::steady_clock::now() - start);
    if (rc != 0) std::printf("  (command failed with %d: %s)\n", rc, command.c_str());
    return s;
}

// Computes the CRC of each file in turn on the calling thread, using a new record per path. The
// values are folded with XOR, so combined does not depend on the order of the paths.
double TimeCrc(const std::vector<std::string>& paths, std::uint32_t& combined) {
    const auto start = std::chrono::steady_clock::now();
    combined = 0;
    for (const auto& path : paths) {
        dirinfo::FileRecord record;
        record.Path = path;
        combined ^= record.ComputeCrc32();
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

// Results for one tree size. ListSeconds is the best time with TZ unset; main uses it for the
// scaling figure.
struct SizeFigures {
    std::size_t Files = 0;
    double ListSeconds = 0;
    double FindSortSeconds = 0;
    double CrcAllSeconds = 0;
    double LargeMBps = 0;
    double PeakBytesPerFile = 0;
};

// Generates one tree, warms the caches, takes the timings, prints them and deletes the tree. When
// it returns false its files are left in place, and main clears them with the whole work folder.
bool Measure(const std::string& work, std::size_t files, SizeFigures& figures) {
    Tree tree;
    tree.Files = files;
    tree.Root = work + "/tree" + std::to_string(files);
    std::printf("\n== %zu files ==\n", files);
    auto start = std::chrono::steady_clock::now();
    if (!Generate(tree)) {
        std::printf("  cannot generate the tree in %s\n", tree.Root.c_str());
        return false;
    }
    std::printf("  generated in %.1f s: %zu files in the CRC set (%.1f MB), %zu large binaries (%.1f MB)\n",
                Seconds(std::chrono::steady_clock::now() - start), tree.CrcFiles.size(), tree.CrcBytes / 1e6,
                tree.LargeFiles.size(), tree.LargeBytes / 1e6);
    ::sync();

    // Warm the caches (directory entries, inodes and CRC files), then take
    // the best of kRuns runs for each measurement.
    const std::string listing = work + "/DirInfo" + std::to_string(files) + ".txt";
    const std::string findOut = work + "/find" + std::to_string(files) + ".txt";
    // Prints name, date, time, size and path for each file and sorts by bytes. It reads no file
    // content, so the CRC time is measured separately and added for the comparison.
    const std::string findCommand = "cd / && find '" + tree.Root +
                                    "' -type f -printf '%f %TD %TH:%TM %s %p\\n' | LC_ALL=C sort > '" + findOut + "'";
    std::uint32_t combined = 0;
    TimeCrc(tree.CrcFiles, combined);
    TimeCommand(findCommand);

    // TZ set to the zone the system uses, so that both listings convert the same way.
    const char* zoneSet = ":/etc/localtime";
    // Larger than any real time, so the first run replaces it.
    double best = 1e30, bestTzSet = 1e30;
    long peak = 0;
    std::uint64_t outputBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Both TZ settings run within each round, so a slow change in the machine's load affects
        // the two about equally.
        for (const char* tz : {static_cast<const char*>(nullptr), zoneSet}) {
            RunResult r;
            if (!RunListing(tree.Root, listing, tz, r)) {
                std::printf("  listing run failed\n");
                return false;
            }
            (tz == nullptr ? best : bestTzSet) = std::min(tz == nullptr ? best : bestTzSet, r.Seconds);
            // Times keep the minimum, the run least disturbed by other work, but memory keeps the
            // maximum over all runs, the worst case.
            peak = std::max(peak, r.PeakKiB);
            outputBytes = r.OutputBytes;
        }
    }
    double findBest = 1e30;
    for (int run = 0; run < kRuns; ++run) findBest = std::min(findBest, TimeCommand(findCommand));
    double crcAll = 1e30, large = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        crcAll = std::min(crcAll, TimeCrc(tree.CrcFiles, combined));
        // In 8 MiB files the cost of opening each one hardly counts, so this time shows the CRC
        // speed itself; the small files above are dominated by per-file work.
        large = std::min(large, TimeCrc(tree.LargeFiles, combined));
    }

    figures.Files = files;
    figures.ListSeconds = best;
    figures.FindSortSeconds = findBest;
    figures.CrcAllSeconds = crcAll;
    // MB means 10^6 bytes: ten large files are 83.9 MB, and 0.05 s for them gives about 1,678
    // MB/s.
    figures.LargeMBps = large > 0 ? tree.LargeBytes / 1e6 / large : 0;
    // The peak is in KiB: 50,000 KiB over 100,000 files is 512 bytes per file.
    figures.PeakBytesPerFile = static_cast<double>(peak) * 1024.0 / static_cast<double>(files);

    std::error_code ec;
    std::printf("  DirInfo.txt:        %.3f s with TZ unset (%llu bytes, %ju lines expected)\n", best,
                static_cast<unsigned long long>(outputBytes), static_cast<std::uintmax_t>(files));
    std::printf("  DirInfo.txt:        %.3f s with TZ=%s; unset / set: %.2f (goal within 10 %%)\n", bestTzSet, zoneSet,
                best / bestTzSet);
    std::printf("  peak memory:        %.1f MiB above baseline, %.0f bytes per file (goal <= 600)\n", peak / 1024.0,
                figures.PeakBytesPerFile);
    std::printf("  find | sort:        %.3f s (%llu bytes)\n", findBest,
                static_cast<unsigned long long>(fs::file_size(findOut, ec)));
    std::printf("  CRC of CRC set:     %.3f s for %zu files, %.1f MB\n", crcAll, tree.CrcFiles.size(),
                tree.CrcBytes / 1e6);
    std::printf("  CRC throughput:     %.0f MB/s on cached large binaries (goal >= 1500)\n", figures.LargeMBps);
    // The same goal as the ratio, given in seconds: with 0.4 s for find and sort and 0.1 s for the
    // CRCs, the listing may take 1.0 s.
    const double bound = 2.0 * (findBest + crcAll);
    std::printf("  listing / (find|sort + CRC): %.2f (goal <= 2.00; bound %.3f s)\n", best / (findBest + crcAll),
                bound);

    // Deleted before the next size is built, so only one tree takes up disk space at a time.
    fs::remove_all(tree.Root, ec);
    fs::remove(listing, ec);
    fs::remove(findOut, ec);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = argc > 1 ? argv[1] : fs::temp_directory_path().string();
    std::vector<std::size_t> sizes;
    for (int i = 2; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {100000, 400000};

    // The process id separates simultaneous runs, and the own subfolder means that the final
    // remove_all leaves the rest of the given folder alone.
    work += "/casewright-bench-dirinfo-" + std::to_string(::getpid());
    std::error_code ec;
    fs::create_directories(work, ec);
    if (ec) {
        std::printf("cannot create %s: %s\n", work.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("bench_dirinfo: work folder %s, TZ %s\n", work.c_str(),
                std::getenv("TZ") != nullptr ? std::getenv("TZ") : "(not set)");
    {
        // zlib's CRC-32 on a buffer in memory, for comparison with the file figures.
        std::vector<unsigned char> block(256 * 1024);
        std::uint64_t rng = 1;
        for (auto& b : block) b = static_cast<unsigned char>(NextRandom(rng));
        uLong crc = crc32(0L, Z_NULL, 0);
        const auto start = std::chrono::steady_clock::now();
        // 4000 rounds over 256 KiB are about 1,049 MB. Each round continues from the previous CRC,
        // and the value is printed below, so the work cannot be optimized away.
        for (int i = 0; i < 4000; ++i) crc = crc32(crc, block.data(), static_cast<uInt>(block.size()));
        const double s = Seconds(std::chrono::steady_clock::now() - start);
        std::printf("zlib crc32 in memory: %.0f MB/s (%08lX)\n", 4000.0 * block.size() / 1e6 / s, crc);
    }

    std::vector<SizeFigures> all;
    bool ok = true;
    for (std::size_t files : sizes) {
        SizeFigures figures;
        if (!Measure(work, files, figures)) {
            // Leaves the loop rather than the program, so the work folder is still removed and
            // sizes already measured can still be compared.
            ok = false;
            break;
        }
        all.push_back(figures);
    }
    fs::remove_all(work, ec);

    // Compares the first and last sizes in the order given. From 100,000 to 400,000 files is 4.0x,
    // so the time may grow by 1.25 * 4 = 5.0x.
    if (all.size() >= 2) {
        const auto& a = all.front();
        const auto& b = all.back();
        std::printf("\n== scaling ==\n  %zu -> %zu files (%.1fx): time %.2fx (goal <= %.1fx)\n", a.Files, b.Files,
                    static_cast<double>(b.Files) / a.Files, b.ListSeconds / a.ListSeconds,
                    1.25 * static_cast<double>(b.Files) / a.Files);
    }
    // Only a failed measurement changes the exit status; missed goals are just visible in the
    // output.
    return ok ? 0 : 1;
}
