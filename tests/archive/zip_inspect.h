// A small, independent reader of the ZIP structures, so that the tests can
// look at header fields that the ZIP tools do not show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

struct LocalHeader {
    std::uint16_t Needed = 0, Flags = 0, Method = 0, Time = 0, Date = 0;
    std::uint32_t Crc = 0, CompressedSize = 0, UncompressedSize = 0;
    std::string Name, Extra;
    std::uint64_t Start = 0;  // absolute position in the joined volumes
    std::uint64_t DataStart = 0;
};

struct CentralRecord {
    std::uint16_t MadeBy = 0, Needed = 0, Flags = 0, Method = 0, Time = 0, Date = 0;
    std::uint32_t Crc = 0, CompressedSize = 0, UncompressedSize = 0;
    std::string Name, Extra, Comment;
    std::uint16_t Disk = 0, Internal = 0;
    std::uint32_t External = 0, Offset = 0;
    // With the ZIP64 extra applied.
    std::uint64_t RealCompressed = 0, RealUncompressed = 0, RealOffset = 0;
    LocalHeader Local;
};

struct Archive {
    bool Ok = false;
    std::string Error;
    std::vector<std::uint64_t> VolumeStart;  // absolute start of each volume
    std::vector<CentralRecord> Entries;
    std::uint16_t ThisDisk = 0, CdDisk = 0, CountHere = 0, Count = 0;
    std::uint32_t CdSize = 0, CdOffset = 0;
    bool Zip64End = false;
    std::uint64_t RealCount = 0;
    std::string Bytes;  // the joined volumes
};

// Reads an archive made of the given volume files (one file for a plain archive).
Archive Inspect(const std::vector<std::string>& volumePaths);

std::uint32_t U32At(const std::string& bytes, std::uint64_t pos);

}  // namespace ziptest
