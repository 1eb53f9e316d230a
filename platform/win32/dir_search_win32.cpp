// Directory search with FindFirstFileA/FindNextFileA. The entries are read
// when the search starts and handed out in name order, as the Linux build
// does, whatever order the file system keeps them in.
#include "platform/win32/win32_internal.h"

namespace platform {

struct DirectorySearch::Impl {
    std::vector<DirEntry> Entries;
    std::size_t Next = 0;
};

DirectorySearch::DirectorySearch(const std::string& pattern) : impl_(std::make_unique<Impl>()) {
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
        impl_->Entries.push_back(std::move(entry));
    } while (FindNextFileA(search, &data));
    FindClose(search);
    detail::SortByName(impl_->Entries);
}

DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Next(DirEntry& entry) {
    if (impl_->Next >= impl_->Entries.size()) return false;
    entry = impl_->Entries[impl_->Next++];
    return true;
}

}  // namespace platform
