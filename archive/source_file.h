// One source of an archive entry, opened as the writer opens it: the writer
// packs what this opens, and the settings check learns from it what the
// writer would refuse without writing anything.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/files.h"

namespace archive {

struct SourceFile {
    // The file packed: the source path itself, or the file its link leads to
    // (in the same directory, written as the source path's directory part
    // followed by the file's name).
    std::string PackedPath;
    std::string LinkPath;     // the source path when it is such a link, else empty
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
    Opened,        // an entry can be made from it
    Skipped,       // gone, its status or time cannot be read, or it cannot be opened for reading
    NotStorable,   // it is there, but no name is left to store it under, or the name is too long
    LinkElsewhere  // a link that does not lead to a regular file directly inside its own directory
};

// Opens sourcePath with the start-offset rule: > 0 that byte offset; -1 the
// little-endian number in the file's first four bytes (0 for a file of four
// bytes or less, or when the number is negative as a signed 32-bit number);
// anything else 0. A directory is not opened. A symbolic link (on Windows any
// reparse point) is followed only to a regular file directly inside the
// directory that holds it, and that file is packed, under its own name; it
// is opened without following a link again, so that a file replaced by a
// link meanwhile is not followed out of its directory. Throws
// SourceException when the file's first bytes cannot be read or it cannot
// be positioned.
SourceOpen OpenSource(const std::string& sourcePath, std::int32_t startOffset, SourceFile& source);
// As OpenSource(sourcePath, ...), for a file that the directory search found
// under a name the ANSI code page cannot spell (platform::DirEntry::RealName):
// realPath, when not empty, is sourcePath with that real name, in UTF-8. The
// file is opened by realPath and stored under it; texts show sourcePath. Such
// a file is not followed when it is a link.
SourceOpen OpenSource(const std::string& sourcePath, const std::string& realPath, std::int32_t startOffset,
                      SourceFile& source);

// The part of path up to and including its last separator (empty when it
// has none); a trail byte of a two-byte character (0x5C among them) is no
// separator.
std::string DirectoryPartOf(const std::string& path);

// Where the link path leads when that is a regular file directly inside its
// own directory (platform::LinkTargetInOwnDirectory): DirectoryPartOf(path)
// followed by that file's name. False for any other link.
bool ResolveLinkInOwnDirectory(const std::string& path, std::string& packedPath);

}  // namespace archive
