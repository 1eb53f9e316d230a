// ZIP archive writer over zlib's raw deflate, plain or spanned into volumes.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/lock.h"
#include "platform/operator_text.h"

namespace archive {

// Format and volume errors (bad state, too many volumes, an entry that
// cannot be written in this format, deflate errors).
class ZipException : public std::runtime_error {
public:
    explicit ZipException(const std::string& what) : std::runtime_error(what) {}
};

// Errors of the files involved: the archive or a volume cannot be created,
// written or moved, a source file cannot be read or positioned.
class FileException : public std::runtime_error {
public:
    // reason: the system's text for the call that failed, taken before
    // anything else can change it.
    FileException(const std::string& what, const std::string& path, std::string reason = platform::SystemErrorText())
        : std::runtime_error(what + ": " + path), Path(path), Reason(std::move(reason)) {}
    std::string Path;
    std::string Reason;
};

// A source that fails while it is read (a bad sector), not the archive: its
// entry is rolled back and the writer goes on with the next one.
class SourceException : public FileException {
public:
    SourceException(const std::string& what, const std::string& path, std::string reason)
        : FileException(what, path, std::move(reason)) {}
};

// MS-DOS date (high 16 bits) and time (low 16 bits) of a local broken-down
// time. A time before 1980-01-01 00:00:00 is stored as exactly that, one
// after 2107-12-31 23:59:58 as exactly that: the nearest time the format
// holds, so that the order of the files' times is kept.
std::uint32_t MakeDosDateTime(const std::tm& local);

class DeflatePool;
struct DeflateBlock;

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

    // Creates the archive for path. path with kPartSuffix appended is the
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
    void SetCompressionThreads(std::int32_t threads);
    unsigned CompressionThreads() const { return threads_; }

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
    // The archive path without its extension (a dot in a directory name is
    // none), and the file of a spanned archive's volume: that base with the
    // extension ".000", ".001", ...
    static std::string BasePath(const std::string& path);
    static std::string VolumePathOf(const std::string& base, std::uint32_t volume);

    // Number of volume files written so far (1 for a plain archive).
    std::uint32_t VolumeCount() const { return volume_ + 1; }

    // Lowers the sizes at which ZIP64 fields are used, so that tests can reach
    // those paths with small files. plainLimit: the first size or offset that
    // needs a ZIP64 field (normally 0xFFFFFFFF); reserveFrom: content size from
    // which the local header reserves ZIP64 sizes up front.
    void SetZip64LimitsForTesting(std::uint64_t plainLimit, std::uint64_t reserveFrom);

    static constexpr std::uint32_t kMaxVolumes = 999;
    static constexpr std::size_t kBlockSize = 65535;
    static constexpr std::size_t kMaxQueued = 4096;
    static constexpr const char* kPartSuffix = ".part";

private:
    struct Entry {
        std::string Name;  // encoded bytes
        std::uint16_t Flags = 0;
        std::uint16_t Method = 0;
        std::uint32_t DosDateTime = 0;
        std::uint32_t Crc = 0;
        std::uint64_t CompressedSize = 0;
        std::uint64_t UncompressedSize = 0;
        std::uint32_t ExternalAttributes = 0;
        std::uint32_t Volume = 0;       // volume holding the local header
        std::uint64_t LocalOffset = 0;  // offset of the local header in it
        bool Zip64Local = false;        // local header carries a ZIP64 extra
        std::uint32_t LocalHeaderSize = 0;
        std::uint32_t DescriptorSize = 0;
    };
    struct Position {
        std::uint32_t Volume = 0;
        std::uint64_t Offset = 0;
    };
    // Thrown while an entry is written whose local header has no room for
    // the ZIP64 sizes it turns out to need; the entry is then written again.
    class NeedZip64 : public ZipException {
    public:
        NeedZip64() : ZipException("entry needs ZIP64 sizes") {}
    };

    // One queued entry or call, and what has been read of it.
    struct Pending {
        enum class Kind { Queued, Call, Skipped, Directory, File };
        Kind State = Kind::Queued;
        bool IsCall = false;
        std::string SourcePath;
        std::string RealPath;  // empty, or the real path in UTF-8
        int Level = 9;
        std::int32_t StartOffset = 0;
        std::function<void()> OnTurn;  // or the queued call
        Entry E;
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

    // Reads ahead: takes the next entries' turns and hands their blocks to
    // the threads while the pool has room.
    void Fill();
    void OpenPending(Pending& p);
    // Reads the next block of an entry's content into block (the dictionary
    // from tail); false with block untouched but for its input on a read
    // error, whose reason then is the system's text for it.
    static bool ReadBlock(platform::InputFile& in, std::uint64_t contentSize, std::uint64_t& readSoFar,
                          std::vector<std::uint8_t>& tail, DeflateBlock& block, std::string& reason);
    bool WritePending(Pending& p);
    // A source left out because its reading failed.
    void NoteSourceFailure(const Pending& p, const std::string& reason);
    // An entry is written from start on: until EndEntryVolumes the volume it
    // starts in stays open (kept_) when the entry moves on to the next, so
    // that a rollback goes back into it without opening it again by name.
    void BeginEntry(const Position& start);
    // Closes what BeginEntry kept open; with check, a failure to do so throws.
    void EndEntryVolumes(bool check);
    void WriteFileEntry(Pending& p);
    // The entry again, compressed on this thread, with room for ZIP64 sizes.
    void RewriteWithZip64(Pending& p, Entry& e);
    void DropQueue();
    void KeepQueueShort();
    // Writes queued entries until leave are left.
    std::size_t WriteQueued(std::size_t leave);
    void DropBlocks(Pending& p);
    // Reserves room for e's local header (with a ZIP64 extra when
    // e.Zip64Local) where the entry starts, and writes it.
    void StartEntry(Entry& e);
    // After e's data: the data descriptor of a spanned archive; else, unless
    // the local header was written with its final CRC and sizes, the header
    // again with them.
    void EndEntry(Entry& e, bool headerFinal);
    DeflatePool& Pool();
    void Rollback(const Position& to);
    void Finish();
    void RewriteAsPlain(const std::string& finalPath);
    // Closes the volume that has just been given the archive's name; throws,
    // with the name removed again, when that fails.
    void CloseNamed();
    // Throws the failure to give the finished file the archive's name.
    [[noreturn]] void ThrowNamingFailure(const std::string& from) const;
    // Closes and removes every file written: what cannot be finished is no archive.
    void Discard();

    std::vector<std::uint8_t> LocalHeader(const Entry& e) const;
    std::vector<std::uint8_t> Descriptor(const Entry& e) const;
    std::vector<std::uint8_t> CentralRecord(const Entry& e) const;
    bool EndNeedsZip64(std::uint64_t count, std::uint64_t cdSize, std::uint64_t cdOffset) const;
    std::vector<std::uint8_t> EndRecords(std::uint64_t count, std::uint64_t countHere, std::uint64_t cdSize,
                                         const Position& cdStart, const Position& end) const;

    // Where a header of size bytes will start: in spanned archives the volume
    // is changed first when the header does not fit into the current one.
    Position Reserve(std::size_t size);
    void WriteHeader(const std::vector<std::uint8_t>& bytes);
    // File data, split across volumes where needed.
    void WriteData(const void* data, std::size_t size);
    // Buffers; FlushPending writes the buffer, which every entry does before
    // it counts as added.
    void RawWrite(const void* data, std::size_t size);
    void FlushPending();
    void NextVolume();
    std::string VolumePath(std::uint32_t volume) const;
    std::string FinalPath() const;
    // The file being written: the current volume, or the plain archive under
    // its working name (the path with kPartSuffix) until it is complete.
    std::string WritingPath() const;

    bool open_ = false;
    bool spanned_ = false;
    bool broken_ = false;  // a rollback failed: the archive cannot be finished
    std::uint64_t volumeSize_ = 0;
    std::string path_;
    std::string base_;  // path without its extension
    platform::OutputFile file_;
    platform::HeldFile reservation_;  // path + kPartSuffix
    platform::OutputFile kept_;       // the volume the entry being written starts in, while it is not file_
    std::uint32_t keptVolume_ = 0;
    bool inEntry_ = false;
    std::uint32_t entryVolume_ = 0;  // the volume the entry being written starts in
    std::uint32_t volume_ = 0;
    std::uint64_t used_ = 0;  // bytes in the current volume (or file)
    std::vector<Entry> entries_;
    std::size_t notStored_ = 0;
    std::vector<FailedSource> failed_;
    std::uint64_t plainLimit_ = 0xFFFFFFFFull;
    std::uint64_t reserveFrom_ = 0xC0000000ull;

    std::vector<std::uint8_t> buffer_;  // written bytes not yet handed to the file
    unsigned threads_ = 0;
    std::unique_ptr<DeflatePool> pool_;
    std::deque<Pending> queue_;
    std::size_t readNext_ = 0;        // index in queue_ of the first entry not read to its end
    std::vector<std::uint8_t> tail_;  // the last 32 KiB read of the entry being read
};

}  // namespace archive
