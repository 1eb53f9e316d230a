#include "archive/deflate_engine.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace archive {

namespace {

constexpr std::size_t kStoredBlockMax = 65535;
constexpr std::size_t kSampleSize = 16 * 1024;
constexpr std::size_t kSampleCount = 4;
constexpr std::size_t kWalkChunk = 64 * 1024;

}  // namespace

const char* LibdeflateVersion() { return LIBDEFLATE_VERSION_STRING; }

void AppendStoredBlocks(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out) {
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(kStoredBlockMax, size - done);
        const bool final = last && done + n == size;
        // The header's three bits (final bit, type 00) and the padding to the
        // byte boundary, then LEN and its complement NLEN, little-endian.
        const std::uint8_t header[5] = {static_cast<std::uint8_t>(final ? 1 : 0), static_cast<std::uint8_t>(n & 0xff),
                                        static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(~n & 0xff),
                                        static_cast<std::uint8_t>((~n >> 8) & 0xff)};
        out.insert(out.end(), header, header + sizeof header);
        out.insert(out.end(), data + done, data + done + n);
        done += n;
    } while (done < size);
}

// ---------------------------------------------------------------------------

struct DeflateEngine::Walker {
    z_stream Stream{};
    bool Started = false;
    std::vector<std::uint8_t> Junk = std::vector<std::uint8_t>(kWalkChunk);
};

DeflateEngine::DeflateEngine(int level) : level_(level) {
    if (level < 0 || level > 12) throw DeflateEngineError("no such deflate level");
    compressor_ = libdeflate_alloc_compressor(level);
    sampler_ = libdeflate_alloc_compressor(1);
    walker_ = new (std::nothrow) Walker;
    if (walker_ != nullptr && inflateInit2(&walker_->Stream, -MAX_WBITS) == Z_OK) walker_->Started = true;
    if (compressor_ == nullptr || sampler_ == nullptr || walker_ == nullptr || !walker_->Started) {
        Release();
        throw std::bad_alloc();
    }
}

DeflateEngine::~DeflateEngine() { Release(); }

void DeflateEngine::Release() {
    if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
    if (sampler_ != nullptr) libdeflate_free_compressor(sampler_);
    if (walker_ != nullptr && walker_->Started) inflateEnd(&walker_->Stream);
    delete walker_;
    compressor_ = nullptr;
    sampler_ = nullptr;
    walker_ = nullptr;
}

bool DeflateEngine::LooksIncompressible(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return false;
    // The whole block when it is small, else samples spread over it.
    std::size_t count = kSampleCount;
    std::size_t sampleSize = kSampleSize;
    if (size <= kSampleCount * kSampleSize) {
        count = 1;
        sampleSize = size;
    }
    scratch_.resize(libdeflate_deflate_compress_bound(sampler_, sampleSize));
    std::size_t in = 0;
    std::size_t produced = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t offset = count == 1 ? 0 : i * (size - sampleSize) / (count - 1);
        const std::size_t n =
            libdeflate_deflate_compress(sampler_, data + offset, sampleSize, scratch_.data(), scratch_.size());
        if (n == 0) return false;  // cannot happen with the bound; compress as usual
        in += sampleSize;
        produced += n;
    }
    return produced * 50 >= in * 49;
}

void DeflateEngine::Compress(const std::uint8_t* data, std::size_t size, bool last, std::vector<std::uint8_t>& out) {
    if (size == 0) {
        // An empty entry: one final fixed block holding only its end code.
        if (last) out.insert(out.end(), {0x03, 0x00});
        return;
    }
    if (level_ == 0 || LooksIncompressible(data, size)) {
        AppendStoredBlocks(data, size, last, out);
        return;
    }
    const std::size_t start = out.size();
    const std::size_t bound = libdeflate_deflate_compress_bound(compressor_, size);
    out.resize(start + bound);
    const std::size_t n = libdeflate_deflate_compress(compressor_, data, size, out.data() + start, bound);
    if (n == 0) throw DeflateEngineError("deflate output larger than its bound");
    out.resize(start + n);
    if (!last) MakeMiddlePiece(out, start, size);
}

void DeflateEngine::MakeMiddlePiece(std::vector<std::uint8_t>& out, std::size_t start, std::size_t inflatedSize) {
    z_stream& zs = walker_->Stream;
    if (inflateReset(&zs) != Z_OK) throw DeflateEngineError("inflate cannot be started");
    std::uint8_t* const piece = out.data() + start;
    const std::size_t size = out.size() - start;
    zs.next_in = piece;
    zs.avail_in = static_cast<uInt>(size);
    std::uint64_t inflated = 0;
    std::uint64_t finalHeaderBit = 0;  // the first block's header starts the piece
    int unusedBits = 0;
    for (;;) {
        zs.next_out = walker_->Junk.data();
        zs.avail_out = static_cast<uInt>(walker_->Junk.size());
        const int r = inflate(&zs, Z_BLOCK);
        inflated += walker_->Junk.size() - zs.avail_out;
        if (r != Z_OK) throw DeflateEngineError("deflate output does not inflate");
        if ((zs.data_type & 128) == 0) continue;
        // Stopped after a block's end code, before whatever follows it.
        if ((zs.data_type & 64) != 0) {
            // The final block ended: its code's last bits leave these unused.
            unusedBits = zs.data_type & 7;
            break;
        }
        // The next block's header starts this many bits before the next unread byte.
        if (zs.avail_in == 0) throw DeflateEngineError("deflate output has no final block");
        const std::uint64_t consumed = static_cast<std::uint64_t>(zs.next_in - piece);
        finalHeaderBit = consumed * 8 - static_cast<std::uint64_t>(zs.data_type & 7);
    }
    if (zs.avail_in != 0 || inflated != inflatedSize) throw DeflateEngineError("deflate output inflates wrongly");

    // The last header seen before the end is the final block's; its first bit is the final-block bit.
    piece[finalHeaderBit / 8] &= static_cast<std::uint8_t>(~(1u << (finalHeaderBit % 8)));
    if (unusedBits == 0) return;  // ends at a byte boundary already
    // An empty stored block: its three header bits follow the last code, then
    // the padding to the byte boundary, LEN 0 and NLEN 0xffff.
    out.back() &= static_cast<std::uint8_t>((1u << (8 - unusedBits)) - 1);
    if (unusedBits < 3) out.push_back(0x00);  // the header runs into another byte
    out.insert(out.end(), {0x00, 0x00, 0xff, 0xff});
}

}  // namespace archive
