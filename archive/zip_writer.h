// ZIP archive writer over zlib's raw deflate, plain or spanned into volumes:
// the entries and the central directory. The records are encoded by
// zip_records.h, written into the volume stream of volume_stream.h, read
// ahead and compressed by read_ahead.h, and the archive gets its name through
// archive_commit.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_commit.h"
#include "archive/read_ahead.h"
#include "archive/volume_stream.h"
#include "archive/zip_errors.h"
#include "archive/zip_records.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "report/report_files.h"

namespace archive {

// Entries are compressed by a pool of threads (see parallel_deflate.h): the
// thread that calls the writer reads the sources and writes the archive, in
// entry order, and reads ahead into the following entries while the
// threads compress, so that many small files keep every thread busy as well
// as a few large ones. The bytes written do not depend on the number of
// threads.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Creates the archive for path. path with report::kPartSuffix appended is the
    // archive's reservation, held (platform::HeldFile) until the archive is
    // finished or discarded: reservation, when it holds that file, is taken
    // over, else the file is created here. A plain archive is written into it
    // and takes the name path when it is finished. With spanned and
    // volumeSize > 0 the archive is written as volumes of at most volumeSize
    // bytes: path with the extension "000", "001", ...; the last one is
    // renamed to the extension "zip" when the archive is finished, then the
    // reservation is removed. No file is ever replaced: the working name, a
    // volume or the final name that already exists makes the archive fail.
    // So a file of the archive's name is always a complete archive.
    // Every file is written only through what created it: the plain archive
    // through the reservation's own file, a volume through the file made for
    // it, and each gets its final name from that open file. What another
    // process puts under their names meanwhile is neither written nor named;
    // a file removed meanwhile makes Close fail.
    // Throws ZipException or FileException.
    void Open(const std::string& path, bool spanned, std::uint64_t volumeSize,
              platform::HeldFile* reservation = nullptr);

    // Adds sourcePath (a file, or a directory as an empty stored entry) at the
    // deflate level given. startOffset > 0: content from that byte offset;
    // -1: from the little-endian offset in the file's first four bytes (0 for a
    // file of four bytes or less, or when that number is negative as a signed
    // 32-bit number); anything else: the whole file. The entry
    // ends where the file ended when it was opened (or where reading ends, if
    // earlier); CRC and sizes are those of the bytes read.
    // False, with nothing added, when the stored name is empty, the source's
    // status cannot be read, it cannot be opened for reading (also when it is
    // neither a file nor a directory), or no entry can be started (not open).
    // Sources that exist but cannot be stored (no name left, a name too long
    // for the format) are counted in NotStoredCount.
    // A source that fails while it is read or positioned is rolled back,
    // counted in NotStoredCount and listed in FailedSources: false, and the
    // archive goes on. Throws on write and compression errors of the archive
    // itself; the entry is then rolled back, so that the archive still holds
    // every earlier entry. Entries queued before are written first.
    bool AddFile(const std::string& sourcePath, int level, std::int32_t startOffset);

    // Queues an entry, added by WriteQueued as AddFile adds it, after the
    // entries queued before it. onTurn, when given, is called when the
    // entry's turn to be read comes, before its source is looked at: in queue
    // order, on the thread that runs WriteQueued, while the entries before it
    // may still be compressed and written. When more than kMaxQueued entries
    // wait, the older ones are written at once, so that the queue's memory
    // stays bounded however many files a report takes; an error is then
    // thrown here, as WriteQueued throws it.
    // realPath, when not empty: the source's real path in UTF-8, by which it
    // is opened and stored (OpenSource).
    void QueueFile(const std::string& sourcePath, int level, std::int32_t startOffset,
                   std::function<void()> onTurn = {}, const std::string& realPath = std::string());
    // Queues a call made at its turn, between the entries queued before and after it.
    void QueueCall(std::function<void()> call);
    // Reads, compresses and writes every queued entry in order. Returns the
    // number of entries added (a source that cannot be added, or fails while
    // it is read, is skipped, as AddFile skips it). Throws what AddFile
    // throws, and what an onTurn or a queued call throws, at that entry's
    // turn: the entry is then rolled back, every entry before it stays in the
    // archive, and the rest of the queue is dropped.
    std::size_t WriteQueued();

    // Threads that compress at once: a positive number up to 64; 0, a
    // negative number or none set: one per processor. Takes effect with the
    // next entry written.
    void SetCompressionThreads(std::int32_t threads) { readAhead_.SetThreads(threads); }
    unsigned CompressionThreads() const { return readAhead_.Threads(); }

    // When the ZIP64 fields are written (zip_records.h): as needed (the
    // default) or always. Takes effect with the next Open.
    void SetZip64Policy(Zip64Policy policy) { zip64Policy_ = policy; }

    // Writes the central directory and closes the archive; entries still
    // queued (not written by WriteQueued) are dropped. An entry whose write
    // failed has already been rolled back by AddFile or WriteQueued, so after
    // a failure the archive holds the entries completed before it. Does
    // nothing when the archive is not open. Throws when the archive cannot be
    // finished (also when such a rollback failed); the files written are then
    // closed and removed.
    void Close();

    bool IsOpen() const { return open_; }
    std::size_t EntryCount() const { return entries_.size(); }
    // Sources that exist but could not be added since the archive was opened:
    // no name to store them under, or their reading failed.
    std::size_t NotStoredCount() const { return notStored_; }
    // Those whose reading failed, in their order, each with the system's reason.
    struct FailedSource {
        std::string SourcePath;  // as given
        std::string Reason;
    };
    const std::vector<FailedSource>& FailedSources() const { return failed_; }
    // Number of volume files written so far (1 for a plain archive).
    std::uint32_t VolumeCount() const { return stream_.Volume() + 1; }

    static constexpr std::uint32_t kMaxVolumes = VolumeStream::kMaxVolumes;
    static constexpr std::size_t kBlockSize = 65535;
    static constexpr std::size_t kMaxQueued = 4096;

private:
    using Entry = EntryRecord;
    using Position = VolumePosition;
    using Pending = PendingEntry;
    // Thrown while an entry is written whose local header has no room for
    // the ZIP64 sizes it turns out to need; the entry is then written again.
    class NeedZip64 : public ZipException {
    public:
        NeedZip64() : ZipException("entry needs ZIP64 sizes") {}
    };

    bool WritePending(Pending& p);
    // A source left out because its reading failed.
    void NoteSourceFailure(const Pending& p, const std::string& reason);
    // Closes what the stream kept open for the entry; with check, a failure
    // to do so throws, and the archive cannot be finished.
    void EndEntryVolumes(bool check);
    void WriteFileEntry(Pending& p);
    // The entry again, compressed on this thread, with room for ZIP64 sizes.
    void RewriteWithZip64(Pending& p, Entry& e);
    void KeepQueueShort();
    // Writes queued entries until leave are left.
    std::size_t WriteQueued(std::size_t leave);
    // Reserves room for e's local header (with a ZIP64 extra when
    // e.Zip64Local) where the entry starts, and writes it.
    void StartEntry(Entry& e);
    // After e's data: the data descriptor of a spanned archive; else, unless
    // the local header was written with its final CRC and sizes, the header
    // again with them.
    void EndEntry(Entry& e, bool headerFinal);
    void Finish();
    void RewriteAsPlain();
    // Closes and removes every file written: what cannot be finished is no archive.
    void Discard();

    bool open_ = false;
    bool spanned_ = false;
    bool broken_ = false;  // a rollback failed: the archive cannot be finished
    Zip64Policy zip64Policy_ = Zip64Policy::AsNeeded;
    RecordEncoder records_;
    std::string path_;
    VolumeStream stream_;
    ArchiveCommit commit_;  // the reservation path + report::kPartSuffix
    std::vector<Entry> entries_;
    std::size_t notStored_ = 0;
    std::vector<FailedSource> failed_;
    ReadAhead readAhead_{[this] { return open_ && !broken_; }};
};

}  // namespace archive
