// The read-ahead pipeline of the archive writer: the queue of entries to
// write, whose sources are opened at their turn and read ahead in blocks
// that a pool of threads compresses (parallel_deflate.h) while the entries
// before them are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/parallel_deflate.h"
#include "archive/zip_records.h"
#include "platform/files.h"

namespace archive {

// One queued entry or call, and what has been read of it.
struct PendingEntry {
    enum class Kind { Queued, Call, Skipped, Directory, File };
    Kind State = Kind::Queued;
    bool IsCall = false;
    std::string SourcePath;
    std::string RealPath;  // empty, or the real path in UTF-8
    int Level = 9;
    std::int32_t StartOffset = 0;
    std::function<void()> OnTurn;  // or the queued call
    EntryRecord E;
    std::unique_ptr<platform::InputFile> In;
    std::uint64_t Offset = 0;       // where the content starts in the source
    std::uint64_t ContentSize = 0;  // the source's size at its opening, from Offset
    std::uint64_t ReadSoFar = 0;
    std::deque<DeflateBlock*> Blocks;  // read and handed to the threads, not yet written
    bool AllRead = false;
    bool NotStored = false;     // exists, but cannot be stored (NotStoredCount)
    std::exception_ptr Error;   // thrown at its turn to be written
    bool SourceFailed = false;  // Error is a SourceException: the entry is left out, the rest goes on
};

// Reads the next block of an entry's content into block; false with block
// untouched but for its input on a read error, whose reason then is the
// system's text for it.
bool ReadContentBlock(platform::InputFile& in, std::uint64_t contentSize, std::uint64_t& readSoFar, DeflateBlock& block,
                      std::string& reason);

class ReadAhead {
public:
    // accepting: whether an entry whose turn comes may be started (the
    // archive is open and can still be finished).
    explicit ReadAhead(std::function<bool()> accepting) : accepting_(std::move(accepting)) {}
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The entries opened from now on carry a data descriptor (spanned archives).
    void SetDataDescriptors(bool on) { descriptors_ = on; }
    // See ZipWriter::SetCompressionThreads.
    void SetThreads(std::int32_t threads) { threads_ = CompressionThreadsFor(threads); }
    unsigned Threads() const { return threads_; }

    void Push(PendingEntry entry) { queue_.push_back(std::move(entry)); }
    bool Empty() const { return queue_.empty(); }
    std::size_t Size() const { return queue_.size(); }
    // The oldest entry, once its turn has been taken (opened, or failed).
    PendingEntry& Front();
    // Drops the oldest entry with what is left of it.
    void PopFront();
    // Drops every queued entry.
    void Drop();
    // Ends the threads (none is left running while nothing is written).
    void StopPool() { pool_.reset(); }

    // The next compressed block of p's content, while the threads go on with
    // the blocks after it; throws what p's reading or compression threw.
    DeflateBlock* NextBlock(PendingEntry& p);
    // Hands back p's oldest block once it is written.
    void Release(PendingEntry& p, DeflateBlock* block);
    // Hands back the blocks of p in flight, as when p is written again from
    // its start; its source stays open.
    void DropBlocksInFlight(PendingEntry& p);

private:
    // Takes the next entries' turns and hands their blocks to the threads
    // while the pool has room.
    void Fill();
    void Open(PendingEntry& p);
    void DropBlocks(PendingEntry& p);
    DeflatePool& Pool();

    std::function<bool()> accepting_;
    bool descriptors_ = false;
    unsigned threads_ = 0;
    std::unique_ptr<DeflatePool> pool_;
    std::deque<PendingEntry> queue_;
    std::size_t readNext_ = 0;  // index in queue_ of the first entry not read to its end
};

}  // namespace archive
