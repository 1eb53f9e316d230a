// Helpers shared by the archive tests.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <gtest/gtest.h>

#include "archive/stored_name.h"
#include "tests/support/test_support.h"

namespace archivetest {

// The name the archive stores a source path under.
inline std::string Stored(const std::filesystem::path& source) { return archive::MakeStoredName(source.string()); }

// Compares contents without printing megabytes when they differ.
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    return ::testing::AssertionFailure() << "contents differ: " << actual.size() << " bytes instead of "
                                         << expected.size() << ", first difference at byte " << i
                                         << (actual.size() < 200 ? ", actual: " + actual : std::string());
}

// Volume files of a spanned archive written to base + ".zip": 000, 001, ... and the .zip.
inline std::vector<std::string> VolumeFiles(const std::filesystem::path& zip) {
    std::vector<std::string> volumes;
    for (int v = 0;; ++v) {
        char ext[16];
        std::snprintf(ext, sizeof ext, ".%.3d", v);
        std::filesystem::path p = zip;
        p.replace_extension(ext);
        if (!std::filesystem::exists(p)) break;
        volumes.push_back(p.string());
    }
    volumes.push_back(zip.string());
    return volumes;
}

// A path as one argument for the host's shell (testsupport::RunHost).
inline std::string ShellQuote(const std::filesystem::path& p) { return testsupport::ShQuote(testsupport::HostPath(p)); }

// Joins the volumes with Info-ZIP (which reads them as a split archive named
// .z01, .z02, ..., .zip) into one ordinary archive, dir/joined.zip.
inline std::filesystem::path JoinVolumes(const testsupport::TempDir& dir, const std::vector<std::string>& volumes) {
    namespace fs = std::filesystem;
    const fs::path split = dir / "split";
    fs::create_directories(split);
    for (std::size_t i = 0; i + 1 < volumes.size(); ++i) {
        char ext[32];
        std::snprintf(ext, sizeof ext, ".z%.2zu", i + 1);
        fs::copy_file(volumes[i], split / (std::string("s") + ext), fs::copy_options::overwrite_existing);
    }
    fs::copy_file(volumes.back(), split / "s.zip", fs::copy_options::overwrite_existing);
    const fs::path joined = dir / "joined.zip";
    std::string out;
    const int rc =
        testsupport::RunHost("zip -q -s 0 " + ShellQuote(split / "s.zip") + " --out " + ShellQuote(joined), &out);
    EXPECT_EQ(rc, 0) << out;
    return joined;
}

// One entry's content as Info-ZIP's unzip extracts it (quicker than Python
// where a test reads many entries).
inline std::string Unzipped(const std::filesystem::path& zip, const std::string& name) {
    std::string out;
    testsupport::RunHost("unzip -p " + ShellQuote(zip) + " " + testsupport::ShQuote(name), &out);
    return out;
}

#ifndef _WIN32
// Files of this process cannot grow past bytes while the object lives: a
// write that would pass the limit fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit l = saved_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};
#endif

}  // namespace archivetest
