// One source of an archive entry, opened as the writer opens it: the writer
// packs what this opens, and the settings check learns from it what the
// writer would refuse without writing anything.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace archive {

struct SourceFile {
    std::string StoredName;   // the entry's name; a directory's ends with "/"
    std::string EncodedName;  // the bytes stored for it
    bool Utf8 = false;        // general-purpose bit 11
    platform::FileStatus Status;
    std::tm LocalWriteTime{};  // last-write time, local
    bool IsDirectory = false;
    std::unique_ptr<platform::InputFile> In;  // files only: open and positioned at ContentStart
    std::uint64_t ContentStart = 0;           // the start offset in effect
    // Start offset -1 only: what the file's first four bytes said.
    bool HeaderTooShort = false;  // four bytes or fewer: the whole file
    bool HeaderNegative = false;  // a negative number: the whole file
    std::uint64_t ContentSize() const {
        return !IsDirectory && Status.Size > ContentStart ? Status.Size - ContentStart : 0;
    }
};

enum class SourceOpen {
    Opened,      // an entry can be made from it
    Skipped,     // gone, its status or time cannot be read, or it cannot be opened for reading
    NotStorable  // it is there, but no name is left to store it under, or the name is too long
};

// Opens sourcePath with the start-offset rule: > 0 that byte offset; -1 the
// little-endian number in the file's first four bytes (0 for a file of four
// bytes or less, or when the number is negative as a signed 32-bit number);
// anything else 0. A directory is not opened. Throws FileException when the
// file's first bytes cannot be read or it cannot be positioned.
SourceOpen OpenSource(const std::string& sourcePath, std::int32_t startOffset, SourceFile& source);

}  // namespace archive
