// Benchmark of the system inventory stage: writes SysInfo.txt of this
// machine (every collector on its real source, the clock series included)
// a few times into a temporary folder and prints the time of each run and
// the slowest. The report stage is meant to take well under 10 s.
//
// Usage: bench_sysinfo [runs]   (default 3)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sysinfo/sys_info_file.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("casewright-bench-sysinfo-" + std::to_string(getpid()) + ".txt");
    double slowest = 0.0;
    for (int run = 1; run <= runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        sysinfo::WriteSysInfoFile(file.string());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slowest = std::max(slowest, seconds);
        std::printf("run %d: SysInfo.txt written in %.2f s (%ju bytes)\n", run, seconds,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file)));
    }
    std::filesystem::remove(file);
    std::printf("slowest of %d runs: %.2f s (goal: under 10 s)\n", runs, slowest);
    return 0;
}
