/*
 * Reads entries out of a ZIP archive, whether one file or a split set, with ZIP64 fields and the
 * stored and deflated methods. Open works from the end: it finds the end record in the given file,
 * opens the earlier volumes beside it, lays them all out as one range of offsets and loads the
 * central directory into Entries. Read then looks an entry up there, finds its data through the
 * local header, and checks size and CRC-32 of what it unpacked. Both reach the bytes through
 * ReadAt, which hides the volume borders, so Open must succeed before Read can find an entry.
 */
#include "compare/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/operator_text.h"

namespace compare {

namespace {

// The signatures are written as U32 returns them, low byte first: the bytes 50 4B 03 04 read as
// 0x04034b50.
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
// These sizes cover the fixed parts alone; an end record may have a comment behind it.
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
// All ones in a 32-bit or 16-bit directory field means that the real value stands in the ZIP64
// extra field.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
    // Built byte by byte, so neither the host's byte order nor the alignment of p matters. The
    // casts come before the shifts because a promoted byte is a signed int, which a shift by 24
    // could overflow.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t U64(const unsigned char* p) { return U32(p) | (static_cast<std::uint64_t>(U32(p + 4)) << 32); }

struct Volume {
    std::string Path;
    std::uint64_t Size = 0;
    std::uint64_t Start = 0;  // offset of its first byte in the set read as one
    std::unique_ptr<platform::InputFile> File;
};

// One central directory entry. LocalOffset counts from the start of volume Disk, not of the set;
// Global converts it.
struct Entry {
    std::string Name;
    std::uint16_t Flags = 0;
    std::uint16_t Method = 0;
    std::uint32_t Crc = 0;
    std::uint64_t CompressedSize = 0;
    std::uint64_t Size = 0;
    std::uint32_t Disk = 0;
    std::uint64_t LocalOffset = 0;
};

// The file name of path, for messages about one of its volumes.
std::string FileName(const std::string& path) {
    const auto cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

// Volumes stand in the order of the set, so that a disk number is an index. Their Start offsets
// and Total are set only near the end of Open, and ReadAt and Global rely on them.
struct ZipReader::Impl {
    std::vector<Volume> Volumes;
    std::vector<Entry> Entries;
    std::uint64_t Total = 0;

    bool AddVolume(const std::string& path, std::string& error) {
        Volume v;
        v.Path = path;
        v.File = std::make_unique<platform::InputFile>();
        if (!v.File->Open(path, platform::ShareMode::Any)) {
            const std::string reason = platform::SystemErrorText();
            error = (Volumes.empty() ? "cannot open it: " : "cannot open its volume " + FileName(path) + ": ") + reason;
            return false;
        }
        platform::FileStatus status;
        if (!platform::GetFileStatus(path, status)) {
            error = "cannot read the size of " + FileName(path) + ": " + platform::SystemErrorText();
            return false;
        }
        v.Size = status.Size;
        Volumes.push_back(std::move(v));
        return true;
    }

    // Reads size bytes at offset of the set read as one, across volumes.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
        auto* out = static_cast<unsigned char*>(buffer);
        while (size > 0) {
            // Finds the first volume that starts beyond offset; the one before it holds the byte.
            // With volumes of 100 and 50 bytes, starting at 0 and 100, offset 120 lies at 20 in
            // the second.
            auto it = std::upper_bound(Volumes.begin(), Volumes.end(), offset,
                                       [](std::uint64_t o, const Volume& v) { return o < v.Start; });
            if (it == Volumes.begin()) return false;
            const Volume& v = *(it - 1);
            const std::uint64_t within = offset - v.Start;
            if (within >= v.Size) return false;
            // Takes no more than this volume still has; the outer loop goes on in the next. In
            // that example 30 bytes at offset 90 are read as 10 and then 20.
            const std::size_t here = static_cast<std::size_t>(std::min<std::uint64_t>(size, v.Size - within));
            if (!v.File->Seek(within)) return false;
            std::size_t done = 0;
            while (done < here) {
                const long long n = v.File->Read(out + done, here - done);
                // An end of file counts as a failure too: the volume is then shorter than the size
                // noted when it was opened.
                if (n <= 0) return false;
                done += static_cast<std::size_t>(n);
            }
            out += here;
            offset += here;
            size -= here;
        }
        return true;
    }

    // The offset in the set of offset within volume disk.
    bool Global(std::uint32_t disk, std::uint64_t offset, std::uint64_t& global) const {
        if (disk >= Volumes.size()) return false;
        global = Volumes[disk].Start + offset;
        return true;
    }
};

// An empty Impl from the start lets VolumeCount, Names and Has answer before Open, with nothing in
// them.
ZipReader::ZipReader() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr can destroy Impl only where that type is complete.
ZipReader::~ZipReader() = default;

bool ZipReader::Open(const std::string& path, std::string& error) {
    // Starts afresh, so a reader can be opened again without keeping volumes or entries of an
    // earlier archive.
    impl_ = std::make_unique<Impl>();
    Impl& z = *impl_;
    if (!z.AddVolume(path, error)) return false;

    // The end record: the last 22 bytes, or further back behind a comment.
    const Volume& last = z.Volumes.back();
    // The comment's length is a 16-bit field, so the end record starts at most 22 + 65535 bytes
    // before the end of the file.
    const std::uint64_t tail = std::min<std::uint64_t>(last.Size, kEndSize + kMax16);
    if (last.Size < kEndSize) {
        error = "not a ZIP archive (" + std::to_string(last.Size) + " bytes, too short)";
        return false;
    }
    std::vector<unsigned char> buffer(static_cast<std::size_t>(tail));
    if (!last.File->Seek(last.Size - tail) ||
        last.File->Read(buffer.data(), buffer.size()) != (long long)buffer.size()) {
        error = "cannot read it: " + platform::SystemErrorText();
        return false;
    }
    std::size_t end = std::string::npos;
    // Runs backwards from the last place where a record fits down to 0; testing before the
    // decrement keeps the unsigned index from wrapping.
    for (std::size_t i = buffer.size() - kEndSize + 1; i-- > 0;) {
        // The signature alone could also occur within a comment, so the comment length must lead
        // exactly to the end of the file. In a tail of 100 bytes with a comment of 10, the record
        // is at 68: 68 + 22 + 10 = 100.
        if (U32(&buffer[i]) == kEndSignature && i + kEndSize + U16(&buffer[i + 20]) == buffer.size()) {
            end = i;
            break;
        }
    }
    if (end == std::string::npos) {
        error = "not a ZIP archive, or a damaged one (no end of central directory record)";
        return false;
    }
    const unsigned char* e = &buffer[end];
    std::uint32_t thisDisk = U16(e + 4);
    std::uint32_t cdDisk = U16(e + 6);
    std::uint64_t count = U16(e + 10);
    std::uint64_t cdSize = U32(e + 12);
    std::uint64_t cdOffset = U32(e + 16);
    const std::uint64_t endOffset = last.Size - tail + end;

    // ZIP64: the locator just before the end record names the ZIP64 end record.
    if (end >= kLocatorSize && U32(&buffer[end - kLocatorSize]) == kZip64LocatorSignature) {
        const unsigned char* l = &buffer[end - kLocatorSize];
        const std::uint64_t z64Offset = U64(l + 8);
        unsigned char z64[kZip64EndSize];
        // The ZIP64 end record lies in the last volume, just before the locator.
        if (z64Offset + kZip64EndSize > last.Size || !last.File->Seek(z64Offset) ||
            last.File->Read(z64, sizeof z64) != (long long)sizeof z64 || U32(z64) != kZip64EndSignature) {
            error = "damaged ZIP archive (ZIP64 end record missing)";
            return false;
        }
        // The ZIP64 record replaces all five values, whether or not those of the short record were
        // all ones.
        thisDisk = U32(z64 + 16);
        cdDisk = U32(z64 + 20);
        count = U64(z64 + 32);
        cdSize = U64(z64 + 40);
        cdOffset = U64(z64 + 48);
    }
    (void)endOffset;

    // A split set: the volumes before the last one stand beside it, named
    // with the numbers 000, 001, ... in place of the extension zip.
    if (thisDisk > 0) {
        // The earlier volumes are numbered from 000 to thisDisk - 1, so this limit keeps the
        // numbers within three digits.
        if (thisDisk > 998) {
            error = "damaged ZIP archive (it says it is volume " + std::to_string(thisDisk + 1) + ")";
            return false;
        }
        std::string base = path;
        const auto dot = base.find_last_of('.');
        const auto sep = base.find_last_of("\\/");
        // Only a dot behind the last separator belongs to the file name; a dot in a directory's
        // name must not cut the path there.
        if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) base.resize(dot);
        std::vector<Volume> all;
        // The given file was opened first but is the last of the set, so it is taken out and put
        // back after the others. The reference last no longer holds from here on.
        Volume lastVolume = std::move(z.Volumes.back());
        z.Volumes.clear();
        // With thisDisk = 2 this opens .000 and .001, and the given file becomes the third volume,
        // with index 2.
        for (std::uint32_t d = 0; d < thisDisk; ++d) {
            char ext[8];
            std::snprintf(ext, sizeof ext, ".%03u", static_cast<unsigned>(d));
            std::string volumeError;
            if (!z.AddVolume(base + ext, volumeError)) {
                // AddVolume's message starts with a phrase that ends in ": ". It is cut off here,
                // so that the system's reason stands behind this fuller text.
                error = "the volume " + FileName(base + ext) + " of this split archive (volume " +
                        std::to_string(d + 1) + " of " + std::to_string(thisDisk + 1) +
                        ") cannot be read: " + volumeError.substr(volumeError.find(": ") + 2);
                return false;
            }
        }
        z.Volumes.push_back(std::move(lastVolume));
    }
    std::uint64_t start = 0;
    for (Volume& v : z.Volumes) {
        // Every volume starts where the one before it ends, which also gives the ascending order
        // that the search in ReadAt needs.
        v.Start = start;
        start += v.Size;
    }
    z.Total = start;

    std::uint64_t cdStart = 0;
    // The size is also held against the total by itself, so the buffer below is never larger than
    // the volumes together.
    if (!z.Global(cdDisk, cdOffset, cdStart) || cdSize > z.Total || cdStart + cdSize > z.Total) {
        error = "damaged ZIP archive (central directory outside the file)";
        return false;
    }
    std::vector<unsigned char> cd(static_cast<std::size_t>(cdSize));
    if (!z.ReadAt(cdStart, cd.data(), cd.size())) {
        error = "cannot read its central directory: " + platform::SystemErrorText();
        return false;
    }
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // 46 bytes are the fixed part of an entry; name, extra field and comment follow it, and
        // their lengths are checked once they are known. An archive with a count of 0 passes with
        // no entries.
        if (pos + 46 > cd.size() || U32(&cd[pos]) != kCentralSignature) {
            error = "damaged ZIP archive (central directory entry " + std::to_string(i + 1) + ")";
            return false;
        }
        const unsigned char* c = &cd[pos];
        Entry entry;
        entry.Flags = U16(c + 8);
        entry.Method = U16(c + 10);
        entry.Crc = U32(c + 16);
        entry.CompressedSize = U32(c + 20);
        entry.Size = U32(c + 24);
        const std::size_t nameLength = U16(c + 28), extraLength = U16(c + 30), commentLength = U16(c + 32);
        entry.Disk = U16(c + 34);
        entry.LocalOffset = U32(c + 42);
        if (pos + 46 + nameLength + extraLength + commentLength > cd.size()) {
            error = "damaged ZIP archive (central directory entry " + std::to_string(i + 1) + ")";
            return false;
        }
        entry.Name.assign(reinterpret_cast<const char*>(c + 46), nameLength);
        // ZIP64 extra: the fields whose 32-bit (or 16-bit) value is all ones, in order.
        const unsigned char* x = c + 46 + nameLength;
        for (std::size_t k = 0; k + 4 <= extraLength;) {
            const std::uint16_t id = U16(x + k), size = U16(x + k + 2);
            // An extra record that runs past the field ends the scan without failing the archive;
            // the entry keeps the values it has.
            if (k + 4 + size > extraLength) break;
            if (id == 1) {
                const unsigned char* f = x + k + 4;
                std::size_t left = size;
                // Takes the next 8 bytes for a field and moves on. Only fields that are all ones
                // have a place here, so the order of the calls below matters: if just
                // CompressedSize and LocalOffset are, the first 8 bytes are the compressed size
                // and the next 8 the offset.
                auto take = [&](std::uint64_t& field) {
                    if (left < 8) return;
                    field = U64(f);
                    f += 8;
                    left -= 8;
                };
                if (entry.Size == kMax32) take(entry.Size);
                if (entry.CompressedSize == kMax32) take(entry.CompressedSize);
                if (entry.LocalOffset == kMax32) take(entry.LocalOffset);
                // The disk number comes last and has 4 bytes, not 8.
                if (entry.Disk == kMax16 && left >= 4) entry.Disk = U32(f);
            }
            k += 4 + size;
        }
        z.Entries.push_back(std::move(entry));
        pos += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

std::uint32_t ZipReader::VolumeCount() const { return static_cast<std::uint32_t>(impl_->Volumes.size()); }

std::vector<std::string> ZipReader::Names() const {
    std::vector<std::string> names;
    for (const Entry& e : impl_->Entries) names.push_back(e.Name);
    return names;
}

bool ZipReader::Has(const std::string& name) const {
    // The name must match in full, letter case and any directory part included.
    return std::any_of(impl_->Entries.begin(), impl_->Entries.end(), [&](const Entry& e) { return e.Name == name; });
}

bool ZipReader::Read(const std::string& name, std::string& content, std::string& error, std::uint64_t maxSize) const {
    // Content is filled as the data is unpacked and checked at the end, so after a failure it may
    // hold part of the entry and must not be used.
    content.clear();
    const Impl& z = *impl_;
    // When a name occurs twice, the first entry in directory order is read.
    const auto it = std::find_if(z.Entries.begin(), z.Entries.end(), [&](const Entry& e) { return e.Name == name; });
    if (it == z.Entries.end()) {
        error = "no entry " + name;
        return false;
    }
    const Entry& e = *it;
    const std::string what = "damaged entry " + name + " (";
    if (e.Flags & 1) {
        error = "entry " + name + " is encrypted";
        return false;
    }
    // 0 is stored data and 8 is deflate, the two methods handled below.
    if (e.Method != 0 && e.Method != 8) {
        error = "entry " + name + " uses compression method " + std::to_string(e.Method);
        return false;
    }
    // Tested before the reserve below, so that an entry over the limit costs no memory.
    if (e.Size > maxSize) {
        error = "entry " + name + " is too large (" + std::to_string(e.Size) + " bytes)";
        return false;
    }
    std::uint64_t local = 0;
    unsigned char header[30];
    if (!z.Global(e.Disk, e.LocalOffset, local) || !z.ReadAt(local, header, sizeof header) ||
        U32(header) != kLocalSignature) {
        error = what + "no local header where the central directory puts it)";
        return false;
    }
    // The lengths come from the local header, as its name and extra field need not match those of
    // the directory. A header at 1000 with an 11-byte name and no extra puts the data at 1041.
    // Sizes and CRC are still the directory's.
    std::uint64_t data = local + 30 + U16(header + 26) + U16(header + 28);
    // The compressed size is tested alone first, so that a huge one cannot wrap the sum around to
    // a small number.
    if (e.CompressedSize > z.Total || data + e.CompressedSize > z.Total) {
        error = what + "its data runs past the end of the archive)";
        return false;
    }
    content.reserve(static_cast<std::size_t>(e.Size));
    // At most 1 MiB and one byte at a time; the extra byte keeps the buffer from being empty for
    // an entry without data.
    std::vector<unsigned char> in(std::min<std::uint64_t>(e.CompressedSize, 1 << 20) + 1);
    std::uint64_t left = e.CompressedSize;
    if (e.Method == 0) {
        if (e.CompressedSize != e.Size) {
            error = what + "stored with two sizes)";
            return false;
        }
        while (left > 0) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
            if (!z.ReadAt(data, in.data(), n)) {
                error = "cannot read entry " + name + ": " + platform::SystemErrorText();
                return false;
            }
            content.append(reinterpret_cast<const char*>(in.data()), n);
            data += n;
            left -= n;
        }
    } else {
        z_stream s{};
        // Negative window bits ask for raw deflate, as ZIP entries carry no zlib header or
        // checksum; that is why the CRC-32 is computed separately below.
        if (inflateInit2(&s, -15) != Z_OK) {
            error = "cannot start inflate";
            return false;
        }
        std::vector<unsigned char> out(1 << 16);
        int rc = Z_OK;
        bool outputFull = false;  // inflate may hold more output without more input
        while (rc != Z_STREAM_END) {
            // New input is read only when the old is used up. Once all of it has been handed over,
            // the loop still calls inflate while the last call filled the output buffer, since
            // more may be waiting inside.
            if (s.avail_in == 0 && !(left == 0 && outputFull)) {
                // The input ran out before the end of the stream; rc is not Z_STREAM_END then, and
                // the check behind the loop reports it.
                if (left == 0) break;
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
                if (!z.ReadAt(data, in.data(), n)) {
                    inflateEnd(&s);
                    error = "cannot read entry " + name + ": " + platform::SystemErrorText();
                    return false;
                }
                data += n;
                left -= n;
                s.next_in = in.data();
                s.avail_in = static_cast<uInt>(n);
            }
            s.next_out = out.data();
            s.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&s, Z_NO_FLUSH);
            outputFull = s.avail_out == 0;
            // Z_BUF_ERROR means that no progress was possible, which is harmless only while there
            // is more input to read; any other code ends the loop as an error.
            if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && s.avail_in == 0 && left > 0)) break;
            const std::size_t produced = out.size() - s.avail_out;
            // Checked before the append, so content never outgrows the size in the directory,
            // however far the stream would expand.
            if (content.size() + produced > e.Size) {
                inflateEnd(&s);
                error = what + "more data than its size)";
                return false;
            }
            content.append(reinterpret_cast<const char*>(out.data()), produced);
        }
        // The error returns within the loop free the stream themselves; each way out of the loop
        // by break or by its condition comes through here once.
        inflateEnd(&s);
        if (rc != Z_STREAM_END) {
            error = what + "its compressed data is cut short or corrupt)";
            return false;
        }
    }
    // The loop caught output that is too long; this catches a stream that ended properly but too
    // early.
    if (content.size() != e.Size) {
        error = what + "size " + std::to_string(content.size()) + " instead of " + std::to_string(e.Size) + ")";
        return false;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    for (std::size_t done = 0; done < content.size();) {
        // crc32 takes its length as a uInt, so the content goes in pieces of at most 1 GiB, each
        // continuing from the last value: 2.5 GiB takes three calls.
        const std::size_t n = std::min<std::size_t>(content.size() - done, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(content.data() + done), static_cast<uInt>(n));
        done += n;
    }
    if (static_cast<std::uint32_t>(crc) != e.Crc) {
        error = what + "CRC-32 mismatch)";
        return false;
    }
    return true;
}

}  // namespace compare
