// Report text files: CR LF line ends on every platform, flushed line by line.
#include "platform/common/internal.h"

#include <cstdio>

namespace platform {

struct ReportTextFile::Impl {
    std::FILE* File = nullptr;
    bool AfterCr = false;   // the last byte written was a CR
};

ReportTextFile::ReportTextFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->File = std::fopen(detail::NativePath(path).c_str(), "wb");
}

ReportTextFile::~ReportTextFile() { Close(); }

bool ReportTextFile::IsOpen() const { return impl_->File != nullptr; }

void ReportTextFile::Write(const std::string& text) {
    if (impl_->File == nullptr || text.empty()) return;
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n' && !impl_->AfterCr) out += '\r';
        out += c;
        impl_->AfterCr = c == '\r';
    }
    std::fwrite(out.data(), 1, out.size(), impl_->File);
}

void ReportTextFile::WriteLine(const std::string& text) {
    if (impl_->File == nullptr) return;
    Write(text);
    Write("\n");
    std::fflush(impl_->File);
}

void ReportTextFile::Close() {
    if (impl_->File != nullptr) std::fclose(impl_->File);
    impl_->File = nullptr;
}

}  // namespace platform
