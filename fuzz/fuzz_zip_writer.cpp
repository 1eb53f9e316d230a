// Writes random entry sets with the ZIP writer (files of random sizes,
// contents, names and start offsets, directories, missing files; plain or
// spanned into small volumes; ZIP64 limits lowered at random) and reads the
// result back with a reader of its own: central directory, local headers,
// data descriptors, zlib inflate and CRC-32, compared with what each source
// held from its start offset.
#include <fuzzer/FuzzedDataProvider.h>
#include <zlib.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "archive/stored_name.h"
#include "archive/zip64_limits_for_testing.h"
#include "archive/zip_writer.h"

namespace fs = std::filesystem;

namespace {

// Prints the failed rule, then traps: libFuzzer treats the trap as a crash and keeps the input
// that led to it. Being noreturn, it can end a catch branch with no value to hand back.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "zip writer fuzz check failed: %s\n", what);
    __builtin_trap();
}

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// What the archive must hold for one source. Entries are appended in the order of the successful
// AddFile calls, and Verify walks the central directory in that same order, so position alone
// pairs the two. Content begins at the start offset and stays empty for a directory.
struct Expected {
    std::string Path;
    std::string StoredName;
    bool Directory = false;
    std::string Content;
};

// A folder of this process below $TMPDIR, emptied for every input (libFuzzer
// ends without running exit handlers: script/fuzz removes it afterwards).
const fs::path& WorkDir() {
    // The folder is made once, on the first call. The process ID in its name keeps parallel
    // fuzzing processes from emptying each other's files.
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("casewright-fuzz-zip-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The stream is closed on return, so the bytes are in the file before the writer opens it.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads a little-endian value: the bytes 50 4B give 0x4B50. Each byte passes through unsigned char
// because a signed 0xFF would widen to -1 and set all the upper bits. The wider readers are built
// on this one, so its bounds check covers them too.
std::uint16_t U16(const std::string& b, std::uint64_t at) {
    Check(at + 2 <= b.size(), "read past the end");
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}
std::uint32_t U32(const std::string& b, std::uint64_t at) {
    return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
std::uint64_t U64(const std::string& b, std::uint64_t at) {
    return static_cast<std::uint64_t>(U32(b, at)) | (static_cast<std::uint64_t>(U32(b, at + 4)) << 32);
}

// The ZIP64 extended information field (0x0001) of an extra field, or empty.
std::string Zip64Field(const std::string& extra) {
    // An extra field is a chain of blocks: two bytes of id, two of size, then the data. The step
    // is at least 4 even for an empty block, so the loop ends; a tail shorter than a block header
    // is ignored.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = U16(extra, at), size = U16(extra, at + 2);
        Check(at + 4 + size <= extra.size(), "extra field overruns");
        if (id == 1) return extra.substr(at + 4, size);
        at += 4 + size;
    }
    return std::string();
}

// A name that stays inside the folder it is extracted into: not absolute, no
// empty, "." or ".." component (a directory's name ends with its "/").
bool SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        // For the last component end is npos, and the oversized count makes substr take the rest
        // of the name.
        const std::string part = name.substr(start, end - start);
        if (end == std::string::npos) return part != "." && part != "..";
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
        // The name ended with its "/", so no component is left. "a/b/" passes here after "a" and
        // "b", while "a//b" has already failed on its empty middle part.
        if (start == name.size()) return true;
    }
}

std::string Inflate(const std::string& compressed, std::uint64_t expectedSize) {
    z_stream zs{};
    // Negative window bits select raw deflate, the form ZIP stores, without zlib's header and
    // checksum.
    Check(inflateInit2(&zs, -MAX_WBITS) == Z_OK, "inflateInit2");
    // The spare byte reveals output that is too long: one byte extra shows up as a wrong size in
    // Verify, and more than that leaves inflate without room to reach Z_STREAM_END. It also gives
    // an empty file a non-empty output buffer.
    std::string out(static_cast<std::size_t>(expectedSize) + 1, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&zs, Z_FINISH);
    Check(r == Z_STREAM_END, "deflate stream does not end where its size says");
    Check(zs.avail_in == 0, "compressed size larger than the stream");
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

// Reads the archive made of the given volumes and compares it with expected.
void Verify(const std::vector<fs::path>& volumes, std::uint64_t volumeSize, const std::vector<Expected>& expected) {
    // The volumes are joined into one string, and start holds where each begins. A disk number and
    // an offset on that disk then become one position: with volumes of 1000, 1000 and 300 bytes,
    // offset 40 on disk 1 is byte 1040. The volumes must therefore come in disk order, the .zip
    // last.
    std::string bytes;
    std::vector<std::uint64_t> start;
    for (const fs::path& v : volumes) {
        start.push_back(bytes.size());
        const std::string part = ReadBytes(v);
        if (volumes.size() > 1) Check(part.size() <= volumeSize, "volume larger than the volume size");
        bytes += part;
    }
    if (volumes.size() > 1) Check(U32(bytes, 0) == 0x08074b50, "no spanning signature");
    Check(bytes.size() >= 22, "archive shorter than its end record");
    // Without a comment the end record is exactly 22 bytes, so its place is known and no backward
    // search is needed. The comment length is checked below.
    const std::uint64_t eocd = bytes.size() - 22;
    Check(U32(bytes, eocd) == 0x06054b50, "no end record at the end");
    Check(U16(bytes, eocd + 20) == 0, "comment");
    std::uint64_t count = U16(bytes, eocd + 10);
    std::uint64_t cdSize = U32(bytes, eocd + 12);
    std::uint64_t cdOffset = U32(bytes, eocd + 16);
    std::uint32_t cdDisk = U16(bytes, eocd + 6);
    const std::uint32_t lastDisk = U16(bytes, eocd + 4);
    Check(lastDisk == volumes.size() - 1, "end record on the wrong disk");
    // A field with all bits set means that the real value is in the ZIP64 end record. One such
    // field is enough to take all four values from there. Lowered limits can bring even a small
    // archive here.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        // The locator is 20 bytes long and stands directly before the end record. It names the
        // disk of the ZIP64 end record and the offset on that disk; at() throws if the disk number
        // has no volume.
        Check(eocd >= 20 && U32(bytes, eocd - 20) == 0x07064b50, "no ZIP64 locator");
        const std::uint32_t z64Disk = U32(bytes, eocd - 16);
        const std::uint64_t z64 = start.at(z64Disk) + U64(bytes, eocd - 12);
        Check(U32(bytes, z64) == 0x06064b50, "no ZIP64 end record");
        count = U64(bytes, z64 + 32);
        cdSize = U64(bytes, z64 + 40);
        cdOffset = U64(bytes, z64 + 48);
        cdDisk = U32(bytes, z64 + 20);
    }
    Check(count == expected.size(), "entry count");
    std::uint64_t at = start.at(cdDisk) + cdOffset;
    const std::uint64_t cdStart = at;
    for (const Expected& e : expected) {
        Check(U32(bytes, at) == 0x02014b50, "central record signature");
        const std::uint16_t flags = U16(bytes, at + 8), method = U16(bytes, at + 10);
        const std::uint32_t crc = U32(bytes, at + 16);
        std::uint64_t compressed = U32(bytes, at + 20), size = U32(bytes, at + 24);
        const std::uint16_t nameLength = U16(bytes, at + 28), extraLength = U16(bytes, at + 30);
        const std::uint16_t commentLength = U16(bytes, at + 32);
        const std::uint32_t disk = U16(bytes, at + 34);
        std::uint64_t local = U32(bytes, at + 42);
        const std::string name = bytes.substr(at + 46, nameLength);
        const std::string z64 = Zip64Field(bytes.substr(at + 46 + nameLength, extraLength));
        std::size_t z = 0;
        // The ZIP64 field holds just the values whose 32-bit field is all ones, in the fixed order
        // size, compressed size, local offset. The expression yields the old z and moves it on by
        // 8: if only size and local are saturated, they are read at 0 and 8.
        if (size == 0xFFFFFFFF) size = U64(z64, (z += 8) - 8);
        if (compressed == 0xFFFFFFFF) compressed = U64(z64, (z += 8) - 8);
        if (local == 0xFFFFFFFF) local = U64(z64, (z += 8) - 8);
        // Moves to the next central record now, as everything below works on the copies taken
        // above. After the last entry, at marks the end of the directory for the final size check.
        at += 46 + nameLength + extraLength + commentLength;

        Check(name == e.StoredName, "stored name");
        Check(SafeName(name), "unsafe name");
        // Every file must be deflated, even an empty one; only directories are stored.
        Check(method == (e.Directory ? 0 : 8), "method");
        // Bit 3 says that CRC and sizes follow the data. The check goes by the number of volumes
        // found, not by whether spanning was asked for.
        Check(((flags & 0x0008) != 0) == (volumes.size() > 1), "data descriptor flag");

        const std::uint64_t header = start.at(disk) + local;
        Check(U32(bytes, header) == 0x04034b50, "local header signature");
        Check(U16(bytes, header + 6) == flags && U16(bytes, header + 8) == method, "local header differs");
        Check(U16(bytes, header + 26) == nameLength && bytes.substr(header + 30, nameLength) == name, "local name");
        const std::uint16_t localExtra = U16(bytes, header + 28);
        const std::uint64_t dataStart = header + 30 + nameLength + localExtra;
        if ((flags & 0x0008) == 0) {
            std::uint64_t lc = U32(bytes, header + 18), lu = U32(bytes, header + 22);
            const std::string lz = Zip64Field(bytes.substr(header + 30 + nameLength, localExtra));
            // A local header that uses ZIP64 carries both sizes, the uncompressed one first, so
            // the two are replaced together.
            if (lu == 0xFFFFFFFF && lc == 0xFFFFFFFF) {
                lu = U64(lz, 0);
                lc = U64(lz, 8);
            }
            Check(U32(bytes, header + 14) == crc && lc == compressed && lu == size, "local sizes or CRC");
        } else {
            // The descriptor directly follows the compressed data. Since the volumes are joined,
            // this holds even where the data crosses from one volume to the next.
            const std::uint64_t d = dataStart + compressed;
            Check(U32(bytes, d) == 0x08074b50 && U32(bytes, d + 4) == crc, "data descriptor");
        }
        Check(dataStart + compressed <= cdStart, "data runs into the central directory");
        const std::string content = method == 8 ? Inflate(bytes.substr(dataStart, compressed), size) : std::string();
        if (method == 0) Check(compressed == 0 && size == 0, "directory with data");
        Check(content.size() == size, "uncompressed size");
        Check(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())) == crc,
              "CRC-32");
        Check(content == e.Content, "content differs from the source");
    }
    // Compares the bytes walked with the size the end record gives, so surplus bytes counted as
    // part of the directory are caught too.
    Check(at - cdStart == cdSize, "central directory size");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const fs::path& dir = WorkDir();
    std::error_code ec;
    // Leftovers must go first: a report.000 from an earlier input would be taken for a volume of
    // this archive by the search at the end.
    for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);

    const bool spanned = in.ConsumeBool();
    // Drawn for plain archives too, so that the values after it do not depend on the spanned
    // choice.
    const std::uint64_t volumeSize = in.ConsumeIntegralInRange<std::uint64_t>(512, 65536);
    const bool lowZip64 = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    const std::uint64_t plainLimit = in.ConsumeIntegralInRange<std::uint64_t>(1, 200000);
    const std::uint64_t reserveFrom = in.ConsumeIntegralInRange<std::uint64_t>(0, 200000);
    // Seeding from the input makes the noise the same on each replay, so a failure can be
    // reproduced.
    std::mt19937 noise(in.ConsumeIntegral<std::uint32_t>());

    archive::ZipWriter zip;
    // Declared at function level so that the limits object, when made, lives through every AddFile
    // call and Close.
    std::optional<archive::ScopedZip64LimitsForTesting> limits;
    if (lowZip64) limits.emplace(plainLimit, reserveFrom);
    const fs::path archivePath = dir / "report.zip";
    zip.Open(archivePath.string(), spanned, spanned ? volumeSize : 0);

    std::vector<Expected> expected;
    bool failed = false;
    const int entries = in.ConsumeIntegralInRange<int>(0, 10);
    for (int i = 0; i < entries && !failed; ++i) {
        std::string name = in.ConsumeRandomLengthString(24);
        for (char& c : name)
            if (c == '/' || c == '\\' || c == '\0') c = '_';
        // The index makes each name unique within the input and keeps it from being "..", or
        // "report.zip", which is the archive itself. Separators were replaced above so that the
        // file stays directly in the work folder.
        name = std::to_string(i) + "-" + name;
        const fs::path path = dir / name;
        const int kind = in.ConsumeIntegralInRange<int>(0, 9);
        std::int32_t offset = 0;
        std::string content;
        // Kind 0 is a directory, kind 1 leaves the path missing, and 2 to 9 write a file, of which
        // only 9 may exceed 3000 bytes.
        if (kind == 0) {
            fs::create_directory(path);
        } else if (kind > 1) {
            // Text-like runs, noise that deflate cannot shrink, or a mix.
            const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, kind == 9 ? 140000 : 3000);
            const std::string seed = in.ConsumeRandomLengthString(16);
            const int style = in.ConsumeIntegralInRange<int>(0, 2);
            content.resize(length);
            for (std::size_t k = 0; k < length; ++k) {
                // Style 2 alternates 512 bytes of seed text with 512 of noise. An empty seed
                // always means noise, which also avoids a modulo by zero.
                const bool random = style == 1 || (style == 2 && (k / 512) % 2 == 1) || seed.empty();
                content[k] = random ? static_cast<char>(noise()) : seed[k % seed.size()];
            }
            // Kind 0 keeps offset 0, the whole file. Kind 1 passes -1 and lets whatever the
            // content starts with serve as the header. A file under four bytes has no room for the
            // header of kind 4 and also keeps 0.
            const int offsetKind = in.ConsumeIntegralInRange<int>(0, 4);
            if (offsetKind == 1) offset = -1;
            if (offsetKind == 2)
                offset = in.ConsumeIntegralInRange<std::int32_t>(1, static_cast<std::int32_t>(length) + 8);
            if (offsetKind == 3) offset = in.ConsumeIntegral<std::int32_t>();
            if (offsetKind == 4 && length >= 4) {
                // A start-offset header, inside, past the end, or garbage.
                const std::uint32_t header = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(
                                                                    0, static_cast<std::uint32_t>(length) + 8)
                                                              : in.ConsumeIntegral<std::uint32_t>();
                // Lowest byte first, as the expectation below reads it back: 300 is written as 2C
                // 01 00 00.
                for (int b = 0; b < 4; ++b) content[b] = static_cast<char>(header >> (8 * b));
                offset = -1;
            }
            WriteBytes(path, content);
        }
        if (kind != 1) {
            // Last-write times from 1970 to 2106 (MS-DOS times clamp them).
            const timeval times[2] = {{0, 0}, {static_cast<time_t>(in.ConsumeIntegral<std::uint32_t>()), 0}};
            utimes(path.c_str(), times);
        }

        // The expected entry under the writer's rules.
        std::int64_t from = 0;
        if (offset > 0) from = offset;
        // With -1 the first four bytes give the offset, but only if the file is longer than the
        // header itself. The offset counts from the start of the file: a header of 10 in a
        // 100-byte file leaves the 90 bytes from position 10. Other negative offsets keep 0, the
        // whole file.
        if (offset == -1 && content.size() > 4)
            from =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(content[0])) |
                                          (static_cast<std::uint32_t>(static_cast<unsigned char>(content[1])) << 8) |
                                          (static_cast<std::uint32_t>(static_cast<unsigned char>(content[2])) << 16) |
                                          (static_cast<std::uint32_t>(static_cast<unsigned char>(content[3])) << 24));
        if (from < 0) from = 0;  // a negative header is no offset: the whole file
        bool added = false;
        try {
            added = zip.AddFile(path.string(), 9, offset);
        } catch (const archive::ZipException&) {
            failed = true;  // more than 999 volumes
        } catch (const archive::FileException&) {
            Fail("file error on a readable file");
        }
        if (failed) break;
        Check(added == (kind != 1), "a file that exists was not added, or a missing one was");
        if (!added) continue;
        Expected e;
        e.Path = path.string();
        e.Directory = kind == 0;
        bool utf8 = false;
        e.StoredName = archive::EncodeStoredName(archive::MakeStoredName(e.Path) + (e.Directory ? "/" : ""), utf8);
        // An offset at or past the end leaves Content empty, yet the entry is still expected in
        // the archive.
        if (from < static_cast<std::int64_t>(content.size()))
            e.Content = content.substr(static_cast<std::size_t>(from));
        expected.push_back(e);
    }
    try {
        zip.Close();
    } catch (const archive::ZipException&) {
        // Close may fail only when the volume count is at or next to its limit; at a lower count
        // the exception is a finding.
        Check(zip.VolumeCount() >= archive::ZipWriter::kMaxVolumes - 1, "finishing failed on a healthy disk");
        return 0;
    }

    std::vector<fs::path> volumes;
    Check(fs::exists(archivePath), "no archive");
    Check(!fs::exists(archivePath.string() + report::kPartSuffix), "working file left behind");
    // Collects report.000, report.001 and so on up to the first gap, which puts them in disk
    // order. A plain archive has none, and the .zip appended afterwards is its only volume.
    for (std::uint32_t v = 0;; ++v) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".%.3u", v);
        const fs::path volume = dir / ("report" + std::string(ext));
        if (!fs::exists(volume)) break;
        volumes.push_back(volume);
    }
    volumes.push_back(archivePath);
    Verify(volumes, volumeSize, expected);
    return 0;
}
