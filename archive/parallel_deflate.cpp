/*
 * Compresses the blocks of archive entries on worker threads, or on the waiting thread when no
 * worker could be started. A block goes from TryTake through Submit and Wait to GiveBack, and its
 * slot is then free for the next one. The mutex guards the queue, the stop flag and, while workers
 * run, the Done flags. The free list and the Taken and Submitted flags are changed without it, so
 * one thread must make all the calls that take, submit and give back.
 */
#include "archive/parallel_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "archive/zip_errors.h"
#include "platform/threads.h"

namespace archive {

// A configured count of zero or less means the usable processors. The final clamp applies to both
// sources and gives at least one thread.
unsigned CompressionThreadsFor(std::int32_t configured) {
    const unsigned asked = configured > 0
                               ? std::min<unsigned>(static_cast<unsigned>(configured), kMaxCompressionThreads)
                               : platform::UsableProcessorCount();
    return std::clamp<unsigned>(asked, 1, kMaxRunningCompressionThreads);
}

// ---------------------------------------------------------------------------

int EngineLevelFor(int level) {
    // Levels 1 to 7 pass unchanged, while 8 and above become kEngineLevel, so a caller's 9 runs at
    // 7.
    if (level <= 0) return 0;
    if (level >= 9) return kEngineLevel;
    return std::min(level, kEngineLevel);
}

BlockDeflater::BlockDeflater() = default;

BlockDeflater::~BlockDeflater() = default;

// Only engine errors become ZipException; others, such as std::bad_alloc, pass through as they
// are.
void BlockDeflater::Compress(DeflateBlock& block) {
    const int level = EngineLevelFor(block.Level);
    try {
        if (!engine_ || engine_->Level() != level) {
            // The old engine goes first, so two never exist at once, and a constructor that throws
            // leaves none behind for the next call to mistake for a usable one.
            engine_.reset();
            engine_ = std::make_unique<DeflateEngine>(level);
        }
        const std::size_t size = block.DataSize();
        // The checksum covers the uncompressed content, not the output.
        block.Crc = static_cast<std::uint32_t>(libdeflate_crc32(0, block.Data(), size));
        block.Output.clear();
        engine_->Compress(block.Data(), size, block.Last, block.Output);
    } catch (const DeflateEngineError& e) {
        throw ZipException(e.what());
    }
}

// ---------------------------------------------------------------------------

DeflatePool::DeflatePool(unsigned threads) {
    requested_ = std::clamp<unsigned>(threads, 1, kMaxCompressionThreads);
    // 4 threads ask for 10 slots; where kMaxBlocksInFlight allows fewer, the slots may also limit
    // how many threads start.
    capacity_ = std::min(2 * static_cast<std::size_t>(requested_) + 2, kMaxBlocksInFlight);
    // Two blocks beyond those being compressed: the oldest being written, the next being read.
    const unsigned started = std::min<unsigned>(requested_, static_cast<unsigned>(capacity_ - 2));
    for (std::size_t i = 0; i < capacity_; ++i) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->Block.PoolSlot = i;
        free_.push_back(slots_.back().get());
    }
    try {
        for (unsigned i = 0; i < started; ++i) workers_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for; with none the blocks are compressed
        // by the thread that waits for them.
    }
    if (workers_.empty()) inline_ = std::make_unique<BlockDeflater>();
}

DeflatePool::~DeflatePool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (auto& worker : workers_) worker.join();
}

// The address is compared too, because a block of another pool can carry a valid index.
DeflatePool::Slot& DeflatePool::SlotOf(DeflateBlock* block) {
    if (block == nullptr || block->PoolSlot >= slots_.size() || &slots_[block->PoolSlot]->Block != block)
        throw ZipException("block of another pool");
    return *slots_[block->PoolSlot];
}

// Returns null when all slots are in use; the caller must give a block back first.
DeflateBlock* DeflatePool::TryTake() {
    if (free_.empty()) return nullptr;
    Slot* slot = free_.back();
    free_.pop_back();
    slot->Taken = true;
    slot->Submitted = false;
    slot->Done = false;
    slot->Block.Error = nullptr;
    slot->Block.Output.clear();
    slot->Block.Crc = 0;
    return &slot->Block;
}

void DeflatePool::Submit(DeflateBlock* block) {
    Slot& slot = SlotOf(block);
    slot.Submitted = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(&slot);
    }
    // Without threads the block is compressed when it is waited for.
    if (!inline_) work_.notify_one();
}

// A failed compression is not thrown here: it is left in the block's Error for the caller to
// check.
void DeflatePool::Wait(DeflateBlock* block) {
    Slot& slot = SlotOf(block);
    if (inline_) {
        // Without threads the blocks are compressed here, in the order submitted.
        while (!slot.Done) {
            Slot* next = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (queue_.empty()) throw ZipException("block never submitted");
                next = queue_.front();
                queue_.pop_front();
            }
            try {
                // This may be an earlier block than the one waited for, so a failure is stored
                // with the block it belongs to.
                inline_->Compress(next->Block);
            } catch (...) {
                next->Block.Error = std::current_exception();
            }
            next->Done = true;
        }
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return slot.Done; });
}

// Also takes back a block that was never submitted or never waited for; a second call for the same
// block does nothing.
void DeflatePool::GiveBack(DeflateBlock* block) {
    Slot& slot = SlotOf(block);
    if (!slot.Taken) return;
    if (slot.Submitted) {
        // A block handed to the threads may be compressed still.
        std::unique_lock<std::mutex> lock(mutex_);
        const auto queued = std::find(queue_.begin(), queue_.end(), &slot);
        if (queued != queue_.end()) {
            // No worker has started on it, so it is dropped uncompressed.
            queue_.erase(queued);
        } else if (!inline_) {
            // A worker still reads and writes this block, so the slot must not be reused before it
            // is done.
            done_.wait(lock, [&] { return slot.Done || !slot.Taken; });
        }
    }
    slot.Taken = false;
    free_.push_back(&slot);
}

void DeflatePool::Work() {
    platform::LowerThreadPriority();
    BlockDeflater deflater;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // Blocks still queued at shutdown are not compressed; one already being compressed is
        // finished first.
        if (stopping_) return;
        Slot* slot = queue_.front();
        queue_.pop_front();
        // Compressing without the lock lets the workers run side by side; the slot has left the
        // queue, so no other worker can pick it up.
        lock.unlock();
        try {
            deflater.Compress(slot->Block);
        } catch (...) {
            slot->Block.Error = std::current_exception();
        }
        lock.lock();
        slot->Done = true;
        done_.notify_all();
    }
}

}  // namespace archive
