// The ZIP format's records, encoded byte for byte: local headers, data
// descriptors, central directory records and the end records, with the
// ZIP64 fields where a size, an offset or a count needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace archive {

// When the ZIP64 fields are written: only where a size, an offset or a count
// does not fit the plain fields (and in the local header of an entry whose
// content may reach that size), or always, for every entry and the end of
// the archive.
enum class Zip64Policy { AsNeeded, Always };

// The sizes at which the ZIP64 fields are used.
struct Zip64Limits {
    // The first size, offset or count of the central directory that needs a ZIP64 field.
    std::uint64_t PlainLimit = 0xFFFFFFFFull;
    // Content size from which the local header carries the ZIP64 sizes from the start.
    std::uint64_t ReserveFrom = 0xC0000000ull;
    // Every local header carries the ZIP64 sizes, a directory's too.
    bool Always = false;
};

// The limits of a policy (see zip64_limits_for_testing.h for the as-needed ones in tests).
Zip64Limits Zip64LimitsFor(Zip64Policy policy);

constexpr std::uint32_t kDescriptorSignature = 0x08074b50;  // also the spanning signature
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;

// MS-DOS date (high 16 bits) and time (low 16 bits) of a local broken-down
// time. A time before 1980-01-01 00:00:00 is stored as exactly that, one
// after 2107-12-31 23:59:58 as exactly that: the nearest time the format
// holds, so that the order of the files' times is kept.
std::uint32_t MakeDosDateTime(const std::tm& local);

// Bits 2-1 of the general-purpose flags for deflate: the compression option.
std::uint16_t LevelFlags(int level);

// Where a record starts: the volume (0 for a plain archive) and the offset in it.
struct VolumePosition {
    std::uint32_t Volume = 0;
    std::uint64_t Offset = 0;
};

// What the records say of one entry.
struct EntryRecord {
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

// Encodes the records under the ZIP64 limits given.
class RecordEncoder {
public:
    explicit RecordEncoder(const Zip64Limits& limits = Zip64Limits()) : limits_(limits) {}

    const Zip64Limits& Limits() const { return limits_; }
    // A size of the content needs the ZIP64 sizes.
    bool TooLargeForPlain(std::uint64_t size) const { return size >= limits_.PlainLimit; }
    // The local header of content of this size carries the ZIP64 sizes from the start.
    bool ReservesZip64(std::uint64_t contentSize) const { return contentSize >= limits_.ReserveFrom; }

    // The size of e's local header (with a ZIP64 extra when e.Zip64Local).
    static std::uint32_t LocalHeaderSize(const EntryRecord& e);
    std::vector<std::uint8_t> LocalHeader(const EntryRecord& e) const;
    std::vector<std::uint8_t> Descriptor(const EntryRecord& e) const;
    std::vector<std::uint8_t> CentralRecord(const EntryRecord& e) const;
    // The size of the end records for count entries and a central directory
    // of cdSize bytes at cdOffset.
    std::size_t EndRecordsSize(std::uint64_t count, std::uint64_t cdSize, std::uint64_t cdOffset) const;
    std::vector<std::uint8_t> EndRecords(std::uint64_t count, std::uint64_t countHere, std::uint64_t cdSize,
                                         const VolumePosition& cdStart, const VolumePosition& end) const;
    // The spanning signature that opens the first volume of a spanned archive.
    static std::vector<std::uint8_t> SpanningSignature();

private:
    bool EndNeedsZip64(std::uint64_t count, std::uint64_t cdSize, std::uint64_t cdOffset) const;

    Zip64Limits limits_;
};

}  // namespace archive
