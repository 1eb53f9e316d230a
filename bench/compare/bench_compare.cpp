// casewright --compare on two listings of many files (1,000,000 unless a
// count is given), against diff of the same two listings sorted: the time
// and the peak memory of each, measured in a child process of its own.
//
//   bench_compare [FILES] [--windows]
//
// The second listing has 1 % of the files changed, 0.5 % removed, 0.5 %
// added and 0.1 % moved. With --windows the paths are written as the
// Windows build writes them (and matched without regard to case).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "compare/run_compare.h"

namespace {

namespace fs = std::filesystem;

struct Measure {
    double Seconds = 0;
    long PeakKb = 0;
    int Status = 0;
};

// Runs child() in a process of its own: its wall time, its peak resident
// memory and its exit status.
template <typename Child>
Measure InChild(Child child) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.PeakKb = usage.ru_maxrss;
    m.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

std::string Line(const std::string& path, bool crc, unsigned value, unsigned size, int day) {
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    name.resize(30, ' ');
    char rest[64];
    if (crc)
        std::snprintf(rest, sizeof rest, " %08X 01/%02d/26 07:00 %-9u ", value, day, size);
    else
        std::snprintf(rest, sizeof rest, " -        01/%02d/26 07:00 %-9u ", day, size);
    return name + rest + path + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 1000000;
    bool windows = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--windows")
            windows = true;
        else
            count = std::strtoull(argv[i], nullptr, 10);
    }
    const fs::path dir = fs::temp_directory_path() / ("bench_compare_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const char sep = windows ? '\\' : '/';
    const std::string root = windows ? "C:\\Machine" : "/srv/machine";

    {
        std::ofstream oldFile(dir / "old.txt", std::ios::binary), newFile(dir / "new.txt", std::ios::binary);
        std::string oldBatch, newBatch;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string path = root + sep + "Dir" + std::to_string(i / 1000) + sep + "Sub" +
                                     std::to_string(i / 50 % 20) + sep + "file" + std::to_string(i) +
                                     (i % 3 == 0 ? ".dll" : ".log");
            const bool crc = i % 3 == 0;
            const unsigned value = static_cast<unsigned>(i * 2654435761u), size = static_cast<unsigned>(i % 100000);
            oldBatch += Line(path, crc, value, size, 1);
            if (i % 200 == 7) continue;  // removed
            if (i % 1000 == 3) {         // moved
                newBatch +=
                    Line(root + sep + "Moved" + sep + "file" + std::to_string(i) + ".dll", true, value, size, 1);
                continue;
            }
            newBatch += Line(path, crc, i % 100 == 1 ? value + 1 : value, size, i % 100 == 2 ? 2 : 1);
            if (i % 200 == 11) newBatch += Line(path + ".new", false, 0, 10, 2);  // added
            if (oldBatch.size() > (1 << 20)) oldFile << oldBatch, oldBatch.clear();
            if (newBatch.size() > (1 << 20)) newFile << newBatch, newBatch.clear();
        }
        oldFile << oldBatch;
        newFile << newBatch;
    }
    const auto mb = [](const fs::path& p) { return fs::file_size(p) / 1e6; };
    std::printf("listings: %zu files, new %.1f MB, old %.1f MB (%s paths)\n", count, mb(dir / "new.txt"),
                mb(dir / "old.txt"), windows ? "Windows" : "Linux");

    const Measure compare = InChild([&] {
        std::ofstream sink("/dev/null");
        std::ostringstream err;
        return compare::RunCompare((dir / "new.txt").string(), (dir / "old.txt").string(), {}, sink, err);
    });
    std::printf("casewright --compare: %6.2f s, peak %7.1f MB, exit status %d\n", compare.Seconds,
                compare.PeakKb / 1024.0, compare.Status);

    // diff of the two listings sorted beforehand (the sorting not counted).
    const std::string d = "'" + dir.string() + "'";
    if (std::system(("LC_ALL=C sort " + d + "/old.txt >" + d + "/old.sorted && LC_ALL=C sort " + d + "/new.txt >" + d +
                     "/new.sorted")
                        .c_str()) != 0)
        std::printf("sort failed\n");
    const std::string diff = "exec diff " + d + "/old.sorted " + d + "/new.sorted >/dev/null";
    const Measure diffRun = InChild([&] {
        execl("/bin/sh", "sh", "-c", diff.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
    std::printf("diff of the sorted:   %6.2f s, peak %7.1f MB, exit status %d\n", diffRun.Seconds,
                diffRun.PeakKb / 1024.0, diffRun.Status);
    fs::remove_all(dir);
    return 0;
}
