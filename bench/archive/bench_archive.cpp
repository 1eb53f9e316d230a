// Benchmark of the ZIP writer on generated log files.
//
// Generates log-like text files (timestamps, levels, module names, varying
// numbers and messages; 240 MB by default) in a temporary folder, packs them
// with ZipWriter at level 9 (plain, and spanned into 1,440,000-byte volumes),
// and packs the same files with `zip -9 -q` in the same run. Every packer runs
// in a child process of its own, so that the peak memory printed (ru_maxrss of
// that child) is the packer's alone. The archives are tested with `unzip -tqq`
// and everything is deleted afterwards.
//
// Usage: bench_archive [work-folder] [megabytes]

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

#include "archive/zip_writer.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
    bool Ok = false;
    double Seconds = 0;
    long PeakKiB = 0;
};

std::uint64_t NextRandom(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// One log file of about size bytes, written in blocks.
void WriteLog(const fs::path& path, std::size_t size, std::uint64_t seed) {
    static const char* const kLevels[] = {"INFO ", "INFO ", "INFO ", "DEBUG", "WARN ", "ERROR"};
    static const char* const kModules[] = {"AxisControl", "Spindle", "Coolant", "PLC", "HMI", "ToolChanger",
                                           "Safety", "Network"};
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
    std::uint64_t ms = 1710511509000ull + seed * 3600000ull;
    std::string block;
    std::size_t written = 0;
    char line[256];
    char message[160];
    while (written < size) {
        block.clear();
        while (block.size() < 65536) {
            ms += NextRandom(state) % 900;
            const std::uint64_t r = NextRandom(state);
            const std::time_t t = static_cast<std::time_t>(ms / 1000);
            std::tm tm{};
            gmtime_r(&t, &tm);
            std::snprintf(message, sizeof message, kMessages[r % 8], static_cast<unsigned long>((r >> 8) % 1000),
                          static_cast<unsigned long>((r >> 18) % 1000), static_cast<unsigned long>((r >> 28) % 1000),
                          static_cast<unsigned long>((r >> 38) % 1000));
            const int n = std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d.%03u [%s] %-11s %s\r\n",
                                        tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                                        tm.tm_sec, static_cast<unsigned>(ms % 1000), kLevels[(r >> 48) % 6],
                                        kModules[(r >> 52) % 8], message);
            block.append(line, static_cast<std::size_t>(n));
        }
        std::fwrite(block.data(), 1, block.size(), f);
        written += block.size();
    }
    std::fclose(f);
}

// Runs job in a child process and measures it.
template <typename Job>
RunResult Measure(Job job) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(job() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    RunResult r;
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.PeakKiB = usage.ru_maxrss;
    r.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

bool PackWithZipWriter(const std::string& archivePath, const std::vector<std::string>& files, bool spanned) {
    try {
        archive::ZipWriter zip;
        zip.Open(archivePath, spanned, 1440000);
        for (const auto& f : files)
            if (!zip.AddFile(f, 9, 0)) return false;
        zip.Close(false);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ZipWriter: %s\n", e.what());
        return false;
    }
}

bool RunCommand(const std::vector<std::string>& args) {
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

void Print(const char* label, const RunResult& r, double megabytes, std::uintmax_t archiveBytes) {
    std::printf("%-28s %8.2f s %8.1f MB/s %9ld KiB peak %10.1f MB archive%s\n", label, r.Seconds,
                megabytes / r.Seconds, r.PeakKiB, static_cast<double>(archiveBytes) / 1e6, r.Ok ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const std::size_t megabytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 240;
    const fs::path work = base / ("casewright-bench-archive-" + std::to_string(getpid()));
    const fs::path logs = work / "logs";
    fs::create_directories(logs);

    // Many small and mid-sized logs plus a few large ones, as on a machine.
    std::vector<std::string> files;
    std::size_t total = 0;
    const std::size_t target = megabytes * 1000 * 1000;
    for (int i = 0; total < target; ++i) {
        std::size_t size = (i % 10 == 9) ? 24u << 20 : (i % 3 == 0 ? 256u << 10 : 3u << 20);
        if (size > target - total) size = target - total;
        const fs::path p = logs / ("machine_" + std::to_string(i) + ".log");
        WriteLog(p, size, static_cast<std::uint64_t>(i) + 1);
        files.push_back(p.string());
        total += fs::file_size(p);
    }
    const double mb = static_cast<double>(total) / 1e6;
    std::printf("%zu log files, %.1f MB of text in %s\n", files.size(), mb, logs.c_str());

    const std::string plain = (work / "writer.zip").string();
    const std::string spanned = (work / "spanned.zip").string();
    const std::string reference = (work / "reference.zip").string();
    const RunResult writer = Measure([&] { return PackWithZipWriter(plain, files, false); });
    const RunResult writerSpanned = Measure([&] { return PackWithZipWriter(spanned, files, true); });
    std::vector<std::string> zipArgs = {"zip", "-9", "-q", "-X", reference};
    zipArgs.insert(zipArgs.end(), files.begin(), files.end());
    const RunResult zip = Measure([&] { return RunCommand(zipArgs); });

    Print("ZipWriter, level 9", writer, mb, fs::exists(plain) ? fs::file_size(plain) : 0);
    Print("ZipWriter, spanned 1.44 MB", writerSpanned, mb, SizeOfFiles(work, "spanned"));
    Print("zip -9 -q", zip, mb, fs::exists(reference) ? fs::file_size(reference) : 0);
    std::printf("ZipWriter / zip time ratio: %.2f\n", writer.Seconds / zip.Seconds);

    const RunResult test = Measure([&] { return RunCommand({"unzip", "-tqq", plain}); });
    std::printf("unzip -tqq of the ZipWriter archive: %s\n", test.Ok ? "ok" : "FAILED");

    std::error_code ec;
    fs::remove_all(work, ec);
    return writer.Ok && writerSpanned.Ok && zip.Ok && test.Ok ? 0 : 1;
}
