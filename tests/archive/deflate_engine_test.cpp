// The deflate engine on its own: pieces of blocks joined into one stream that
// zlib and libdeflate inflate back, the cheap test that sends incompressible
// blocks to stored blocks, the same bytes on both builds, and the libdeflate
// version both builds link.
#include "archive/deflate_engine.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using archive::DeflateEngine;
using Bytes = std::vector<std::uint8_t>;

// Content of the kinds an archive meets; only the raw output of mt19937 is
// used, which is the same with every standard library.
Bytes Content(const std::string& kind, std::size_t size, unsigned seed = 7) {
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size + 128);
    if (kind == "random") {
        while (out.size() < size) out.push_back(static_cast<std::uint8_t>(rng() >> 24));
    } else if (kind == "zeros") {
        out.assign(size, 0);
    } else if (kind == "log") {
        static const char* const kModules[] = {"AxisControl", "Spindle", "Coolant", "PLC", "HMI", "Safety"};
        while (out.size() < size) {
            const std::string line = "2026-03-0" + std::to_string(rng() % 9 + 1) + " 12:" + std::to_string(rng() % 60) +
                                     ":" + std::to_string(rng() % 60) + " INFO  " + kModules[rng() % 6] + ": cycle " +
                                     std::to_string(rng() % 100000) + " finished in " + std::to_string(rng() % 5000) +
                                     " ms\n";
            out.insert(out.end(), line.begin(), line.end());
        }
    } else {  // "mixed": runs of log text, random bytes and zeros
        const char* const kinds[] = {"log", "random", "zeros"};
        while (out.size() < size) {
            const Bytes run = Content(kinds[rng() % 3], 1000 + rng() % 300000, rng());
            out.insert(out.end(), run.begin(), run.end());
        }
    }
    out.resize(size);
    return out;
}

// The pieces of content cut into blocks of blockSize, joined.
Bytes Joined(DeflateEngine& engine, const Bytes& content, std::size_t blockSize) {
    Bytes out;
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(blockSize, content.size() - done);
        engine.Compress(content.data() + done, n, done + n == content.size(), out);
        done += n;
    } while (done < content.size());
    return out;
}

// zlib's inflate of a whole raw stream; fails unless the stream ends exactly
// at the end of the bytes.
Bytes ZlibInflate(const Bytes& stream, std::size_t expected) {
    Bytes out(expected + 1);
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
    zs.next_in = const_cast<Bytef*>(stream.data());
    zs.avail_in = static_cast<uInt>(stream.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&zs, Z_FINISH);
    EXPECT_EQ(r, Z_STREAM_END) << (zs.msg ? zs.msg : "");
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the end of the stream";
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

Bytes LibdeflateInflate(const Bytes& stream, std::size_t expected) {
    Bytes out(expected);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::size_t inUsed = 0;
    std::size_t outUsed = 0;
    const libdeflate_result r =
        libdeflate_deflate_decompress_ex(d, stream.data(), stream.size(), out.data(), out.size(), &inUsed, &outUsed);
    libdeflate_free_decompressor(d);
    EXPECT_EQ(r, LIBDEFLATE_SUCCESS);
    EXPECT_EQ(inUsed, stream.size());
    out.resize(outUsed);
    return out;
}

std::uint32_t Crc(const Bytes& b) {
    return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}

TEST(DeflateEngine, JoinedPiecesInflateToTheContentWithZlibAndLibdeflate) {
    struct Case {
        const char* Kind;
        std::size_t Size;
        std::size_t BlockSize;
    };
    const Case cases[] = {
        {"log", 0, 1024},
        {"log", 1, 1024},
        {"log", 3000000, 262144},
        {"log", 1000000, 1000},
        {"log", 1048576, 1048576},
        {"log", 1048577, 1048576},
        {"random", 700000, 200000},
        {"random", 65535, 65535},
        {"random", 65536, 30000},
        {"zeros", 5000000, 1048576},
        {"zeros", 10, 1},
        {"mixed", 4000000, 333333},
        {"mixed", 3000000, 1048576},
    };
    for (int level : {1, 6, 9, 12}) {
        DeflateEngine engine(level);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Kind) + " size " + std::to_string(c.Size) + " blocks " +
                         std::to_string(c.BlockSize) + " level " + std::to_string(level));
            const Bytes content = Content(c.Kind, c.Size);
            const Bytes stream = Joined(engine, content, c.BlockSize);
            EXPECT_TRUE(ZlibInflate(stream, content.size()) == content);
            EXPECT_TRUE(LibdeflateInflate(stream, content.size()) == content);
        }
    }
}

TEST(DeflateEngine, MiddlePiecesHaveNoFinalBlockAndEndAtAByteBoundary) {
    DeflateEngine engine;
    const Bytes content = Content("log", 300000);
    Bytes piece;
    engine.Compress(content.data(), content.size(), false, piece);
    // Followed by a stored final block of one byte, the piece inflates to the
    // content and that byte: the piece ended on a byte boundary and no block of
    // it was final.
    Bytes stream = piece;
    const std::uint8_t one = 'x';
    archive::AppendStoredBlocks(&one, 1, true, stream);
    Bytes expected = content;
    expected.push_back('x');
    EXPECT_TRUE(ZlibInflate(stream, expected.size()) == expected);
}

TEST(DeflateEngine, OnlyBlocksThatHardlyShrinkGoToStoredBlocks) {
    DeflateEngine engine;
    struct Case {
        const char* Kind;
        std::size_t Size;
        bool Stored;
    };
    for (const Case& c : {Case{"random", 1048576, true}, Case{"random", 1000, true}, Case{"log", 1048576, false},
                          Case{"zeros", 1048576, false}, Case{"log", 100, false}}) {
        SCOPED_TRACE(std::string(c.Kind) + " " + std::to_string(c.Size));
        const Bytes content = Content(c.Kind, c.Size);
        EXPECT_EQ(engine.LooksIncompressible(content.data(), content.size()), c.Stored);
        Bytes out;
        engine.Compress(content.data(), content.size(), true, out);
        const std::size_t storedSize = content.size() + 5 * ((content.size() + 65534) / 65535);
        if (c.Stored) {
            EXPECT_EQ(out.size(), storedSize);
        } else {
            EXPECT_LT(out.size(), content.size() * 9 / 10);
        }
    }
}

// The pieces' bytes for generated content, as the Linux build makes them: the
// Windows build (under wine) must make the same.
TEST(DeflateEngine, TheSameBytesOnEveryBuild) {
    struct Case {
        const char* Kind;
        int Level;
        std::size_t Size;
        std::size_t CompressedSize;
        std::uint32_t Crc;
    };
    const Case cases[] = {
        {"log", 6, 3000000, 501647, 758271164u},
        {"mixed", 6, 3000000, 713632, 3570233498u},
        {"log", 9, 3000000, 473099, 258904263u},
        {"log", 12, 1000000, 152993, 3032768089u},
    };
    for (const Case& c : cases) {
        DeflateEngine engine(c.Level);
        const Bytes stream = Joined(engine, Content(c.Kind, c.Size), 1024 * 1024);
        EXPECT_EQ(stream.size(), c.CompressedSize) << c.Kind << " level " << c.Level;
        EXPECT_EQ(Crc(stream), c.Crc) << c.Kind << " level " << c.Level;
    }
}

// Both builds link the libdeflate of one version: the build defines the
// version that the other build's header gives.
TEST(DeflateEngine, BothBuildsLinkTheSameLibdeflateVersion) {
#ifdef CW_OTHER_BUILD_LIBDEFLATE_VERSION
    EXPECT_STREQ(archive::LibdeflateVersion(), CW_OTHER_BUILD_LIBDEFLATE_VERSION);
#elif defined(_WIN32)
    FAIL() << "the Linux build's libdeflate.h was not found (script/setup installs libdeflate-dev)";
#else
    // Without the Windows build's libdeflate there is no Windows build to compare
    // with; when there is one, both builds make this comparison.
    return testsupport::NotApplicable(testsupport::Reason::OtherBuildOnly,
                                      "build/libdeflate-mingw is not built (script/setup --windows builds it)");
#endif
}

}  // namespace
