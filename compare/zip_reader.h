// Reads named entries out of a ZIP archive, plain or the last file (".zip")
// of a set split into volumes (".000", ".001", ... beside it), with zlib's
// inflate. Only what a report needs: stored and deflated entries, ZIP64
// sizes and offsets, no encryption.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace compare {

class ZipReader {
public:
    ZipReader();
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive at path and reads its central directory; for a split
    // set also finds and opens every volume before it. False with error (why,
    // on one line, naming the volume when one is at fault) when it cannot.
    bool Open(const std::string& path, std::string& error);

    // The number of files the archive is made of (1 for a plain archive).
    std::uint32_t VolumeCount() const;
    // Entry names in central-directory order.
    std::vector<std::string> Names() const;
    bool Has(const std::string& name) const;

    // The content of the entry name, inflated and checked against its CRC-32
    // and size. False with error when it is missing, damaged or larger than
    // maxSize bytes.
    bool Read(const std::string& name, std::string& content, std::string& error,
              std::uint64_t maxSize = kDefaultMaxSize) const;

    static constexpr std::uint64_t kDefaultMaxSize = std::uint64_t(4) << 30;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace compare
