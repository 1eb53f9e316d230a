// The directory search of both builds: the operating system's entries are
// read when the search starts and handed out in name order.
#include "platform/dir_search.h"

#include "platform/common/internal.h"
#include "portable/text.h"

#include <algorithm>

namespace platform {

namespace detail {

bool NameOrderLess(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so that bytes from 0x80 up sort after ASCII also where char is
        // signed.
        const auto x = static_cast<unsigned char>(ToUpperAscii(a[i]));
        const auto y = static_cast<unsigned char>(ToUpperAscii(b[i]));
        if (x != y) return x < y;
    }
    // A name that begins the other comes first: "AB" before "abc". Names equal but for case go on
    // to the byte comparison, where "A" precedes "a".
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void SortByName(std::vector<DirEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DirEntry& x, const DirEntry& y) { return NameOrderLess(x.Name, y.Name); });
}

}  // namespace detail

struct DirectorySearch::Impl {
    std::vector<DirEntry> Entries;
    std::size_t Next = 0;
};

DirectorySearch::DirectorySearch(const std::string& pattern) : impl_(std::make_unique<Impl>()) {
    detail::ReadDirectory(pattern, impl_->Entries);
    detail::SortByName(impl_->Entries);
}

// Defined here, where Impl is complete: unique_ptr cannot destroy a type the header merely
// declares.
DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Next(DirEntry& entry) {
    // At the end entry keeps what the caller had in it; further calls go on returning false.
    if (impl_->Next >= impl_->Entries.size()) return false;
    entry = impl_->Entries[impl_->Next++];
    return true;
}

}  // namespace platform
