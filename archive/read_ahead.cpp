#include "archive/read_ahead.h"

#include <zlib.h>

#include <algorithm>

#include "archive/source_file.h"
#include "archive/zip_errors.h"

namespace archive {

ReadAhead::~ReadAhead() { Drop(); }

DeflatePool& ReadAhead::Pool() {
    if (threads_ == 0) threads_ = CompressionThreadsFor(0);
    if (!pool_ || (pool_->RequestedThreads() != threads_ && pool_->Idle())) {
        // A new count takes effect once no block of the old pool is out.
        pool_.reset();
        pool_ = std::make_unique<DeflatePool>(threads_);
    }
    return *pool_;
}

PendingEntry& ReadAhead::Front() {
    PendingEntry& p = queue_.front();
    while (p.State == PendingEntry::Kind::Queued && p.Error == nullptr) Fill();
    return p;
}

void ReadAhead::PopFront() {
    DropBlocks(queue_.front());
    queue_.pop_front();
    if (readNext_ > 0) --readNext_;
}

void ReadAhead::DropBlocks(PendingEntry& p) {
    for (DeflateBlock* b : p.Blocks) pool_->GiveBack(b);  // blocks come from the pool only
    p.Blocks.clear();
    if (p.In) p.In->Close();
    p.AllRead = true;
}

void ReadAhead::DropBlocksInFlight(PendingEntry& p) {
    for (DeflateBlock* b : p.Blocks) pool_->GiveBack(b);
    p.Blocks.clear();
    p.AllRead = true;
}

void ReadAhead::Drop() {
    for (PendingEntry& p : queue_) DropBlocks(p);
    queue_.clear();
    readNext_ = 0;
}

DeflateBlock* ReadAhead::NextBlock(PendingEntry& p) {
    while (p.Blocks.empty()) {
        if (p.Error != nullptr) std::rethrow_exception(p.Error);
        if (p.AllRead) throw ZipException("entry ended without its last block");
        Fill();
    }
    DeflateBlock* b = p.Blocks.front();
    Fill();  // keeps the threads busy while this block is waited for and written
    pool_->Wait(b);
    if (b->Error != nullptr) std::rethrow_exception(b->Error);
    return b;
}

void ReadAhead::Release(PendingEntry& p, DeflateBlock* block) {
    p.Blocks.pop_front();
    pool_->GiveBack(block);
}

void ReadAhead::Fill() {
    // How far the reading may run ahead in entries; the blocks in flight are
    // bounded by the pool.
    constexpr std::size_t kMaxAhead = 1024;
    while (readNext_ < queue_.size() && readNext_ < kMaxAhead) {
        PendingEntry& p = queue_[readNext_];
        if (p.State == PendingEntry::Kind::Queued && p.Error == nullptr) Open(p);
        // Nothing is read past an entry that fails, since the writing stops
        // there, unless its source failed: that entry is left out.
        if (p.Error != nullptr && !p.SourceFailed) return;
        if (p.AllRead) {
            ++readNext_;
            continue;
        }
        DeflateBlock* block = Pool().TryTake();
        if (block == nullptr) return;
        std::string reason;
        if (!ReadContentBlock(*p.In, p.ContentSize, p.ReadSoFar, *block, reason)) {
            pool_->GiveBack(block);
            p.Error = std::make_exception_ptr(SourceException("cannot read", p.SourcePath, reason));
            p.SourceFailed = true;
            p.AllRead = true;
            p.In->Close();
            ++readNext_;
            continue;
        }
        pool_->Submit(block);
        p.Blocks.push_back(block);
        if (block->Last) p.AllRead = true;
    }
}

void ReadAhead::Open(PendingEntry& p) {
    p.AllRead = true;
    try {
        if (p.OnTurn) p.OnTurn();
    } catch (...) {
        p.Error = std::current_exception();
        return;
    }
    if (p.IsCall) {
        p.State = PendingEntry::Kind::Call;
        return;
    }
    p.State = PendingEntry::Kind::Skipped;
    try {
        if (!accepting_()) return;
        SourceFile source;
        const SourceOpen opened = OpenSource(p.SourcePath, p.RealPath, p.StartOffset, source);
        if (opened == SourceOpen::NotStorable) p.NotStored = true;
        if (opened != SourceOpen::Opened) return;
        if (p.Level < 0 || p.Level > 9) p.Level = Z_DEFAULT_COMPRESSION;

        EntryRecord& e = p.E;
        e.Name = source.EncodedName;
        e.Flags = static_cast<std::uint16_t>(LevelFlags(p.Level) | (descriptors_ ? kFlagDescriptor : 0) |
                                             (source.Utf8 ? kFlagUtf8 : 0));
        e.Method = source.IsDirectory ? kMethodStored : kMethodDeflate;
        e.DosDateTime = MakeDosDateTime(source.LocalWriteTime);
        e.ExternalAttributes = source.Status.Attributes;
        if (source.IsDirectory) {
            p.State = PendingEntry::Kind::Directory;
            return;
        }
        p.In = std::move(source.In);
        p.Offset = source.ContentStart;
        p.ContentSize = source.ContentSize();
        p.State = PendingEntry::Kind::File;
        p.AllRead = false;
    } catch (const SourceException&) {
        p.Error = std::current_exception();
        p.SourceFailed = true;
        p.AllRead = true;
    } catch (...) {
        p.Error = std::current_exception();
        p.AllRead = true;
    }
}

bool ReadContentBlock(platform::InputFile& in, std::uint64_t contentSize, std::uint64_t& readSoFar, DeflateBlock& block,
                      std::string& reason) {
    // The entry takes the bytes the file had when it was opened: a file
    // written faster than it is packed (or the archive itself, when a
    // pattern matches it) cannot make it endless. That holds for a size of 0
    // as well: a pseudo-file that reports no size (/proc/kmsg would never
    // end) gives an empty entry. A block is filled in full unless the
    // content ends in it, so the cuts depend on the content alone.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kDeflateBlockSize, contentSize - readSoFar));
    block.Input.resize(want);
    std::size_t got = 0;
    while (got < want) {
        const long long n = in.Read(block.Input.data() + got, want - got);
        if (n < 0) {
            reason = platform::SystemErrorText();
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    block.Input.resize(got);
    readSoFar += got;
    block.Last = got < kDeflateBlockSize || readSoFar >= contentSize;
    return true;
}

}  // namespace archive
