// A directory looked at without writing into it: whether it may be written,
// listed or changed by others, and the free space on its volume
// (platform/*/space_*.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------
// A directory looked at without writing into it
// ---------------------------------------------------------------------------
// Whether files may be created in directory, as far as the system tells
// without trying: access() for write and search on Linux, the read-only
// attribute on Windows. False when directory is not a directory.
bool DirectoryLooksWritable(const std::string& directory);
// Whether the entries of directory can be listed (an empty one can).
bool DirectoryReadable(const std::string& directory);
// Whether users other than its owner may rename, replace and remove the
// files in directory: on Linux one writable for all without the sticky bit.
// Always false on Windows, whose permissions this does not read.
bool DirectoryOpenToOthers(const std::string& directory);
// The bytes this user may still write on the volume that holds directory;
// false when the system cannot tell.
bool FreeBytesAvailable(const std::string& directory, std::uint64_t& bytes);

}  // namespace platform
