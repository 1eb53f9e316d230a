// Report text files: CR LF line ends on every platform, flushed line by line.
#include "platform/common/internal.h"

#include <cstdio>

namespace platform {

struct ReportTextFile::Impl {
    std::FILE* File = nullptr;
    std::string Path;
    bool AfterCr = false;  // the last byte written was a CR
    bool Failed = false;   // a write or a flush failed

    // Closes the file; one that is not complete is removed again.
    bool Finish(bool complete) {
        if (File == nullptr) return false;
        if (std::fclose(File) != 0) complete = false;
        File = nullptr;
        if (Failed) complete = false;
        if (!complete) RemoveFile(Path);
        return complete;
    }
};

ReportTextFile::ReportTextFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->Path = path;
    impl_->File = detail::ReplaceWithNewFile(path);
}

// Destroyed without Close: the writer gave up (an exception), the file is not complete.
ReportTextFile::~ReportTextFile() { impl_->Finish(false); }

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
    if (std::fwrite(out.data(), 1, out.size(), impl_->File) != out.size()) impl_->Failed = true;
}

void ReportTextFile::WriteLine(const std::string& text) {
    if (impl_->File == nullptr) return;
    Write(text);
    Write("\n");
    if (std::fflush(impl_->File) != 0) impl_->Failed = true;
}

bool ReportTextFile::Close() { return impl_->Finish(true); }

}  // namespace platform
