// One source of an archive entry, opened the way ZipWriter::AddFile opens it,
// so that what the writer would refuse is known without writing.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace archive {

struct SourceFile {
    std::string StoredName;          // the entry's name; a directory's ends with "/"
    std::string EncodedName;         // the bytes stored for it
    bool Utf8 = false;               // general-purpose bit 11
    platform::FileStatus Status;
    std::tm LocalWriteTime{};        // last-write time, local
    bool IsDirectory = false;
    platform::InputFile In;          // open and positioned at ContentStart (files only)
    std::uint64_t ContentStart = 0;  // the start offset in effect
    // Start offset -1 only: what the file's first four bytes said.
    bool HeaderTooShort = false;     // four bytes or fewer: the whole file
    bool HeaderNegative = false;     // a negative number: the whole file
    std::uint64_t ContentSize() const {
        return !IsDirectory && Status.Size > ContentStart ? Status.Size - ContentStart : 0;
    }
};

// Opens sourcePath as the writer does, with its start-offset rule: > 0
// that byte offset; -1 the little-endian number in the file's first four
// bytes (0 for a file of four bytes or less, or when the number is negative
// as a signed 32-bit number); anything else 0. False when the source cannot
// be an entry: no stored name is left, its status or time cannot be read,
// its name is too long, or a file cannot be opened for reading. Throws
// FileException when the file's first bytes cannot be read or it cannot be
// positioned. The writer's own AddFile keeps these rules; the two are held
// together by the tests that compare a settings check with a real report.
bool OpenSource(const std::string& sourcePath, std::int32_t startOffset, SourceFile& source);

}  // namespace archive
