// The block compression and its pool on their own, and the writer with
// several threads: the same bytes for every thread count, entries of many
// blocks across volumes, failures in the middle of a parallel entry, and the
// turns of the queue.
#include "archive/parallel_deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "archive/zip64_limits_for_testing.h"
#include "archive/zip_writer.h"
#include "tests/archive/archive_test_support.h"
#include "tests/archive/zip_inspect.h"
#include "tests/support/test_support.h"

namespace {

using archive::DeflateBlock;
using archive::DeflatePool;
using archive::FileException;
using archive::ZipWriter;
using archivetest::SameBytes;
using archivetest::ShellQuote;
using archivetest::Stored;
using archivetest::VolumeFiles;
using testsupport::ArchiveEntry;
using testsupport::ArchiveNames;
using testsupport::CheckArchive;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

// Machine-log-like text: repeated phrases with varying numbers.
std::string LogLines(std::size_t n, unsigned seed = 1) {
    static const char* const kModules[] = {"AxisControl", "Spindle", "Coolant", "PLC", "HMI", "ToolChanger"};
    std::mt19937 rng(seed);
    std::string s;
    char line[160];
    for (unsigned i = 0; s.size() < n; ++i) {
        std::snprintf(line, sizeof line, "2024-03-15 14:%02u:%02u.%03u [%s] %-11s cycle %u finished in %u ms\r\n",
                      (i / 60) % 60, i % 60, static_cast<unsigned>(rng() % 1000), rng() % 7 == 0 ? "WARN " : "INFO ",
                      kModules[rng() % 6], static_cast<unsigned>(rng() % 100000), static_cast<unsigned>(rng() % 5000));
        s += line;
    }
    s.resize(n);
    return s;
}

std::string Noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// Content of several blocks: log text, a stretch of noise across a block
// boundary that is repeated right after it (stored in one block, matched
// within the next) and more text.
std::string MixedContent() {
    const std::string noise = Noise(20000, 9);
    std::string s = LogLines(archive::kDeflateBlockSize - 10000, 2);
    s += noise;  // crosses the first boundary
    s += noise;  // repeats it from the second block
    s += LogLines(3 * archive::kDeflateBlockSize + 777, 3);
    return s;
}

std::string InflateRaw(const std::string& compressed, bool& ended) {
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
    std::string out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    char buffer[65536];
    int r;
    do {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        r = inflate(&zs, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zs.avail_out);
    } while (r == Z_OK);
    ended = r == Z_STREAM_END && zs.avail_in == 0;
    inflateEnd(&zs);
    return out;
}

std::string OneStream(const std::string& data, int level) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return out;
}

struct Joined {
    std::string Stream;
    std::uint32_t Crc = 0;
};

// The content cut into blocks as the writer cuts it, through a pool of threads.
Joined CompressInBlocks(const std::string& data, unsigned threads) {
    DeflatePool pool(threads);
    std::vector<DeflateBlock*> order;
    Joined joined;
    uLong crc = crc32(0L, Z_NULL, 0);
    auto writeOldest = [&] {
        DeflateBlock* b = order.front();
        pool.Wait(b);
        if (b->Error) std::rethrow_exception(b->Error);
        joined.Stream.append(reinterpret_cast<const char*>(b->Output.data()), b->Output.size());
        crc = crc32_combine(crc, b->Crc, static_cast<z_off_t>(b->DataSize()));
        pool.GiveBack(b);
        order.erase(order.begin());
    };
    std::size_t at = 0;
    do {
        DeflateBlock* b;
        while ((b = pool.TryTake()) == nullptr) writeOldest();
        const std::size_t size = std::min(archive::kDeflateBlockSize, data.size() - at);
        b->Input.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(at + size));
        b->Level = 9;
        at += size;
        b->Last = at == data.size();
        pool.Submit(b);
        order.push_back(b);
    } while (at < data.size());
    while (!order.empty()) writeOldest();
    joined.Crc = static_cast<std::uint32_t>(crc);
    return joined;
}

// ---------------------------------------------------------------------------

TEST(ParallelDeflate, BlocksJoinIntoOneStreamWithTheSameBytesForAnyThreadCount) {
    const std::string data = MixedContent();
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const Joined one = CompressInBlocks(data, 1);
    bool ended = false;
    EXPECT_TRUE(SameBytes(InflateRaw(one.Stream, ended), data));
    EXPECT_TRUE(ended) << "the last block ends the stream, and nothing follows it";
    EXPECT_EQ(one.Crc, crc);
    for (unsigned threads : {2u, 3u, 8u}) {
        const Joined many = CompressInBlocks(data, threads);
        EXPECT_TRUE(many.Stream == one.Stream) << threads << " threads";
        EXPECT_EQ(many.Crc, crc);
    }
}

TEST(ParallelDeflate, BlocksCompressNoLargerThanOneZlibStreamAndNoiseIsStored) {
    // Independent blocks lose the matches across the cuts; the engine's level
    // makes up for them on logs.
    const std::string logs = LogLines(4u << 20, 5);
    const Joined blocks = CompressInBlocks(logs, 4);
    const std::size_t single = OneStream(logs, 9).size();
    EXPECT_LE(blocks.Stream.size(), single) << "against one zlib level-9 stream";
    bool ended = false;
    EXPECT_TRUE(SameBytes(InflateRaw(blocks.Stream, ended), logs));
    EXPECT_TRUE(ended);
    // Noise costs its stored blocks' headers (5 bytes in 65,535) and no more.
    const std::string noise = Noise(3 * archive::kDeflateBlockSize + 1000, 12);
    const Joined stored = CompressInBlocks(noise, 4);
    EXPECT_EQ(stored.Stream.size(), noise.size() + 5 * ((noise.size() + 65534) / 65535) + 5 * 3);
    EXPECT_TRUE(SameBytes(InflateRaw(stored.Stream, ended), noise));
    EXPECT_TRUE(ended);
}

TEST(ParallelDeflate, EmptyAndEndingBlocks) {
    // An empty last block after full ones (a file that ended at a block
    // boundary sooner than its size said) still ends the stream.
    const std::string data = LogLines(2 * archive::kDeflateBlockSize, 6);
    DeflatePool pool(2);
    std::string stream;
    for (int i = 0; i < 3; ++i) {
        DeflateBlock* b = pool.TryTake();
        ASSERT_NE(b, nullptr);
        const std::size_t at = std::min<std::size_t>(i * archive::kDeflateBlockSize, data.size());
        const std::size_t size = std::min(archive::kDeflateBlockSize, data.size() - at);
        b->Input.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(at + size));
        b->Last = i == 2;
        pool.Submit(b);
        pool.Wait(b);
        ASSERT_FALSE(b->Error);
        stream.append(reinterpret_cast<const char*>(b->Output.data()), b->Output.size());
        pool.GiveBack(b);
    }
    bool ended = false;
    EXPECT_TRUE(SameBytes(InflateRaw(stream, ended), data));
    EXPECT_TRUE(ended);
}

TEST(ParallelDeflate, BlocksInFlightAreBounded) {
    for (unsigned threads : {1u, 3u, 64u, 200u}) {
        DeflatePool pool(threads);
        const unsigned expected = std::min(threads, archive::kMaxCompressionThreads);
        EXPECT_EQ(pool.RequestedThreads(), expected);
        EXPECT_EQ(pool.Capacity(), std::min<std::size_t>(2u * expected + 2u, archive::kMaxBlocksInFlight));
        // Two blocks beyond those being compressed: one written, one read.
        EXPECT_LE(pool.Threads(), pool.Capacity() - 2);
        std::vector<DeflateBlock*> taken;
        while (DeflateBlock* b = pool.TryTake()) taken.push_back(b);
        EXPECT_EQ(taken.size(), pool.Capacity());
        pool.GiveBack(taken.back());  // taken and never submitted
        EXPECT_NE(pool.TryTake(), nullptr);
    }
    // At any count: blocks of input and output (a block and libdeflate's bound
    // for it) and one engine per thread (a compressor of about 300 KiB, the
    // sampler's 130 KiB, the walk's inflate state and buffer) stay below 64 MiB.
    const std::size_t perBlock = archive::kDeflateBlockSize + archive::kDeflateBlockSize * 101 / 100 + 1024;
    const std::size_t perThread = 640 * 1024;
    EXPECT_LT(archive::kMaxBlocksInFlight * perBlock + (archive::kMaxBlocksInFlight - 2) * perThread, 64u << 20);
}

// ---------------------------------------------------------------------------
// The writer with threads.

class ParallelZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries of every kind: many blocks, exactly one and two blocks, an
        // empty file, small files, noise, a start offset from the header, a directory.
        WriteFile(dir / "src" / "big.log", MixedContent());
        WriteFile(dir / "src" / "one.log", LogLines(archive::kDeflateBlockSize, 7));
        WriteFile(dir / "src" / "two.log", LogLines(2 * archive::kDeflateBlockSize, 8));
        WriteFile(dir / "src" / "empty.log", "");
        WriteFile(dir / "src" / "noise.bin", Noise(300000, 10));
        WriteFile(dir / "src" / "header.log", std::string("\x10\x00\x00\x00", 4) + LogLines(200000, 11));
        for (int i = 0; i < 30; ++i)
            WriteFile(dir / "src" / ("small" + std::to_string(i) + ".log"), LogLines(100 + i * 97, i));
        fs::create_directories(dir / "src" / "sub");
        sources = {"big.log", "one.log", "two.log", "empty.log", "noise.bin", "header.log", "sub"};
        for (int i = 0; i < 30; ++i) sources.push_back("small" + std::to_string(i) + ".log");
    }

    // Writes the sources with threads; returns the archive's files (volumes then .zip).
    std::vector<std::string> Pack(const std::string& name, int threads, bool spanned, std::uint64_t volumeSize) {
        const fs::path zip = dir / name / "out.zip";
        fs::create_directories(zip.parent_path());
        ZipWriter writer;
        writer.SetCompressionThreads(threads);
        writer.Open(zip.string(), spanned, volumeSize);
        for (const auto& s : sources) writer.QueueFile((dir / "src" / s).string(), 9, s == "header.log" ? -1 : 0);
        EXPECT_EQ(writer.WriteQueued(), sources.size());
        writer.Close();
        return VolumeFiles(zip);
    }

    TempDir dir;
    std::vector<std::string> sources;
};

TEST_F(ParallelZipTest, ArchivesAreByteIdenticalForOneAndManyThreadsPlainAndSpanned) {
    for (bool spanned : {false, true}) {
        SCOPED_TRACE(spanned ? "spanned" : "plain");
        const std::string kind = spanned ? "spanned" : "plain";
        const auto reference = Pack(kind + "1", 1, spanned, 100000);
        if (spanned) {
            ASSERT_GT(reference.size(), 3u);
        }
        for (int threads : {2, 5, 16}) {
            SCOPED_TRACE(threads);
            const auto other = Pack(kind + std::to_string(threads), threads, spanned, 100000);
            ASSERT_EQ(other.size(), reference.size());
            for (std::size_t i = 0; i < other.size(); ++i)
                EXPECT_TRUE(ReadFile(other[i]) == ReadFile(reference[i])) << fs::path(other[i]).filename();
        }
        const auto a = ziptest::Inspect(reference);
        ASSERT_TRUE(a.Ok) << a.Error;
        ASSERT_EQ(a.Entries.size(), sources.size());
    }
    const auto check = CheckArchive(dir / "plain1" / "out.zip");
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_TRUE(SameBytes(ArchiveEntry(dir / "plain1" / "out.zip", Stored(dir / "src" / "big.log")), MixedContent()));
    EXPECT_TRUE(SameBytes(ArchiveEntry(dir / "plain1" / "out.zip", Stored(dir / "src" / "header.log")),
                          ReadFile(dir / "src" / "header.log").substr(16)));
}

TEST_F(ParallelZipTest, EntryOfManyBlocksAcrossVolumesInflatesAfterJoining) {
    // Small volumes: the big entry's blocks and their flush points fall on
    // both sides of several volume boundaries.
    const auto volumes = Pack("span", 4, true, 60000);
    ASSERT_GT(volumes.size(), 5u);
    const auto a = ziptest::Inspect(volumes);
    ASSERT_TRUE(a.Ok) << a.Error;
    EXPECT_NE(a.Entries[0].Disk, a.ThisDisk);
    // Info-ZIP joins the volumes into one archive; every reader then tests it.
    const fs::path split = dir / "split";
    fs::create_directories(split);
    for (std::size_t i = 0; i + 1 < volumes.size(); ++i) {
        char ext[32];
        std::snprintf(ext, sizeof ext, ".z%.2zu", i + 1);
        fs::copy_file(volumes[i], split / (std::string("s") + ext));
    }
    fs::copy_file(volumes.back(), split / "s.zip");
    const fs::path joined = dir / "joined.zip";
    std::string out;
    ASSERT_EQ(testsupport::RunHost("zip -q -s 0 " + ShellQuote(split / "s.zip") + " --out " + ShellQuote(joined), &out),
              0)
        << out;
    const auto check = CheckArchive(joined);
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_TRUE(SameBytes(ArchiveEntry(joined, Stored(dir / "src" / "big.log")), MixedContent()));
    EXPECT_TRUE(SameBytes(ArchiveEntry(joined, Stored(dir / "src" / "noise.bin")), Noise(300000, 10)));
}

#ifndef _WIN32
TEST_F(ParallelZipTest, FailureInTheMiddleOfAParallelEntryKeepsEveryCompletedEntry) {
    // The disk runs full in the middle of big.log's blocks, while the
    // entries after it are read ahead.
    const fs::path zip = dir / "out.zip";
    std::vector<std::string> turns;
    ZipWriter writer;
    writer.SetCompressionThreads(6);
    writer.Open(zip.string(), false, 0);
    ASSERT_TRUE(writer.AddFile((dir / "src" / "small0.log").string(), 9, 0));
    ASSERT_TRUE(writer.AddFile((dir / "src" / "noise.bin").string(), 9, 0));
    const std::uint64_t before = fs::file_size(zip.string() + report::kPartSuffix);
    for (const char* name : {"one.log", "big.log", "two.log", "small1.log", "small2.log"})
        writer.QueueFile((dir / "src" / name).string(), 9, 0, [&turns, name] { turns.push_back(name); });
    {
        // one.log fits (its data and headers), big.log does not.
        const std::size_t oneLog = CompressInBlocks(ReadFile(dir / "src" / "one.log"), 1).Stream.size();
        archivetest::FileSizeLimit limit(before + oneLog + 1000);
        EXPECT_THROW(writer.WriteQueued(), FileException);
    }
    EXPECT_EQ(turns.front(), "one.log");
    EXPECT_EQ(turns[1], "big.log");
    // The rest of the queue is dropped; the writer goes on with new entries.
    EXPECT_TRUE(writer.AddFile((dir / "src" / "small3.log").string(), 9, 0));
    writer.Close();
    const auto check = CheckArchive(zip);
    ASSERT_TRUE(check.Ok) << check.Log;
    const std::string src = Stored(dir / "src") + "/";
    EXPECT_EQ(ArchiveNames(zip),
              (std::vector<std::string>{src + "small0.log", src + "noise.bin", src + "one.log", src + "small3.log"}));
    EXPECT_TRUE(SameBytes(ArchiveEntry(zip, src + "one.log"), ReadFile(dir / "src" / "one.log")));
}

TEST_F(ParallelZipTest, FailureInTheMiddleOfASpannedParallelEntryRemovesItsVolumes) {
    // one.log takes volumes 0 and 1; big.log starts in volume 1 and cannot go
    // on when volume 4 cannot be created.
    const fs::path zip = dir / "out.zip";
    fs::create_directories(dir / "out.004");
    const std::size_t oneLog = CompressInBlocks(ReadFile(dir / "src" / "one.log"), 1).Stream.size();
    const std::size_t bigLog = CompressInBlocks(MixedContent(), 1).Stream.size();
    const std::size_t volume = oneLog * 2 / 3;
    ASSERT_GT(bigLog, 4 * volume);
    ZipWriter writer;
    writer.SetCompressionThreads(6);
    writer.Open(zip.string(), true, volume);
    writer.QueueFile((dir / "src" / "one.log").string(), 9, 0);
    writer.QueueFile((dir / "src" / "big.log").string(), 9, 0);
    writer.QueueFile((dir / "src" / "two.log").string(), 9, 0);
    EXPECT_THROW(writer.WriteQueued(), FileException);
    EXPECT_TRUE(fs::exists(dir / "out.001"));
    EXPECT_FALSE(fs::exists(dir / "out.002"));
    EXPECT_FALSE(fs::exists(dir / "out.003"));
    writer.Close();
    const auto a = ziptest::Inspect({(dir / "out.000").string(), zip.string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    ASSERT_EQ(a.Entries.size(), 1u);
    EXPECT_EQ(a.Entries[0].Name, Stored(dir / "src" / "one.log"));
}

#endif

TEST_F(ParallelZipTest, TurnsComeInQueueOrderAndAFailedTurnStopsAtItsEntry) {
    const fs::path zip = dir / "out.zip";
    std::vector<std::string> turns;
    ZipWriter writer;
    writer.SetCompressionThreads(3);
    writer.Open(zip.string(), false, 0);
    writer.QueueCall([&] { turns.push_back("start"); });
    for (int i = 0; i < 30; ++i) {
        const std::string name = "small" + std::to_string(i) + ".log";
        writer.QueueFile((dir / "src" / name).string(), 9, 0, [&turns, name] { turns.push_back(name); });
        if (i == 10) {
            // The turn of an entry comes before its source is looked at.
            writer.QueueFile((dir / "src" / "late.log").string(), 9, 0, [&] {
                turns.push_back("late.log");
                WriteFile(dir / "src" / "late.log", "made at its turn");
            });
            writer.QueueFile((dir / "src" / "missing.log").string(), 9, 0, [&] { turns.push_back("missing.log"); });
            writer.QueueCall([&] { turns.push_back("call"); });
        }
    }
    EXPECT_EQ(writer.WriteQueued(), 31u);  // the missing file is skipped
    ASSERT_EQ(turns.size(), 34u);
    EXPECT_EQ(turns[0], "start");
    EXPECT_EQ(turns[12], "late.log");
    EXPECT_EQ(turns[13], "missing.log");
    EXPECT_EQ(turns[14], "call");
    EXPECT_EQ(turns[15], "small11.log");
    EXPECT_EQ(turns.back(), "small29.log");

    // A turn that throws: the entries before it are complete, nothing after it is looked at.
    turns.clear();
    writer.QueueFile((dir / "src" / "big.log").string(), 9, 0, [&] { turns.push_back("big.log"); });
    writer.QueueFile((dir / "src" / "two.log").string(), 9, 0, [] { throw std::runtime_error("window gone"); });
    writer.QueueFile((dir / "src" / "one.log").string(), 9, 0, [&] { turns.push_back("one.log"); });
    EXPECT_THROW(writer.WriteQueued(), std::runtime_error);
    EXPECT_EQ(turns, std::vector<std::string>{"big.log"});
    writer.Close();
    const auto check = CheckArchive(zip);
    ASSERT_TRUE(check.Ok) << check.Log;
    const auto names = ArchiveNames(zip);
    ASSERT_EQ(names.size(), 32u);
    EXPECT_EQ(names[11], Stored(dir / "src" / "late.log"));
    EXPECT_EQ(names.back(), Stored(dir / "src" / "big.log"));
    EXPECT_EQ(ArchiveEntry(zip, Stored(dir / "src" / "late.log")), "made at its turn");
    EXPECT_TRUE(SameBytes(ArchiveEntry(zip, Stored(dir / "src" / "big.log")), MixedContent()));
}

TEST_F(ParallelZipTest, EntryOfManyBlocksThatOutgrowsItsPlainHeaderIsWrittenAgainWithTheSameBytes) {
    // Lowered limits: noise.bin's first block passes the size a plain header
    // can describe, while its later blocks are still compressed and the
    // entries after it are read ahead; the entry is written again with room
    // for ZIP64 sizes.
    for (bool spanned : {false, true}) {
        SCOPED_TRACE(spanned ? "spanned" : "plain");
        std::vector<std::string> archives;
        for (int threads : {1, 4}) {
            const fs::path zip = dir / (std::to_string(threads) + (spanned ? "s" : "p")) / "out.zip";
            fs::create_directories(zip.parent_path());
            ZipWriter writer;
            writer.SetCompressionThreads(threads);
            archive::ScopedZip64LimitsForTesting limits(1000, 100000000);
            writer.Open(zip.string(), spanned, 100000);
            for (const char* name : {"small1.log", "noise.bin", "big.log", "small2.log"})
                writer.QueueFile((dir / "src" / name).string(), 9, 0);
            EXPECT_EQ(writer.WriteQueued(), 4u);
            writer.Close();
            const std::vector<std::string> files = VolumeFiles(zip);
            if (spanned) {
                EXPECT_GT(files.size(), 2u);
            }
            const auto a = ziptest::Inspect(files);
            ASSERT_TRUE(a.Ok) << a.Error;
            ASSERT_EQ(a.Entries.size(), 4u);
            EXPECT_EQ(a.Entries[1].Local.Extra.size(), 20u);  // written again with ZIP64 sizes
            EXPECT_EQ(a.Entries[1].RealUncompressed, 300000u);
            std::string all;
            for (const auto& f : files) all += ReadFile(f);
            archives.push_back(all);
        }
        EXPECT_TRUE(archives[0] == archives[1]) << "the bytes depend on the number of threads";
    }
    const fs::path zip = dir / "4p" / "out.zip";
    const auto check = CheckArchive(zip);
    ASSERT_TRUE(check.Ok) << check.Log;
    EXPECT_TRUE(SameBytes(ArchiveEntry(zip, Stored(dir / "src" / "noise.bin")), Noise(300000, 10)));
    EXPECT_TRUE(SameBytes(ArchiveEntry(zip, Stored(dir / "src" / "big.log")), MixedContent()));
}

TEST_F(ParallelZipTest, ALongQueueIsWrittenAsItGrowsWithItsTurnsInOrder) {
    // More entries than the queue keeps: the older ones are written while
    // the later ones are queued, in order, each turn once.
    const fs::path zip = dir / "out.zip";
    ZipWriter writer;
    writer.SetCompressionThreads(4);
    writer.Open(zip.string(), false, 0);
    const std::size_t count = 2 * ZipWriter::kMaxQueued + 100;
    std::vector<std::size_t> turns;
    std::size_t queuedWhenFirstTurnCame = 0;
    std::size_t queued = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = i % 3 == 0 ? "sub" : "small" + std::to_string(i % 30) + ".log";
        writer.QueueFile((dir / "src" / name).string(), 9, 0, [&, i] {
            if (turns.empty()) queuedWhenFirstTurnCame = queued;
            turns.push_back(i);
        });
        ++queued;
    }
    EXPECT_LE(queuedWhenFirstTurnCame, ZipWriter::kMaxQueued + 1);
    const std::size_t before = writer.EntryCount();
    EXPECT_GT(before, 0u);
    EXPECT_EQ(before + writer.WriteQueued(), count);
    ASSERT_EQ(turns.size(), count);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(turns[i], i);
    writer.Close();
    const auto a = ziptest::Inspect({zip.string()});
    ASSERT_TRUE(a.Ok) << a.Error;
    EXPECT_EQ(a.Entries.size(), count);
}

}  // namespace
