// Directory search with FindFirstFileW/FindNextFileW; the common part sorts
// the entries by name, as on Linux, whatever order the file system keeps.
// Names are converted to the ANSI code page here, with '?' for a character
// it lacks (no near character, which could name another file); such a name
// keeps its UTF-16 form as UTF-8 as well, by which the file is opened.
#include "platform/code_page.h"
#include "platform/dir_search.h"
#include "platform/files.h"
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
        if (!detail::NarrowExactly(data.cFileName, CP_ACP, entry.Name)) {
            entry.RealName = detail::Narrow(data.cFileName, CP_UTF8);
            if (entry.RealName.empty()) continue;
        }
        // Were the conversion to turn a name into a separator or a dot name,
        // that name would lead into another directory. Only the directory's
        // own "." and ".." stay.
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
