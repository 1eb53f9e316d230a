// Benchmark of the deflate engine's level and block size on one core: the
// generated machine logs (four files) and a tar of the machine's shared
// libraries, each compressed in independent blocks of 256 KiB to 4 MiB at
// each libdeflate level, joined into one stream per file (the walk that finds
// the final-block bit counted in the time, and the CRC-32), against one zlib
// level-9 stream per file. Prints for each the output beside zlib's and the
// speed, and the share of the time the walk takes. The configurations run on
// BENCH_JOBS threads at once (default 3), each on one core.
//
// Usage: bench_deflate_engine [work-folder] [megabytes-per-set] [levels, as 4,6,9]

#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/deflate_engine.h"
#include "bench/archive/bench_data.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct DataSet {
    std::string Name;
    std::vector<Bytes> Files;
    std::uint64_t Total = 0;
    std::uint64_t ZlibBytes = 0;
    double ZlibSeconds = 0;
};

Bytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::uint64_t ZlibOneStream(const Bytes& b) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&zs, b.size()));
    zs.next_in = const_cast<Bytef*>(b.data());
    zs.avail_in = static_cast<uInt>(b.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    const std::uint64_t n = zs.total_out;
    deflateEnd(&zs);
    return n;
}

struct Result {
    std::uint64_t Bytes = 0;
    double Seconds = 0;
    double NoWalkSeconds = 0;
};

// One file set in blocks of blockSize at level; joined (walk) and, for the
// walk's share, every block compressed as a stream of its own.
Result Run(const DataSet& set, int level, std::size_t blockSize) {
    archive::DeflateEngine engine(level);
    Result r;
    Bytes out;
    for (int pass = 0; pass < 2; ++pass) {
        const double start = Now();
        for (const Bytes& file : set.Files) {
            std::uint32_t crc = 0;
            std::size_t done = 0;
            do {
                const std::size_t n = std::min(blockSize, file.size() - done);
                out.clear();
                crc = libdeflate_crc32(crc, file.data() + done, n);
                engine.Compress(file.data() + done, n, pass == 1 || done + n == file.size(), out);
                if (pass == 0) r.Bytes += out.size();
                done += n;
            } while (done < file.size());
            if (crc == 0x12345678u) std::printf(" ");  // keeps the CRC
        }
        (pass == 0 ? r.Seconds : r.NoWalkSeconds) = Now() - start;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 64;
    std::vector<int> levels;
    for (const char* p = argc > 3 ? argv[3] : "1,2,3,4,5,6,7,8,9,10,12"; *p != '\0';) {
        char* end = nullptr;
        levels.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
    }
    const std::vector<std::size_t> blockSizes = {256 << 10, 512 << 10, 1 << 20, 2 << 20, 4 << 20};
    const unsigned jobs = std::getenv("BENCH_JOBS") != nullptr ? std::atoi(std::getenv("BENCH_JOBS")) : 3;

    const fs::path work = fs::absolute(base / ("casewright-bench-engine-" + std::to_string(getpid())));
    fs::create_directories(work);
    std::vector<DataSet> sets(2);
    sets[0].Name = "logs";
    for (int i = 0; i < 4; ++i) {
        const fs::path p = work / ("m" + std::to_string(i) + ".log");
        benchdata::WriteLog(p, megabytes * 1000 * 1000 / 4, static_cast<std::uint64_t>(i) + 1);
        sets[0].Files.push_back(ReadAll(p));
    }
    sets[1].Name = "binaries";
    if (!benchdata::WriteBinaries(work / "libs.tar", megabytes * 1000 * 1000)) {
        std::fprintf(stderr, "bench_deflate_engine: no tar of the shared libraries\n");
        return 2;
    }
    sets[1].Files.push_back(ReadAll(work / "libs.tar"));
    std::error_code ec;
    fs::remove_all(work, ec);

    std::string load;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char text[128] = {};
        if (std::fgets(text, sizeof text, f) != nullptr) load = text;
        std::fclose(f);
    }
    std::printf("bench_deflate_engine: libdeflate %s, %u configurations at once; load average: %s",
                archive::LibdeflateVersion(), jobs, load.c_str());
    for (DataSet& set : sets) {
        for (const Bytes& f : set.Files) set.Total += f.size();
        const double start = Now();
        for (const Bytes& f : set.Files) set.ZlibBytes += ZlibOneStream(f);
        set.ZlibSeconds = Now() - start;
        std::printf("%-8s %7.1f MB: zlib -9, one stream per file: %10.3f MB  %6.1f MB/s\n", set.Name.c_str(),
                    set.Total / 1e6, set.ZlibBytes / 1e6, set.Total / 1e6 / set.ZlibSeconds);
    }

    struct Config {
        int Level;
        std::size_t Block;
        Result R[2];
    };
    std::vector<Config> configs;
    for (int level : levels)
        for (std::size_t block : blockSizes) configs.push_back({level, block, {}});
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1u, jobs); ++t)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < configs.size();)
                for (int s = 0; s < 2; ++s) configs[i].R[s] = Run(sets[s], configs[i].Level, configs[i].Block);
        });
    for (auto& t : threads) t.join();

    std::printf(
        "\nlevel  block KiB | logs: size vs zlib-9   MB/s  walk %% | binaries: size vs zlib-9   MB/s  walk %%\n");
    for (const Config& c : configs) {
        std::printf("%5d  %9zu |", c.Level, c.Block >> 10);
        for (int s = 0; s < 2; ++s) {
            const Result& r = c.R[s];
            std::printf(" %+8.2f %% %s  %7.1f  %5.1f %s",
                        100.0 * (static_cast<double>(r.Bytes) / sets[s].ZlibBytes - 1),
                        r.Bytes <= sets[s].ZlibBytes ? "ok " : "BIG", sets[s].Total / 1e6 / r.Seconds,
                        100.0 * (r.Seconds - r.NoWalkSeconds) / r.Seconds, s == 0 ? "|" : "\n");
        }
    }
    return 0;
}
