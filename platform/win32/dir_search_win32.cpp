// Directory search with FindFirstFileW/FindNextFileW; the common part sorts
// the entries by name, as on Linux, whatever order the file system keeps.
// Names are converted to the ANSI code page here, as FindFirstFileA would
// hand them out, so that the real name can be told from what the conversion
// made of it.
#include "platform/win32/win32_internal.h"

namespace platform {

namespace {

bool IsDotName(const std::wstring& name) { return name == L"." || name == L".."; }

// Whether an ANSI name holds a separator; the trail byte of a double-byte
// character is part of that character, also where it is 0x5C.
bool HoldsSeparator(const std::string& name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (IsLeadByte(name[i]) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (IsPathSeparator(name[i])) return true;
    }
    return false;
}

}  // namespace

void detail::ReadDirectory(const std::string& pattern, std::vector<DirEntry>& entries) {
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileW(detail::Widen(pattern).c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        DirEntry entry;
        entry.Name = detail::Narrow(data.cFileName);
        // The conversion may turn a name into a separator or a dot name
        // (U+FF3C becomes '\', U+FF0E '.'): such a name would lead into
        // another directory. Only the directory's own "." and ".." stay.
        if (!IsDotName(data.cFileName) &&
            (entry.Name.empty() || entry.Name == "." || entry.Name == ".." || HoldsSeparator(entry.Name)))
            continue;
        entry.Attributes = data.dwFileAttributes;
        entry.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entry.CreationTime = detail::WallClockTime(data.ftCreationTime);
        entry.LastAccessTime = detail::WallClockTime(data.ftLastAccessTime);
        entry.LastWriteTime = detail::WallClockTime(data.ftLastWriteTime);
        entry.CreationSeconds = detail::UnixSeconds(data.ftCreationTime);
        entry.LastWriteSeconds = detail::UnixSeconds(data.ftLastWriteTime);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &data));
    FindClose(search);
}

}  // namespace platform
