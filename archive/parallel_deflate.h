// Deflate of an entry's content in blocks that a pool of threads compresses
// at once, joined into one standard raw deflate stream.
//
// The content is cut into blocks of kDeflateBlockSize bytes. The deflate
// engine (archive/deflate_engine.h) compresses each block on its own with
// libdeflate, or stores it when it would hardly shrink; every block but the
// entry's last becomes a middle piece of the stream (no final block, ending
// at a byte boundary), the last ends the stream. The output of the blocks,
// written one after the other, is one stream that every inflater reads. Each
// block's CRC-32 is computed with it and joined in order with crc32_combine.
// Block boundaries depend only on the content, so the bytes are the same
// whatever the number of threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "archive/deflate_engine.h"

namespace archive {

constexpr std::size_t kDeflateBlockSize = kEngineBlockSize;
constexpr unsigned kMaxCompressionThreads = 64;
// The blocks in flight at most, whatever the thread count: each holds up to a
// block of input and its output (at most a block and a few bytes), so that
// the read-ahead stays at 24 MiB and, with an engine per thread (well below
// 1 MiB each), the whole stage below 64 MiB even beside the plan of a site of
// many thousand files (the benchmark's logs: 62 MiB with 32 blocks, 15
// threads). The pool starts no more threads than this leaves work for.
constexpr std::size_t kMaxBlocksInFlight = 24;

// The threads that compress at once at most: two of the blocks in flight are
// being written and read, each of the others can keep a thread busy.
constexpr unsigned kMaxRunningCompressionThreads = static_cast<unsigned>(kMaxBlocksInFlight) - 2;

// The number of compressing threads for a configured value: a positive value
// (a setting counts up to kMaxCompressionThreads), anything else one per
// processor the program may run on (platform::UsableProcessorCount); never
// more than kMaxRunningCompressionThreads, the number that can run.
unsigned CompressionThreadsFor(std::int32_t configured);

// One block of an entry's content and, once compressed, its part of the
// entry's deflate stream.
struct DeflateBlock {
    // The block's data: blocks are compressed on their own, no content
    // before a block primes it.
    std::vector<std::uint8_t> Input;
    int Level = 9;      // the entry's deflate level (see EngineLevelFor)
    bool Last = false;  // ends the stream; otherwise a middle piece of it

    // Set by the compression.
    std::vector<std::uint8_t> Output;
    std::uint32_t Crc = 0;  // CRC-32 of the data
    std::exception_ptr Error;

    std::size_t PoolSlot = 0;  // the pool's own bookkeeping

    const std::uint8_t* Data() const { return Input.data(); }
    std::size_t DataSize() const { return Input.size(); }
};

// The engine level for an entry's deflate level: 9 (the archive's) is the
// engine's chosen kEngineLevel, 1 to 8 the same libdeflate level but no higher
// than that, 0 and below store.
int EngineLevelFor(int level);

// Compresses blocks one after the other with one deflate engine.
class BlockDeflater {
public:
    BlockDeflater();
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // Fills block.Output and block.Crc. Throws std::bad_alloc or ZipException.
    void Compress(DeflateBlock& block);

private:
    std::unique_ptr<DeflateEngine> engine_;
};

// A fixed number of compressing threads, running below normal priority, and
// a bounded stock of blocks: at most Capacity() blocks are taken at a time,
// which bounds the memory of the whole pipeline. All calls but the workers'
// own come from one thread, the one that reads and writes the entries.
class DeflatePool {
public:
    explicit DeflatePool(unsigned threads);
    ~DeflatePool();
    DeflatePool(const DeflatePool&) = delete;
    DeflatePool& operator=(const DeflatePool&) = delete;

    // Threads actually running (fewer than asked for when the system refused
    // some or kMaxBlocksInFlight leaves no work for them; with none, Wait
    // compresses on the calling thread).
    unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }
    unsigned RequestedThreads() const { return requested_; }
    // Blocks in flight at most: two per thread and two more, so that every
    // thread has the next block waiting while the oldest ones are written,
    // but no more than kMaxBlocksInFlight.
    std::size_t Capacity() const { return capacity_; }
    // No block is taken.
    bool Idle() const { return free_.size() == capacity_; }

    // A block to fill, or nullptr when Capacity() blocks are taken.
    DeflateBlock* TryTake();
    // Hands a filled block to the threads.
    void Submit(DeflateBlock* block);
    // Waits until a submitted block is compressed.
    void Wait(DeflateBlock* block);
    // Returns a block (compressed, or taken and never submitted) to the stock.
    void GiveBack(DeflateBlock* block);

private:
    struct Slot {
        DeflateBlock Block;
        bool Taken = false;
        bool Submitted = false;
        bool Done = false;
    };
    void Work();
    Slot& SlotOf(DeflateBlock* block);

    unsigned requested_ = 0;
    std::size_t capacity_ = 0;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot*> free_;
    std::mutex mutex_;
    std::condition_variable work_;  // a block was submitted, or the pool stops
    std::condition_variable done_;  // a block was compressed
    std::deque<Slot*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    std::unique_ptr<BlockDeflater> inline_;  // when no thread could be started
};

}  // namespace archive
