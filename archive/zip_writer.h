// ZIP archive writer over zlib's raw deflate, plain or spanned into volumes.
#pragma once

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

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
    FileException(const std::string& what, const std::string& path)
        : std::runtime_error(what + ": " + path), Path(path) {}
    std::string Path;
};

// MS-DOS date (high 16 bits) and time (low 16 bits) of a local broken-down
// time; years before 1980 are stored as 1980, years after 2107 as 2107.
std::uint32_t MakeDosDateTime(const std::tm& local);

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
    // Throws on read, write, positioning and compression errors; the entry is
    // then rolled back, so that the archive still holds every earlier entry.
    bool AddFile(const std::string& sourcePath, int level, std::int32_t startOffset);

    // Writes the central directory and closes the archive. With afterFailure
    // an entry left unfinished by a failed write is discarded first, so the
    // archive stays valid with the entries completed before the failure.
    // Does nothing when the archive is not open. Throws when the archive cannot
    // be finished; the files written are then closed and removed.
    void Close(bool afterFailure);

    bool IsOpen() const { return open_; }
    std::size_t EntryCount() const { return entries_.size(); }
    // Sources that exist but could not be stored since the archive was opened.
    std::size_t NotStoredCount() const { return notStored_; }
    // Number of volume files written so far (1 for a plain archive).
    std::uint32_t VolumeCount() const { return volume_ + 1; }

    // Lowers the sizes at which ZIP64 fields are used, so that tests can reach
    // those paths with small files. plainLimit: the first size or offset that
    // needs a ZIP64 field (normally 0xFFFFFFFF); reserveFrom: content size from
    // which the local header reserves ZIP64 sizes up front.
    void SetZip64LimitsForTesting(std::uint64_t plainLimit, std::uint64_t reserveFrom);

    static constexpr std::uint32_t kMaxVolumes = 999;
    static constexpr std::size_t kBlockSize = 65535;
    static constexpr const char* kPartSuffix = ".part";

private:
    struct Entry {
        std::string Name;                // encoded bytes
        std::uint16_t Flags = 0;
        std::uint16_t Method = 0;
        std::uint32_t DosDateTime = 0;
        std::uint32_t Crc = 0;
        std::uint64_t CompressedSize = 0;
        std::uint64_t UncompressedSize = 0;
        std::uint32_t ExternalAttributes = 0;
        std::uint32_t Volume = 0;        // volume holding the local header
        std::uint64_t LocalOffset = 0;   // offset of the local header in it
        bool Zip64Local = false;         // local header carries a ZIP64 extra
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

    void WriteEntry(Entry& entry, platform::InputFile& in, const std::string& sourcePath, bool isDirectory,
                    std::uint64_t contentSize, int level, bool forceZip64);
    std::uint64_t ResolveStartOffset(platform::InputFile& in, const std::string& sourcePath,
                                     std::int32_t startOffset);
    void Rollback(const Position& to);
    void Finish();
    void RewriteAsPlain(const std::string& finalPath);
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
    void RawWrite(const void* data, std::size_t size);
    void NextVolume();
    std::string VolumePath(std::uint32_t volume) const;
    std::string FinalPath() const;
    // The file being written: the current volume, or the plain archive under
    // its working name (the path with kPartSuffix) until it is complete.
    std::string WritingPath() const;

    bool open_ = false;
    bool spanned_ = false;
    bool broken_ = false;               // a rollback failed: the archive cannot be finished
    std::uint64_t volumeSize_ = 0;
    std::string path_;
    std::string base_;                  // path without its extension
    platform::OutputFile file_;
    platform::HeldFile reservation_;    // path + kPartSuffix
    std::uint32_t volume_ = 0;
    std::uint64_t used_ = 0;            // bytes in the current volume (or file)
    std::vector<Entry> entries_;
    std::size_t notStored_ = 0;
    std::uint64_t plainLimit_ = 0xFFFFFFFFull;
    std::uint64_t reserveFrom_ = 0xC0000000ull;
};

}  // namespace archive
