#include "archive/parallel_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "archive/zip_writer.h"
#include "platform/threads.h"

namespace archive {

unsigned CompressionThreadsFor(std::int32_t configured) {
    if (configured > 0) return std::min<unsigned>(static_cast<unsigned>(configured), kMaxCompressionThreads);
    const unsigned processors = platform::UsableProcessorCount();
    return std::clamp<unsigned>(processors, 1, kMaxCompressionThreads);
}

// ---------------------------------------------------------------------------

struct BlockDeflater::State {
    z_stream Stream{};
    bool Started = false;
    int Level = 0;
};

BlockDeflater::BlockDeflater() : state_(std::make_unique<State>()) {}

BlockDeflater::~BlockDeflater() {
    if (state_->Started) deflateEnd(&state_->Stream);
}

void BlockDeflater::Start(int level) {
    if (state_->Started && state_->Level == level) {
        if (deflateReset(&state_->Stream) != Z_OK) throw ZipException("deflate cannot be started");
        return;
    }
    if (state_->Started) deflateEnd(&state_->Stream);
    state_->Started = false;
    std::memset(&state_->Stream, 0, sizeof state_->Stream);
    const int r = deflateInit2(&state_->Stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (r == Z_MEM_ERROR) throw std::bad_alloc();
    if (r != Z_OK) throw ZipException("deflate cannot be started");
    state_->Started = true;
    state_->Level = level;
}

void BlockDeflater::Compress(DeflateBlock& block) {
    Start(block.Level);
    z_stream& zs = state_->Stream;
    if (block.DictionarySize > 0 &&
        deflateSetDictionary(&zs, block.Input.data(), static_cast<uInt>(block.DictionarySize)) != Z_OK)
        throw ZipException("deflate dictionary refused");
    const std::size_t size = block.DataSize();
    block.Crc = static_cast<std::uint32_t>(crc32(0L, block.Data(), static_cast<uInt>(size)));

    // Room for the whole block in one call, plus the few bytes of the flush.
    block.Output.resize(deflateBound(&zs, static_cast<uLong>(size)) + 16);
    zs.next_in = const_cast<Bytef*>(block.Data());
    zs.avail_in = static_cast<uInt>(size);
    std::size_t produced = 0;
    const int flush = block.Last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        zs.next_out = block.Output.data() + produced;
        zs.avail_out = static_cast<uInt>(block.Output.size() - produced);
        const int r = deflate(&zs, flush);
        if (r == Z_STREAM_ERROR) throw ZipException("deflate failed");
        produced = block.Output.size() - zs.avail_out;
        if (block.Last ? r == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out > 0)) break;
        if (r == Z_BUF_ERROR && zs.avail_out > 0) throw ZipException("deflate made no progress");
        block.Output.resize(block.Output.size() * 2);
    }
    block.Output.resize(produced);
}

// ---------------------------------------------------------------------------

DeflatePool::DeflatePool(unsigned threads) {
    requested_ = std::clamp<unsigned>(threads, 1, kMaxCompressionThreads);
    capacity_ = 2 * static_cast<std::size_t>(requested_) + 2;
    for (std::size_t i = 0; i < capacity_; ++i) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->Block.PoolSlot = i;
        free_.push_back(slots_.back().get());
    }
    try {
        for (unsigned i = 0; i < requested_; ++i) workers_.emplace_back([this] { Work(); });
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

DeflatePool::Slot& DeflatePool::SlotOf(DeflateBlock* block) {
    if (block == nullptr || block->PoolSlot >= slots_.size() || &slots_[block->PoolSlot]->Block != block)
        throw ZipException("block of another pool");
    return *slots_[block->PoolSlot];
}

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

void DeflatePool::GiveBack(DeflateBlock* block) {
    Slot& slot = SlotOf(block);
    if (!slot.Taken) return;
    if (slot.Submitted) {
        // A block handed to the threads may be compressed still.
        std::unique_lock<std::mutex> lock(mutex_);
        const auto queued = std::find(queue_.begin(), queue_.end(), &slot);
        if (queued != queue_.end()) {
            queue_.erase(queued);
        } else if (!inline_) {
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
        if (stopping_) return;
        Slot* slot = queue_.front();
        queue_.pop_front();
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
