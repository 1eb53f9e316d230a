/*
 * Produces input files for compression benchmarks: text log lines, a tar of installed shared
 * libraries, and pseudo-random bytes. The log and random writers derive their generator state from
 * the caller's seed, so equal seed and size repeat the same content, whereas the tar depends on
 * what is installed under /usr/lib. Output is cut at the requested size, even in the middle of a
 * line or tar member. A log or random file that cannot be opened ends the process with status 2,
 * while the tar writer reports failure through its return value.
 */
#include "bench/archive/bench_data.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace benchdata {

// Xorshift step: advances state in place and returns the new value. A state of zero would stay
// zero, so callers must start from a nonzero one.
std::uint64_t NextRandom(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// One log file of about size bytes, written in blocks.
void WriteLog(const fs::path& path, std::size_t size, std::uint64_t seed) {
    // INFO fills three of the six slots, so about half the lines carry it.
    static const char* const kLevels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
    static const char* const kModules[] = {"AxisControl", "Spindle",     "Coolant", "PLC",
                                           "HMI",         "ToolChanger", "Safety",  "Network"};
    static const char* const kMessages[] = {
        "position reached x=%lu.%03lu y=%lu.%03lu",
        "temperature %lu.%lu C within limits",
        "cycle %lu finished in %lu ms",
        "tool %lu loaded, wear %lu%%",
        "retrying connection to 10.0.%lu.%lu",
        "door interlock state changed to %lu (code %lu)",
        "feed override %lu%%, rapid override %lu%%",
        "program block N%lu executed, queue %lu",
    };
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(2);
    }
    std::uint64_t state = seed * 2654435761u + 1;
    // Milliseconds since the epoch; each seed starts its log one hour (3,600,000 ms) after the
    // previous seed's.
    std::uint64_t ms = 1710511509000ull + seed * 3600000ull;
    std::string block;
    std::size_t written = 0;
    char line[256];
    char message[160];
    while (written < size) {
        block.clear();
        while (block.size() < std::min<std::size_t>(65536, size - written)) {
            ms += NextRandom(state) % 900;
            // One draw picks message, numbers, level and module through different shifts; the
            // moduli must match the table lengths.
            const std::uint64_t r = NextRandom(state);
            const std::time_t t = static_cast<std::time_t>(ms / 1000);
            std::tm tm{};
            gmtime_r(&t, &tm);
            // Four arguments are passed whatever the format; formats with fewer conversions ignore
            // the rest.
            std::snprintf(message, sizeof message, kMessages[r % 8], static_cast<unsigned long>((r >> 8) % 1000),
                          static_cast<unsigned long>((r >> 18) % 1000), static_cast<unsigned long>((r >> 28) % 1000),
                          static_cast<unsigned long>((r >> 38) % 1000));
            // At most 23+1+7+1+11+1+159+2 = 205 characters, so line is never truncated and n is
            // the length really stored.
            const int n = std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d.%03u [%s] %-11s %s\r\n",
                                        tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                                        static_cast<unsigned>(ms % 1000), kLevels[(r >> 48) % 6],
                                        kModules[(r >> 52) % 8], message);
            block.append(line, static_cast<std::size_t>(n));
        }
        // Lines overshoot the block limit a little; only the last block is cut to what is left of
        // size.
        const std::size_t n = std::min(block.size(), size - written);
        std::fwrite(block.data(), 1, n, f);
        written += n;
    }
    std::fclose(f);
}

bool WriteBinaries(const fs::path& path, std::size_t size) {
    std::vector<fs::path> libraries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator("/usr/lib", fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        // is_regular_file follows links, so the symlink test is needed to keep aliases of one
        // library out of the list.
        if (it->is_regular_file(ec) && !it->is_symlink(ec) && name.find(".so") != std::string::npos)
            libraries.push_back(it->path());
    }
    std::sort(libraries.begin(), libraries.end());
    const fs::path list = path.string() + ".list";
    std::FILE* f = std::fopen(list.c_str(), "w");
    if (f == nullptr) return false;
    std::uintmax_t total = 0;
    for (const fs::path& p : libraries) {
        if (total >= size) break;
        std::fprintf(f, "%s\n", p.c_str());
        total += fs::file_size(p, ec);
    }
    std::fclose(f);
    // Names go through a list file because they could exceed the length limit of a command line.
    const std::string command = "tar -cf '" + path.string() + "' --no-recursion -T '" + list.string() + "' 2>/dev/null";
    const bool ok = std::system(command.c_str()) == 0;
    fs::remove(list, ec);
    if (ok && fs::file_size(path, ec) > size) fs::resize_file(path, size, ec);
    return ok && !ec;
}

void WriteIncompressible(const fs::path& path, std::size_t size, std::uint64_t seed) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(2);
    }
    std::uint64_t state = seed * 0x9e3779b97f4a7c15ull + 1;
    std::vector<std::uint64_t> block(8192);
    for (std::size_t written = 0; written < size;) {
        for (auto& word : block) word = NextRandom(state);
        // The block holds 8192 words of 8 bytes, 64 KiB; the last write may be shorter.
        const std::size_t n = std::min(block.size() * 8, size - written);
        std::fwrite(block.data(), 1, n, f);
        written += n;
    }
    std::fclose(f);
}

}  // namespace benchdata
