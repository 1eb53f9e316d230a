// Benchmark of the archive stage on generated machine logs and on machine
// binaries (a tar of the machine's shared libraries).
//
// Generates log-like text files (timestamps, levels, module names, varying
// numbers and messages) in a temporary folder: a few large logs, some of a
// few megabytes and many small ones, 220 MB by default; and a tar of shared
// libraries below /usr/lib, 100 MB by default. Packs each set with the archive
// stage (BuildArchive, as a report does: one AddDirs value that takes every
// file of the set) with 1, 2, 4 and all compressing threads, and in the same
// run with `pigz -9 -p N` for the same thread counts (and `nice -n 5 pigz`,
// since the stage's compressing threads run below normal priority). Prints
// each one's time and peak memory (every packer runs in a child process of
// its own; ru_maxrss of that child), the ratio to pigz, and the compressed
// size beside one zlib level-9 stream per file. Then the logs spanned into
// 1,440,000-byte volumes and with `zip -9`, and one large log (2000 MB by
// default) with all threads. The archives of every thread count must be
// byte-identical and pass `unzip -tqq`; everything is deleted afterwards.
//
// Usage: bench_archive [work-folder] [log-megabytes] [large-log-megabytes] [binary-megabytes]
//   0 as large-log-megabytes leaves that part out.
//        bench_archive --make-data DIR [log-megabytes] [binary-megabytes]
//   writes the logs to DIR/logs and the tar of libraries to DIR/bin;
//        bench_archive --stage DIR PATTERN THREADS
//   runs the archive stage once on DIR's files (into DIR/../reports).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include <algorithm>
#include <thread>

#include "archive/build_archive.h"
#include "archive/parallel_deflate.h"
#include "archive/zip_writer.h"
#include "bench/archive/bench_data.h"

namespace fs = std::filesystem;
using benchdata::NextRandom;
using benchdata::WriteLog;

namespace {

struct RunResult {
    bool Ok = false;
    double Seconds = 0;
    double CpuSeconds = 0;  // user and system time of the child
    long PeakKiB = 0;
};

// Runs job in a child process and measures it.
template <typename Job>
RunResult Measure(Job job) {
    std::fflush(stdout);  // or the child writes what is buffered once more
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(job() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    RunResult r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.PeakKiB = usage.ru_maxrss;
    r.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// The better of two runs (the machine is shared; the first run also warms the caches).
template <typename Job>
RunResult Best(Job job) {
    const RunResult a = Measure(job);
    const RunResult b = Measure(job);
    RunResult r = a.Seconds <= b.Seconds ? a : b;
    r.Ok = a.Ok && b.Ok;
    r.PeakKiB = std::max(a.PeakKiB, b.PeakKiB);
    return r;
}

// Messages of the stage go to standard error; status texts are dropped.
class QuietFrontEnd : public IReportFrontEnd {
public:
    void ShowStatus(const std::string&) override {}
    void ShowMessage(const std::string& text, MessageIcon) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    const IncidentData* GetIncidentData() override { return nullptr; }
};

// The archive stage as a report runs it: the files of one directory that
// match pattern, every file of it in the window. An archive of the same name
// from an earlier run is removed first (the stage never replaces a file).
bool RunArchiveStage(const fs::path& work, const fs::path& dir, const std::string& pattern,
                     const std::string& archiveName, int threads, bool spanned) {
    if (chdir(work.c_str()) != 0) return false;
    ReportSettings settings;
    settings.ReportsDir = (work / "reports").string();
    settings.AddDirs = {dir.string() + "," + pattern + ",-1,-1,0"};
    settings.CompressionThreads = threads;
    IncidentData incident;
    incident.Date = incident.Time = std::time(nullptr);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(work / "reports"))
        if (e.path().stem() == fs::path(archiveName).stem()) fs::remove(e.path(), ec);
    QuietFrontEnd frontEnd;
    archive::JobFiles files;
    files.TextFiles.clear();  // the benchmark packs the set's files only
    return !archive::BuildArchive(settings, &incident, spanned, archiveName, &frontEnd, files);
}

bool RunCommand(const std::vector<std::string>& args, const fs::path& directory, const std::string& output) {
    if (chdir(directory.c_str()) != 0) return false;
    if (!output.empty()) {
        std::FILE* f = std::freopen(output.c_str(), "wb", stdout);
        if (f == nullptr) return false;
    }
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    return false;
}

std::uintmax_t SizeOfFiles(const fs::path& dir, const std::string& stem) {
    std::uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().stem() == stem) total += e.file_size();
    return total;
}

std::size_t Le16(const std::string& b, std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::size_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Sum of the compressed sizes of the entries, from the central directory of
// a plain archive without ZIP64 sizes or comment.
std::uint64_t CompressedBytes(const fs::path& zip) {
    std::FILE* f = std::fopen(zip.c_str(), "rb");
    if (f == nullptr) return 0;
    std::string bytes(fs::file_size(zip), '\0');
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size() || bytes.size() < 22) return 0;
    std::size_t at = bytes.size() - 22;
    std::size_t cd = Le32(bytes, at + 16);
    std::uint64_t total = 0;
    while (cd + 46 <= bytes.size() && Le32(bytes, cd) == 0x02014b50u) {
        const std::size_t nameLength = Le16(bytes, cd + 28);
        const std::size_t extra = Le16(bytes, cd + 30);
        const std::size_t comment = Le16(bytes, cd + 32);
        total += Le32(bytes, cd + 20);
        cd += 46 + nameLength + extra + comment;
    }
    return total;
}

// One zlib level-9 raw deflate stream per file, the size a single stream gives.
std::uint64_t OneStreamBytes(const std::vector<std::string>& files) {
    std::uint64_t total = 0;
    std::vector<unsigned char> in(1 << 20), out(1 << 20);
    for (const auto& path : files) {
        z_stream zs{};
        deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) continue;
        int flush;
        do {
            zs.avail_in = static_cast<uInt>(std::fread(in.data(), 1, in.size(), f));
            zs.next_in = in.data();
            flush = std::feof(f) ? Z_FINISH : Z_NO_FLUSH;
            do {
                zs.next_out = out.data();
                zs.avail_out = static_cast<uInt>(out.size());
                deflate(&zs, flush);
                total += out.size() - zs.avail_out;
            } while (zs.avail_out == 0);
        } while (flush != Z_FINISH);
        std::fclose(f);
        deflateEnd(&zs);
    }
    return total;
}

void Print(const std::string& label, const RunResult& r, double megabytes, std::uintmax_t archiveBytes) {
    std::printf("  %-34s %7.2f s %7.1f MB/s %7.1f s cpu %8ld KiB peak %9.1f MB out%s\n", label.c_str(), r.Seconds,
                megabytes / r.Seconds, r.CpuSeconds, r.PeakKiB, static_cast<double>(archiveBytes) / 1e6,
                r.Ok ? "" : "  FAILED");
}

double LoadAverage() {
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

// One set of files packed by the stage and by pigz for each thread count.
struct FileSet {
    std::string Name;
    fs::path Dir;
    std::string Pattern;
    std::vector<std::string> Names;  // relative to Dir
    double Megabytes = 0;
};

struct SetFigures {
    std::vector<double> StageToPigz;
    std::uint64_t StageBytes = 0;
    std::uint64_t OneStreamBytes = 0;
    long PeakKiB = 0;
    bool Ok = true;
};

SetFigures Compare(const fs::path& work, const FileSet& set, const std::vector<int>& counts) {
    SetFigures figures;
    std::printf("\n%s: %zu files, %.1f MB\n", set.Name.c_str(), set.Names.size(), set.Megabytes);
    std::string first;
    for (int threads : counts) {
        std::printf("%d thread%s (load average %.1f):\n", threads, threads == 1 ? "" : "s", LoadAverage());
        const std::string name = set.Name + std::to_string(threads) + ".zip";
        const RunResult stage = Best([&] { return RunArchiveStage(work, set.Dir, set.Pattern, name, threads, false); });
        const fs::path zip = work / "reports" / name;
        Print("archive stage", stage, set.Megabytes, fs::exists(zip) ? fs::file_size(zip) : 0);
        figures.PeakKiB = std::max(figures.PeakKiB, stage.PeakKiB);
        const fs::path gz = work / ("pigz" + std::to_string(threads) + ".gz");
        std::vector<std::string> args = {"pigz", "-9", "-p", std::to_string(threads), "-c"};
        args.insert(args.end(), set.Names.begin(), set.Names.end());
        const RunResult pigz = Best([&] { return RunCommand(args, set.Dir, gz.string()); });
        Print("pigz -9 -p " + std::to_string(threads), pigz, set.Megabytes, fs::exists(gz) ? fs::file_size(gz) : 0);
        std::vector<std::string> niced = {"nice", "-n", "5"};
        niced.insert(niced.end(), args.begin(), args.end());
        const RunResult nicePigz = Best([&] { return RunCommand(niced, set.Dir, gz.string()); });
        Print("nice -n 5 pigz -9 -p " + std::to_string(threads), nicePigz, set.Megabytes, fs::file_size(gz));
        const double goal = set.Name == "logs" ? 0.5 : 0.3;
        std::printf("  archive stage / pigz time: %.2f, at the same priority: %.2f (goal <= %.1f)\n",
                    stage.Seconds / pigz.Seconds, stage.Seconds / nicePigz.Seconds, goal);
        figures.StageToPigz.push_back(stage.Seconds / pigz.Seconds);
        if (first.empty()) {
            first = zip.string();
            figures.StageBytes = CompressedBytes(zip);
        } else {
            const RunResult cmp = Measure([&] { return RunCommand({"cmp", "-s", first, zip.string()}, work, ""); });
            if (!cmp.Ok) std::printf("  NOT byte-identical to the archive of %d thread\n", counts.front());
            figures.Ok = figures.Ok && cmp.Ok;
        }
        figures.Ok = figures.Ok && stage.Ok && pigz.Ok;
    }
    const RunResult test = Measure([&] { return RunCommand({"unzip", "-tqq", first}, work, ""); });
    std::vector<std::string> paths;
    for (const auto& n : set.Names) paths.push_back((set.Dir / n).string());
    figures.OneStreamBytes = OneStreamBytes(paths);
    std::printf("%s compressed: %.3f MB in the archive, %.3f MB as one zlib-9 stream per file: %+.3f %% (goal <= 0)\n",
                set.Name.c_str(), figures.StageBytes / 1e6, figures.OneStreamBytes / 1e6,
                100.0 * (static_cast<double>(figures.StageBytes) / figures.OneStreamBytes - 1.0));
    std::printf("archives of every thread count byte-identical: %s; unzip -tqq: %s; peak memory %ld KiB (goal <= %d)\n",
                figures.Ok ? "yes" : "NO", test.Ok ? "ok" : "FAILED", figures.PeakKiB, 64 * 1024);
    figures.Ok = figures.Ok && test.Ok;
    return figures;
}

// Many small logs, some of a few megabytes and a few large ones, as on a
// machine: about a sixth of the bytes in small files.
FileSet MakeLogs(const fs::path& logs, std::size_t megabytes) {
    FileSet logSet{"logs", logs, "*.log", {}, 0};
    std::size_t total = 0;
    const std::size_t target = megabytes * 1000 * 1000;
    std::uint64_t rng = 88172645463325252ull;
    for (int i = 0; total < target; ++i) {
        std::size_t size;
        if (total < target / 6)
            size = 1000 + NextRandom(rng) % 3000;
        else if (total < target / 2)
            size = (1u << 20) + NextRandom(rng) % (2u << 20);
        else
            size = 24u << 20;
        if (size > target - total) size = target - total;
        char name[32];
        std::snprintf(name, sizeof name, "m%05d.log", i);
        const fs::path p = logs / name;
        WriteLog(p, size, static_cast<std::uint64_t>(i) + 1);
        logSet.Names.push_back(name);
        total += fs::file_size(p);
    }
    logSet.Megabytes = static_cast<double>(total) / 1e6;
    return logSet;
}

}  // namespace

int main(int argc, char** argv) {
    // The parts on their own, for timing the stage as a whole process beside
    // another command: the data, then one run of the stage.
    if (argc >= 3 && std::string(argv[1]) == "--make-data") {
        const fs::path dir = fs::absolute(argv[2]);
        fs::create_directories(dir / "logs");
        fs::create_directories(dir / "bin");
        MakeLogs(dir / "logs", argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 220);
        return benchdata::WriteBinaries(dir / "bin" / "libs.tar",
                                        (argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 100) * 1000 * 1000)
                   ? 0
                   : 2;
    }
    if (argc == 5 && std::string(argv[1]) == "--stage") {
        // --stage DIR PATTERN THREADS: the archive of DIR's files in DIR/../reports.
        const fs::path dir = fs::absolute(argv[2]);
        fs::create_directories(dir.parent_path() / "reports");
        return RunArchiveStage(dir.parent_path(), dir, argv[3], "stage.zip", std::atoi(argv[4]), false) ? 0 : 1;
    }
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 220;
    const std::size_t largeMegabytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 2000;
    const std::size_t binaryMegabytes = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 100;
    const fs::path work = fs::absolute(base / ("casewright-bench-archive-" + std::to_string(getpid())));
    const fs::path logs = work / "logs";
    fs::create_directories(logs);
    fs::create_directories(work / "bin");
    fs::create_directories(work / "reports");
    const unsigned all = archive::CompressionThreadsFor(0);

    FileSet logSet = MakeLogs(logs, megabytes);
    const double mb = logSet.Megabytes;
    const std::vector<std::string>& names = logSet.Names;
    std::vector<std::string> files;
    for (const auto& n : names) files.push_back((logs / n).string());

    FileSet binSet{"binaries", work / "bin", "*", {"libs.tar"}, 0};
    if (!benchdata::WriteBinaries(work / "bin" / "libs.tar", binaryMegabytes * 1000 * 1000)) {
        std::fprintf(stderr, "bench_archive: no tar of the shared libraries\n");
        return 2;
    }
    binSet.Megabytes = static_cast<double>(fs::file_size(work / "bin" / "libs.tar")) / 1e6;
    std::printf("bench_archive: %u processors, %zu log files (%.1f MB of text), %.1f MB of shared libraries in %s\n",
                all, files.size(), mb, binSet.Megabytes, work.c_str());
    std::printf("load average at the start (the machine is shared): %.1f\n", LoadAverage());

    std::vector<int> counts = {1, 2, 4, static_cast<int>(all)};
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    bool ok = true;
    std::vector<SetFigures> sets;
    for (const FileSet* set : {&logSet, &binSet}) {
        sets.push_back(Compare(work, *set, counts));
        ok = ok && sets.back().Ok;
    }
    std::printf("\nsummary, archive stage / pigz -9 time by thread count:\n");
    const char* setNames[] = {"logs", "binaries"};
    for (std::size_t s = 0; s < sets.size(); ++s) {
        std::printf("  %-9s", setNames[s]);
        for (std::size_t i = 0; i < counts.size(); ++i) std::printf("  %d: %.2f", counts[i], sets[s].StageToPigz[i]);
        std::printf("   size vs zlib-9: %+.2f %%   peak %ld KiB\n",
                    100.0 * (static_cast<double>(sets[s].StageBytes) / sets[s].OneStreamBytes - 1.0), sets[s].PeakKiB);
    }

    std::printf("\nspanned into 1,440,000-byte volumes, %u threads:\n", all);
    const RunResult spanned =
        Measure([&] { return RunArchiveStage(work, logs, "*.log", "spanned.zip", static_cast<int>(all), true); });
    Print("archive stage, spanned", spanned, mb, SizeOfFiles(work / "reports", "spanned"));
    const fs::path reference = work / "reference.zip";
    std::vector<std::string> zipArgs = {"zip", "-9", "-q", "-X", reference.string()};
    zipArgs.insert(zipArgs.end(), names.begin(), names.end());
    const RunResult zip = Measure([&] { return RunCommand(zipArgs, logs, ""); });
    std::printf("\none thread, for comparison:\n");
    Print("zip -9", zip, mb, fs::exists(reference) ? fs::file_size(reference) : 0);

    ok = ok && spanned.Ok && zip.Ok;

    std::error_code ec;
    fs::remove_all(work / "reports", ec);
    fs::create_directories(work / "reports");
    fs::remove_all(logs, ec);
    fs::remove_all(work / "bin", ec);
    for (const auto& e : fs::directory_iterator(work))
        if (e.is_regular_file()) fs::remove(e.path(), ec);

    if (largeMegabytes > 0) {
        const fs::path big = work / "big" / "machine.log";
        fs::create_directories(big.parent_path());
        WriteLog(big, largeMegabytes * 1000 * 1000, 4242);
        const double bigMb = static_cast<double>(fs::file_size(big)) / 1e6;
        std::printf("\none log of %.1f MB, %u threads:\n", bigMb, all);
        const RunResult stage = Best(
            [&] { return RunArchiveStage(work, big.parent_path(), "*.log", "big.zip", static_cast<int>(all), false); });
        const fs::path bigZip = work / "reports" / "big.zip";
        Print("archive stage", stage, bigMb, fs::exists(bigZip) ? fs::file_size(bigZip) : 0);
        const fs::path gz = work / "big.gz";
        const RunResult pigz = Best([&] {
            return RunCommand({"pigz", "-9", "-p", std::to_string(all), "-c", "machine.log"}, big.parent_path(),
                              gz.string());
        });
        Print("pigz -9 -p " + std::to_string(all), pigz, bigMb, fs::exists(gz) ? fs::file_size(gz) : 0);
        std::printf("  archive stage / pigz time: %.2f (goal <= 0.5)\n", stage.Seconds / pigz.Seconds);
        const RunResult nicePigz = Best([&] {
            return RunCommand({"nice", "-n", "5", "pigz", "-9", "-p", std::to_string(all), "-c", "machine.log"},
                              big.parent_path(), gz.string());
        });
        Print("nice -n 5 pigz -9 -p " + std::to_string(all), nicePigz, bigMb, fs::file_size(gz));
        std::printf("  archive stage / pigz at the same priority: %.2f\n", stage.Seconds / nicePigz.Seconds);
        ok = ok && stage.Ok && pigz.Ok;
    }

    fs::remove_all(work, ec);
    return ok ? 0 : 1;
}
