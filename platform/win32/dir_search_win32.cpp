// Directory search with FindFirstFileA/FindNextFileA; the common part sorts
// the entries by name, as on Linux, whatever order the file system keeps.
#include "platform/win32/win32_internal.h"

namespace platform {

void detail::ReadDirectory(const std::string& pattern, std::vector<DirEntry>& entries) {
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        DirEntry entry;
        entry.Name = data.cFileName;
        entry.Attributes = data.dwFileAttributes;
        entry.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entry.CreationTime = detail::WallClockTime(data.ftCreationTime);
        entry.LastAccessTime = detail::WallClockTime(data.ftLastAccessTime);
        entry.LastWriteTime = detail::WallClockTime(data.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileA(search, &data));
    FindClose(search);
}

}  // namespace platform
