// The directory search of both builds: the operating system's entries are
// read when the search starts and handed out in name order.
#include "platform/common/internal.h"

namespace platform {

struct DirectorySearch::Impl {
    std::vector<DirEntry> Entries;
    std::size_t Next = 0;
};

DirectorySearch::DirectorySearch(const std::string& pattern) : impl_(std::make_unique<Impl>()) {
    detail::ReadDirectory(pattern, impl_->Entries);
    detail::SortByName(impl_->Entries);
}

DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Next(DirEntry& entry) {
    if (impl_->Next >= impl_->Entries.size()) return false;
    entry = impl_->Entries[impl_->Next++];
    return true;
}

}  // namespace platform
