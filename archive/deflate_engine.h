// The deflate engine of the archive: libdeflate compresses each block of an
// entry's content on its own, and the pieces it makes are joined into one raw
// deflate stream for the entry.
//
// libdeflate compresses a whole buffer into a complete stream, whose last
// deflate block carries the final-block bit. To join such streams, every
// piece but the entry's last is made a middle piece: its block headers are
// walked with zlib's inflate (Z_BLOCK stops at each block boundary, with the
// bit position of the next header), the final-block bit of its last block is
// cleared, and an empty stored block after its end brings it to a byte
// boundary, where the next piece's first block header starts. The walk also
// checks that the piece inflates to the whole block.
//
// A block that deflate would hardly shrink (compressed files, images) is not
// compressed: a cheap test of the block's content alone (the fastest
// libdeflate level on a few samples of it) sends it to stored blocks, so that
// such content costs little more than a copy. Nothing here depends on
// anything but a block's content and the level, so the bytes are the same for
// any number of threads and on every build that links the same libdeflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct libdeflate_compressor;

namespace archive {

// The engine's level and block size, chosen with bench_deflate_engine: the
// fastest level whose output on the benchmark's logs and binaries is no
// larger than one zlib level-9 stream per file. Level 6 is not (logs 0.1 to
// 1.3 % larger, for blocks of 4 MiB down to 256 KiB); level 7 is at every
// block size (at 512 KiB logs 1.5 %, binaries 0.7 % smaller), about twice as
// fast as zlib's level 9 on logs and six times on binaries. Blocks of 512 KiB
// keep most of what larger ones gain (1 MiB: 0.35 % more on logs) while
// enough of them for every thread fit the read-ahead's bound.
constexpr int kEngineLevel = 7;
constexpr std::size_t kEngineBlockSize = 512 * 1024;

// A piece the engine made does not inflate as it should, or libdeflate
// refused a level.
class DeflateEngineError : public std::runtime_error {
public:
    explicit DeflateEngineError(const std::string& what) : std::runtime_error(what) {}
};

// The libdeflate version the program is built with (LIBDEFLATE_VERSION_STRING).
const char* LibdeflateVersion();

// Compresses blocks one after the other; one per thread (not thread-safe).
class DeflateEngine {
public:
    // Level 0 to 12 (libdeflate's levels; 0 stores). Throws DeflateEngineError
    // or std::bad_alloc.
    explicit DeflateEngine(int level = kEngineLevel);
    ~DeflateEngine();
    DeflateEngine(const DeflateEngine&) = delete;
    DeflateEngine& operator=(const DeflateEngine&) = delete;

    int Level() const { return level_; }

    // Appends to out the piece of an entry's raw deflate stream for the
    // block data[0, size): it starts at a byte boundary; with last set it ends
    // the stream, otherwise it ends at a byte boundary with no final block.
    // An empty middle block appends nothing. Throws DeflateEngineError or
    // std::bad_alloc.
    void Compress(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out);

    // The cheap test: true when the fastest level shrinks samples of the
    // block by less than 2 %, so that the block goes to stored blocks.
    bool LooksIncompressible(const std::uint8_t* data, std::size_t size);

private:
    struct Walker;
    void Release();
    // Makes the complete stream at out[start, end) a middle piece (see above).
    void MakeMiddlePiece(std::vector<std::uint8_t>& out, std::size_t start, std::size_t inflatedSize);

    int level_;
    libdeflate_compressor* compressor_ = nullptr;
    libdeflate_compressor* sampler_ = nullptr;  // the fastest level, for the test
    Walker* walker_ = nullptr;
    std::vector<std::uint8_t> scratch_;
};

// Appends data[0, size) as stored deflate blocks (at most 65,535 bytes each),
// the last one final when last is set. Starts at a byte boundary and ends at one.
void AppendStoredBlocks(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out);

}  // namespace archive
