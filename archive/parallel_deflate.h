// Deflate of an entry's content in blocks that a pool of threads compresses
// at once, joined into one standard raw deflate stream.
//
// The content is cut into blocks of kDeflateBlockSize bytes. Each block is
// compressed on its own, primed with the 32 KiB before it as the dictionary,
// so that matches reach back across the cut as in one stream. Every block but
// the last ends with a sync flush (an empty stored block, so the next block's
// output starts at a byte boundary); the last ends the stream. The output of
// the blocks, written one after the other, is one stream that every inflater
// reads. Each block's CRC-32 is computed with it and joined in order with
// crc32_combine. Block boundaries depend only on the content, so the bytes
// are the same whatever the number of threads.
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

namespace archive {

constexpr std::size_t kDeflateBlockSize = 128 * 1024;
constexpr std::size_t kDeflateDictionarySize = 32 * 1024;
constexpr unsigned kMaxCompressionThreads = 64;

// The number of compressing threads for a configured value: a positive value
// up to kMaxCompressionThreads, anything else one per processor the program
// may run on (platform::UsableProcessorCount).
unsigned CompressionThreadsFor(std::int32_t configured);

// One block of an entry's content and, once compressed, its part of the
// entry's deflate stream.
struct DeflateBlock {
    // The dictionary (up to 32 KiB of content before the block), then the block's data.
    std::vector<std::uint8_t> Input;
    std::size_t DictionarySize = 0;
    int Level = 9;
    bool Last = false;  // ends the stream; otherwise a sync flush ends the block

    // Set by the compression.
    std::vector<std::uint8_t> Output;
    std::uint32_t Crc = 0;  // CRC-32 of the data (without the dictionary)
    std::exception_ptr Error;

    std::size_t PoolSlot = 0;  // the pool's own bookkeeping

    const std::uint8_t* Data() const { return Input.data() + DictionarySize; }
    std::size_t DataSize() const { return Input.size() - DictionarySize; }
};

// Compresses blocks one after the other with one deflate state, reset for
// each block (raw deflate, window bits 15, memory level 8, default strategy).
class BlockDeflater {
public:
    BlockDeflater();
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // Fills block.Output and block.Crc. Throws std::bad_alloc or ZipException.
    void Compress(DeflateBlock& block);

private:
    void Start(int level);

    struct State;
    std::unique_ptr<State> state_;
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
    // some; with none, Wait compresses on the calling thread).
    unsigned Threads() const { return static_cast<unsigned>(workers_.size()); }
    unsigned RequestedThreads() const { return requested_; }
    // Blocks in flight at most: two per thread and two more, so that every
    // thread has the next block waiting while the oldest ones are written.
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
