// Report text files: CR LF line ends on every platform, flushed line by line.
#include "platform/files.h"
#include "platform/operator_text.h"
#include "platform/report_text_file.h"
#include "platform/common/internal.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace platform {

namespace {

// Why the last text file of each path was not completed; the job reads it
// once the stage that wrote the file is over.
std::mutex problemsMutex;
std::map<std::string, std::string> problems;

void SetProblem(const std::string& path, const std::string& problem) {
    std::lock_guard<std::mutex> lock(problemsMutex);
    if (problem.empty())
        problems.erase(path);
    else
        problems[path] = problem;
}

}  // namespace

std::string ReportTextFileProblem(const std::string& path) {
    std::lock_guard<std::mutex> lock(problemsMutex);
    const auto found = problems.find(path);
    return found == problems.end() ? std::string() : found->second;
}

struct ReportTextFile::Impl {
    std::FILE* File = nullptr;
    std::string Path;
    bool AfterCr = false;  // the last byte written was a CR
    std::string Problem;   // the first write or flush that failed

    void Fail() {
        if (Problem.empty()) Problem = RuntimeErrorText();
    }

    // Closes the file; one that is not complete is removed again.
    bool Finish(bool complete) {
        if (File == nullptr) return false;
        if (std::fclose(File) != 0) Fail();
        File = nullptr;
        if (!Problem.empty()) complete = false;
        if (!complete && Problem.empty()) Problem = "not written to its end";
        if (!complete) RemoveFile(Path);
        SetProblem(Path, complete ? std::string() : Problem);
        return complete;
    }
};

ReportTextFile::ReportTextFile(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->Path = path;
    impl_->File = detail::ReplaceWithNewFile(path);
    SetProblem(path, impl_->File == nullptr ? SystemErrorText() : std::string());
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
    if (std::fwrite(out.data(), 1, out.size(), impl_->File) != out.size()) impl_->Fail();
}

void ReportTextFile::WriteLine(const std::string& text) {
    if (impl_->File == nullptr) return;
    Write(text);
    Write("\n");
    if (std::fflush(impl_->File) != 0) impl_->Fail();
}

bool ReportTextFile::Close() { return impl_->Finish(true); }

}  // namespace platform
