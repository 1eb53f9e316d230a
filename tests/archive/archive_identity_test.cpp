// The same archive bytes for any number of compressing threads and on both
// builds: the sample site and a generated site of logs, binaries and
// incompressible files (noise, a gzip file), packed with 1, 2, 5 and 16
// threads from the same relative paths at fixed times. Every ZIP reader
// accepts the archive and gives every file back, and its size and CRC-32 are
// those the Linux build makes: the Windows build, run under wine, checks the
// same figures.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/zip_writer.h"
#include "tests/archive/archive_test_support.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ArchiveEntry;
using testsupport::CheckArchive;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Only the raw output of mt19937, the same with every standard library.
std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() >> 24);
    return s;
}

std::string Log(std::size_t n, unsigned seed) {
    static const char* const kModules[] = {"AxisControl", "Spindle", "Coolant", "PLC", "HMI", "ToolChanger"};
    std::mt19937 rng(seed);
    std::string s;
    for (unsigned i = 0; s.size() < n; ++i) {
        s += "2026-01-01 0" + std::to_string(i / 3600 % 10) + ":" + std::to_string(i / 60 % 60) + ":" +
             std::to_string(i % 60) + (rng() % 7 == 0 ? " [WARN ] " : " [INFO ] ") + kModules[rng() % 6] + " cycle " +
             std::to_string(rng() % 100000) + " finished in " + std::to_string(rng() % 5000) + " ms\r\n";
    }
    s.resize(n);
    return s;
}

// Machine-code-like content: records of opcodes, small offsets and
// addresses, with repeated sequences, and tables of strings.
std::string Binary(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s;
    std::vector<std::string> sequences;
    while (s.size() < n) {
        const unsigned r = rng();
        if (!sequences.empty() && r % 4 == 0) {
            s += sequences[rng() % sequences.size()];
        } else if (r % 13 == 1) {
            s += "casewright_symbol_" + std::to_string(rng() % 4000) + '\0';
        } else {
            std::string seq;
            for (unsigned k = 0; k < 4 + r % 12; ++k) {
                const unsigned op = rng();
                seq += static_cast<char>("\x48\x89\x8b\xe8\x0f\x83\xc3\x55"[op % 8]);
                seq += static_cast<char>(op >> 8 & 0x3f);
                if (op % 3 == 0) seq += std::string(reinterpret_cast<const char*>(&op), 2) + std::string(2, '\0');
            }
            if (sequences.size() < 500) sequences.push_back(seq);
            s += seq;
        }
    }
    s.resize(n);
    return s;
}

std::string Gzip(const std::string& data) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    out[9] = 3;  // the header's system byte, which zlib sets for the system it was built for
    return out;
}

class ArchiveIdentity : public ::testing::Test {
protected:
    // The files below dir/site, relative to dir, in name order, every one
    // dated 2026-01-01 05:00 local time.
    std::vector<fs::path> SiteFiles() {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(dir.Path() / "site"))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), dir.Path()));
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files)
            testsupport::SetLastWriteTime(dir.Path() / f, testsupport::LocalCalendarTime(2026, 1, 1, 5, 0, 0));
        return files;
    }

    // Packs the files, named by their relative paths, with threads; returns the archive's bytes.
    std::string Pack(const std::vector<fs::path>& files, int threads) {
        const fs::path zip = dir.Path() / ("out" + std::to_string(threads) + ".zip");
        {
            testsupport::ScopedCwd cwd(dir.Path());
            archive::ZipWriter writer;
            writer.SetCompressionThreads(threads);
            writer.Open(zip.string(), false, 0);
            for (const fs::path& f : files) writer.QueueFile(f.string(), 9, 0);
            EXPECT_EQ(writer.WriteQueued(), files.size());
            writer.Close();
        }
        const auto check = CheckArchive(zip);
        EXPECT_TRUE(check.Ok) << check.Log;
        return ReadFile(zip);
    }

    void ExpectTheSameArchiveForEveryThreadCount(const std::vector<fs::path>& files, std::size_t size,
                                                 std::uint32_t crc) {
        const std::string one = Pack(files, 1);
        for (const fs::path& f : files) {
            std::string name = f.generic_string();
            EXPECT_TRUE(archivetest::SameBytes(ArchiveEntry(dir.Path() / "out1.zip", name), ReadFile(dir.Path() / f)))
                << name;
        }
        for (int threads : {2, 5, 16}) EXPECT_TRUE(Pack(files, threads) == one) << threads << " threads";
        // As the Linux build makes it.
        EXPECT_EQ(one.size(), size);
        EXPECT_EQ(static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(one.data()), static_cast<uInt>(one.size()))),
                  crc);
    }

    TempDir dir;
};

TEST_F(ArchiveIdentity, TheSampleSite) {
    fs::copy(CASEWRIGHT_SAMPLE_SITE, dir.Path() / "site", fs::copy_options::recursive);
    ExpectTheSameArchiveForEveryThreadCount(SiteFiles(), 3661, 2393748022u);
}

TEST_F(ArchiveIdentity, AGeneratedSiteOfLogsBinariesAndIncompressibleFiles) {
    const fs::path site = dir.Path() / "site";
    WriteFile(site / "Logs" / "machine.log", Log(5500000, 1));
    WriteFile(site / "Logs" / "block.log", Log(1u << 20, 2));  // a whole number of blocks
    WriteFile(site / "Logs" / "empty.log", "");
    for (int i = 0; i < 12; ++i) WriteFile(site / "Logs" / ("small" + std::to_string(i) + ".log"), Log(700 * i, i));
    WriteFile(site / "Logs" / "old.log.gz", Gzip(Log(3000000, 3)));
    WriteFile(site / "Bin" / "controller.exe", Binary(4200000, 4));
    WriteFile(site / "Bin" / "motion.dll", Binary(900000, 5));
    WriteFile(site / "Dump" / "memory.bin", Noise(3100000, 6) + Binary(1500000, 7) + std::string(800000, '\0'));
    WriteFile(site / "Dump" / "camera.raw", Noise(2500000, 8));
    ExpectTheSameArchiveForEveryThreadCount(SiteFiles(), 11309195, 2223032701u);
}

}  // namespace
