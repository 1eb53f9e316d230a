// Benchmark of the archive stage on generated machine logs.
//
// Generates log-like text files (timestamps, levels, module names, varying
// numbers and messages) in a temporary folder: a few large logs, some of a
// few megabytes and many small ones, 220 MB by default. Packs them with the
// archive stage (BuildArchive, as a report does: one AddDirs value that takes
// every log) with 1, 2 and all compressing threads, plain and once spanned
// into 1,440,000-byte volumes, and in the same run with `pigz -9 -p N` for the
// same thread counts and with `zip -9`. Prints each one's time and peak memory
// (every packer runs in a child process of its own; ru_maxrss of that child),
// the ratio to pigz, and the compressed size beside one zlib level-9 stream per
// file. Then the same for one large log (2000 MB by default) with all threads.
// The stage's compressing threads run below normal priority (nice 5 on
// Linux); on a machine shared with other work pigz is also measured at that
// priority.
// The archives are tested with `unzip -tqq`; everything is deleted afterwards.
//
// Usage: bench_archive [work-folder] [megabytes] [large-log-megabytes]
//   0 as large-log-megabytes leaves that part out.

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

// The archive stage as a report runs it: the logs of one directory, every
// file of it in the window. An archive of the same name from an earlier run
// is removed first (the stage never replaces a file).
bool RunArchiveStage(const fs::path& work, const fs::path& logs, const std::string& archiveName, int threads,
                     bool spanned) {
    if (chdir(work.c_str()) != 0) return false;
    ReportSettings settings;
    settings.ReportsDir = (work / "reports").string();
    settings.AddDirs = {logs.string() + ",*.log,-1,-1,0"};
    settings.CompressionThreads = threads;
    IncidentData incident;
    incident.Date = incident.Time = std::time(nullptr);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(work / "reports"))
        if (e.path().stem() == fs::path(archiveName).stem()) fs::remove(e.path(), ec);
    QuietFrontEnd frontEnd;
    archive::JobFiles files;
    files.TextFiles.clear();  // the benchmark packs logs only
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

// Sum of the compressed sizes of the entries whose name ends in ".log", from
// the central directory of a plain archive without ZIP64 sizes or comment.
std::uint64_t CompressedLogBytes(const fs::path& zip) {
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
        const std::string name = bytes.substr(cd + 46, nameLength);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) total += Le32(bytes, cd + 20);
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

struct Figures {
    RunResult Stage;
    RunResult Pigz;
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 220;
    const std::size_t largeMegabytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 2000;
    const fs::path work = fs::absolute(base / ("casewright-bench-archive-" + std::to_string(getpid())));
    const fs::path logs = work / "logs";
    fs::create_directories(logs);
    fs::create_directories(work / "reports");
    const unsigned all = archive::CompressionThreadsFor(0);

    // Many small logs, some of a few megabytes and a few large ones, as on a
    // machine: about a sixth of the bytes in small files.
    std::vector<std::string> files;
    std::vector<std::string> names;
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
        files.push_back(p.string());
        names.push_back(name);
        total += fs::file_size(p);
    }
    const double mb = static_cast<double>(total) / 1e6;
    std::printf("bench_archive: %u processors, %zu log files, %.1f MB of text in %s\n", all, files.size(), mb,
                logs.c_str());
    std::string load;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char text[128] = {};
        if (std::fgets(text, sizeof text, f) != nullptr) load = text;
        std::fclose(f);
    }
    std::printf("load average at the start (the machine is shared): %s", load.c_str());

    std::vector<int> counts = {1, 2, static_cast<int>(all)};
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    std::vector<Figures> figures;
    bool ok = true;
    std::uintmax_t ourLogBytes = 0;
    for (int threads : counts) {
        std::printf("\n%d thread%s:\n", threads, threads == 1 ? "" : "s");
        const std::string name = "stage" + std::to_string(threads) + ".zip";
        Figures f;
        f.Stage = Best([&] { return RunArchiveStage(work, logs, name, threads, false); });
        const fs::path zip = work / "reports" / name;
        Print("archive stage", f.Stage, mb, fs::exists(zip) ? fs::file_size(zip) : 0);
        if (threads == 1) ourLogBytes = CompressedLogBytes(zip);
        const fs::path gz = work / ("pigz" + std::to_string(threads) + ".gz");
        std::vector<std::string> args = {"pigz", "-9", "-p", std::to_string(threads), "-c"};
        args.insert(args.end(), names.begin(), names.end());
        f.Pigz = Best([&] { return RunCommand(args, logs, gz.string()); });
        Print("pigz -9 -p " + std::to_string(threads), f.Pigz, mb, fs::exists(gz) ? fs::file_size(gz) : 0);
        std::printf("  archive stage / pigz time: %.2f (goal <= 1.15)\n", f.Stage.Seconds / f.Pigz.Seconds);
        if (threads > 1) {
            // The stage's threads run below normal priority; on a busy machine
            // pigz at the same priority is the fair comparison.
            std::vector<std::string> niced = {"nice", "-n", "5"};
            niced.insert(niced.end(), args.begin(), args.end());
            const RunResult nicePigz = Best([&] { return RunCommand(niced, logs, gz.string()); });
            Print("nice -n 5 pigz -9 -p " + std::to_string(threads), nicePigz, mb, fs::file_size(gz));
            std::printf("  archive stage / pigz at the same priority: %.2f\n", f.Stage.Seconds / nicePigz.Seconds);
        }
        ok = ok && f.Stage.Ok && f.Pigz.Ok;
        figures.push_back(f);
    }

    std::printf("\nspanned into 1,440,000-byte volumes, %u threads:\n", all);
    const RunResult spanned =
        Measure([&] { return RunArchiveStage(work, logs, "spanned.zip", static_cast<int>(all), true); });
    Print("archive stage, spanned", spanned, mb, SizeOfFiles(work / "reports", "spanned"));
    const fs::path reference = work / "reference.zip";
    std::vector<std::string> zipArgs = {"zip", "-9", "-q", "-X", reference.string()};
    zipArgs.insert(zipArgs.end(), names.begin(), names.end());
    const RunResult zip = Measure([&] { return RunCommand(zipArgs, logs, ""); });
    std::printf("\none thread, for comparison:\n");
    Print("zip -9", zip, mb, fs::exists(reference) ? fs::file_size(reference) : 0);

    const std::uint64_t oneStream = OneStreamBytes(files);
    std::printf(
        "\ncompressed logs: %.3f MB in the archive, %.3f MB as one zlib-9 stream per file: %+.3f %% "
        "(goal <= +0.3 %%)\n",
        ourLogBytes / 1e6, oneStream / 1e6, 100.0 * (static_cast<double>(ourLogBytes) / oneStream - 1.0));
    // Same bytes for every thread count.
    bool same = true;
    const std::string first = (work / "reports" / "stage1.zip").string();
    for (int threads : counts) {
        const std::string other = (work / "reports" / ("stage" + std::to_string(threads) + ".zip")).string();
        const RunResult cmp = Measure([&] { return RunCommand({"cmp", "-s", first, other}, work, ""); });
        same = same && cmp.Ok;
    }
    std::printf("archives of 1, 2 and %u threads byte-identical: %s\n", all, same ? "yes" : "NO");
    const RunResult test = Measure([&] { return RunCommand({"unzip", "-tqq", first}, work, ""); });
    std::printf("unzip -tqq of the archive: %s\n", test.Ok ? "ok" : "FAILED");
    ok = ok && spanned.Ok && zip.Ok && same && test.Ok;

    std::error_code ec;
    fs::remove_all(work / "reports", ec);
    fs::create_directories(work / "reports");
    fs::remove_all(logs, ec);
    for (const auto& e : fs::directory_iterator(work))
        if (e.is_regular_file()) fs::remove(e.path(), ec);

    if (largeMegabytes > 0) {
        const fs::path big = work / "big" / "machine.log";
        fs::create_directories(big.parent_path());
        WriteLog(big, largeMegabytes * 1000 * 1000, 4242);
        const double bigMb = static_cast<double>(fs::file_size(big)) / 1e6;
        std::printf("\none log of %.1f MB, %u threads:\n", bigMb, all);
        const RunResult stage =
            Best([&] { return RunArchiveStage(work, big.parent_path(), "big.zip", static_cast<int>(all), false); });
        const fs::path bigZip = work / "reports" / "big.zip";
        Print("archive stage", stage, bigMb, fs::exists(bigZip) ? fs::file_size(bigZip) : 0);
        const fs::path gz = work / "big.gz";
        const RunResult pigz = Best([&] {
            return RunCommand({"pigz", "-9", "-p", std::to_string(all), "-c", "machine.log"}, big.parent_path(),
                              gz.string());
        });
        Print("pigz -9 -p " + std::to_string(all), pigz, bigMb, fs::exists(gz) ? fs::file_size(gz) : 0);
        std::printf("  archive stage / pigz time: %.2f (goal <= 1.20)\n", stage.Seconds / pigz.Seconds);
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
