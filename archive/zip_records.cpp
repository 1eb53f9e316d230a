/*
 * Turns an entry's description and the archive's totals into ZIP record bytes, returned as vectors
 * for the caller to place. Zip64LimitsFor picks the thresholds, and a RecordEncoder then applies
 * that one copy to its records. The caller settles an entry's Zip64Local first and keeps it
 * unchanged, because header size, local header, descriptor and central record all take their
 * layout from it. EndRecordsSize and EndRecords share one test, so the room reserved matches the
 * bytes written.
 */
#include "archive/zip_records.h"

#include <algorithm>
#include <optional>

#include "archive/zip64_limits_for_testing.h"

namespace archive {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

constexpr std::uint16_t kMadeBy = 20;  // 2.0, host system 0 (MS-DOS / FAT)
constexpr std::uint16_t kNeeded = 20;
// Version 4.5 is the first whose readers know the ZIP64 fields.
constexpr std::uint16_t kNeededZip64 = 45;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;

// Builds a record low byte first by shifting, so the result doesn't depend on the host's byte
// order: 0x04034b50 comes out as 50 4b 03 04.
class Bytes {
public:
    // Takes 32 bits to spare callers a cast; only the low 16 are stored.
    void U16(std::uint32_t v) {
        b_.push_back(static_cast<std::uint8_t>(v));
        b_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Raw(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); }
    std::vector<std::uint8_t>& Get() { return b_; }

private:
    std::vector<std::uint8_t> b_;
};

// All ones tells readers to look in the ZIP64 record. The limit itself already gives the marker,
// since a plain 0xFFFFFFFF could not be told from it.
std::uint32_t Clamp32(std::uint64_t v, std::uint64_t limit) {
    return v >= limit ? kMax32 : static_cast<std::uint32_t>(v);
}

// Empty means the default limits apply. Access isn't synchronised.
std::optional<Zip64Limits>& LimitsForTesting() {
    static std::optional<Zip64Limits> limits;
    return limits;
}

}  // namespace

ScopedZip64LimitsForTesting::ScopedZip64LimitsForTesting(std::uint64_t plainLimit, std::uint64_t reserveFrom) {
    Zip64Limits limits;
    // The cap keeps every value below the limit within 32 bits; with a limit of 5 GiB, a size of
    // 4.5 GiB would lose its high bits in the plain field.
    limits.PlainLimit = std::min<std::uint64_t>(plainLimit, kMax32);
    limits.ReserveFrom = reserveFrom;
    LimitsForTesting() = limits;
}

// Returns to the defaults, not to the limits of an enclosing object.
ScopedZip64LimitsForTesting::~ScopedZip64LimitsForTesting() { LimitsForTesting().reset(); }

Zip64Limits Zip64LimitsFor(Zip64Policy policy) {
    if (policy == Zip64Policy::Always) {
        // Every size and offset counts as too large for the plain fields.
        Zip64Limits always;
        always.PlainLimit = 0;
        always.ReserveFrom = 0;
        always.Always = true;
        return always;
    }
    return LimitsForTesting().value_or(Zip64Limits());
}

std::uint32_t MakeDosDateTime(const std::tm& local) {
    // The earliest and the latest time the format holds.
    constexpr std::uint32_t kEarliest = (0u << 9 | 1u << 5 | 1u) << 16;
    constexpr std::uint32_t kLatest = ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    const int year = local.tm_year + 1900;
    if (year < 1980) return kEarliest;
    if (year > 2107) return kLatest;
    // Example: 2024-03-15 13:45:31 gives the date 44, 3, 15 = 0x586F and the time 13, 45, 15 =
    // 0x6DAF. Seconds are halved to fit five bits, so 31 reads back as 30.
    const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                               (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                               static_cast<std::uint32_t>(local.tm_mday);
    const std::uint32_t time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                               (static_cast<std::uint32_t>(local.tm_min) << 5) |
                               static_cast<std::uint32_t>(local.tm_sec / 2);
    return (date << 16) | (time & 0xFFFF);
}

std::uint16_t LevelFlags(int level) {
    if (level >= 8) return 0x0002;  // maximum
    if (level == 2) return 0x0004;  // fast
    if (level == 1) return 0x0006;  // super fast
    return 0;
}

// The extra's 20 bytes are a 2-byte ID, a 2-byte length and two 8-byte sizes. An 8-byte name gives
// 38 bytes, or 58 with the extra. This must agree with LocalHeader, as room is reserved from it
// before the header is encoded.
std::uint32_t RecordEncoder::LocalHeaderSize(const EntryRecord& e) {
    return static_cast<std::uint32_t>(kLocalHeaderSize + e.Name.size() + (e.Zip64Local ? 20 : 0));
}

std::vector<std::uint8_t> RecordEncoder::SpanningSignature() {
    Bytes b;
    b.U32(kDescriptorSignature);
    return b.Get();
}

// The length depends only on the name and Zip64Local, never on the CRC or sizes. That lets a plain
// archive write the header early and later patch the final values over it.
std::vector<std::uint8_t> RecordEncoder::LocalHeader(const EntryRecord& e) const {
    // With a data descriptor the header carries no CRC and no sizes.
    const bool deferred = (e.Flags & kFlagDescriptor) != 0;
    const std::uint64_t c = deferred ? 0 : e.CompressedSize;
    const std::uint64_t u = deferred ? 0 : e.UncompressedSize;
    Bytes b;
    b.U32(kLocalSignature);
    // A far offset raises the version too, though this header doesn't hold it: the entry's central
    // record will need ZIP64 for it.
    b.U16((e.Zip64Local || e.LocalOffset >= limits_.PlainLimit) ? kNeededZip64 : kNeeded);
    b.U16(e.Flags);
    b.U16(e.Method);
    b.U16(e.DosDateTime & 0xFFFF);
    b.U16(e.DosDateTime >> 16);
    b.U32(deferred ? 0 : e.Crc);
    b.U32(e.Zip64Local ? kMax32 : static_cast<std::uint32_t>(c));
    b.U32(e.Zip64Local ? kMax32 : static_cast<std::uint32_t>(u));
    b.U16(static_cast<std::uint32_t>(e.Name.size()));
    b.U16(e.Zip64Local ? 20 : 0);
    b.Raw(e.Name);
    if (e.Zip64Local) {
        b.U16(kZip64ExtraId);
        b.U16(16);
        // Uncompressed comes first here, the reverse of the plain fields above.
        b.U64(u);
        b.U64(c);
    }
    return b.Get();
}

std::vector<std::uint8_t> RecordEncoder::Descriptor(const EntryRecord& e) const {
    Bytes b;
    b.U32(kDescriptorSignature);
    b.U32(e.Crc);
    // Nothing in the descriptor tells its width, 16 or 24 bytes; readers infer it from the local
    // header's ZIP64 extra, so the same flag must decide both.
    if (e.Zip64Local) {
        b.U64(e.CompressedSize);
        b.U64(e.UncompressedSize);
    } else {
        b.U32(static_cast<std::uint32_t>(e.CompressedSize));
        b.U32(static_cast<std::uint32_t>(e.UncompressedSize));
    }
    return b.Get();
}

std::vector<std::uint8_t> RecordEncoder::CentralRecord(const EntryRecord& e) const {
    // Zip64Local forces both sizes wide even for small content, in step with the local header; the
    // offset is judged by itself.
    const bool u64 = e.Zip64Local || e.UncompressedSize >= limits_.PlainLimit;
    const bool c64 = e.Zip64Local || e.CompressedSize >= limits_.PlainLimit;
    const bool o64 = e.LocalOffset >= limits_.PlainLimit;
    // The flags add up as 0 or 1: a far offset alone gives 4 + 8 = 12 bytes, all three give 28.
    const std::uint16_t extraSize = static_cast<std::uint16_t>((u64 || c64 || o64) ? 4 + 8 * (u64 + c64 + o64) : 0);
    Bytes b;
    b.U32(kCentralSignature);
    b.U16(kMadeBy);
    b.U16(extraSize > 0 ? kNeededZip64 : kNeeded);
    b.U16(e.Flags);
    b.U16(e.Method);
    b.U16(e.DosDateTime & 0xFFFF);
    b.U16(e.DosDateTime >> 16);
    b.U32(e.Crc);
    b.U32(c64 ? kMax32 : static_cast<std::uint32_t>(e.CompressedSize));
    b.U32(u64 ? kMax32 : static_cast<std::uint32_t>(e.UncompressedSize));
    b.U16(static_cast<std::uint32_t>(e.Name.size()));
    b.U16(extraSize);
    b.U16(0);         // comment length
    b.U16(e.Volume);  // disk number start
    b.U16(0);         // internal attributes
    b.U32(e.ExternalAttributes);
    b.U32(o64 ? kMax32 : static_cast<std::uint32_t>(e.LocalOffset));
    b.Raw(e.Name);
    if (extraSize > 0) {
        b.U16(kZip64ExtraId);
        // The stored length leaves out the ID and the length field itself.
        b.U16(extraSize - 4);
        // Readers match these values to the all-ones plain fields by order alone, so the order is
        // fixed and a value appears only where its plain field holds the marker.
        if (u64) b.U64(e.UncompressedSize);
        if (c64) b.U64(e.CompressedSize);
        if (o64) b.U64(e.LocalOffset);
    }
    return b.Get();
}

bool RecordEncoder::EndNeedsZip64(std::uint64_t count, std::uint64_t cdSize, std::uint64_t cdOffset) const {
    // The count has a 16-bit field and so its own bound, which lowered limits don't touch. A
    // PlainLimit of 0 makes this true even for an empty archive.
    return count >= kMax16 || cdSize >= limits_.PlainLimit || cdOffset >= limits_.PlainLimit;
}

std::size_t RecordEncoder::EndRecordsSize(std::uint64_t count, std::uint64_t cdSize, std::uint64_t cdOffset) const {
    return EndNeedsZip64(count, cdSize, cdOffset) ? kZip64EndSize + kZip64LocatorSize + kEndSize : kEndSize;
}

std::vector<std::uint8_t> RecordEncoder::EndRecords(std::uint64_t count, std::uint64_t countHere, std::uint64_t cdSize,
                                                    const VolumePosition& cdStart, const VolumePosition& end) const {
    Bytes b;
    const bool zip64 = EndNeedsZip64(count, cdSize, cdStart.Offset);
    if (zip64) {
        b.U32(kZip64EndSignature);
        // The size excludes the signature and this field, 4 + 8 bytes, leaving 44.
        b.U64(kZip64EndSize - 12);
        b.U16(kNeededZip64);  // version made by
        b.U16(kNeededZip64);
        b.U32(end.Volume);
        b.U32(cdStart.Volume);
        b.U64(countHere);
        b.U64(count);
        b.U64(cdSize);
        b.U64(cdStart.Offset);
        b.U32(kZip64LocatorSignature);
        b.U32(end.Volume);
        // The locator points at the ZIP64 end record, so end must be where this whole block
        // starts, not where the plain end record lands.
        b.U64(end.Offset);
        // The total number of volumes; they are numbered from 0.
        b.U32(end.Volume + 1);
    }
    b.U32(kEndSignature);
    b.U16(end.Volume);
    b.U16(cdStart.Volume);
    // Each field gets its marker independently: under the Always policy three entries are still
    // stored as 3, while the directory's size and offset become all ones.
    b.U16(countHere >= kMax16 ? kMax16 : static_cast<std::uint32_t>(countHere));
    b.U16(count >= kMax16 ? kMax16 : static_cast<std::uint32_t>(count));
    b.U32(Clamp32(cdSize, limits_.PlainLimit));
    b.U32(Clamp32(cdStart.Offset, limits_.PlainLimit));
    b.U16(0);  // comment length
    return b.Get();
}

}  // namespace archive
