// The report's text files: written with CR LF line ends, flushed line by
// line, and never left incomplete under their name
// (platform/common/report_text_file.cpp).
#pragma once

#include <memory>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------
// Report text files: created or replaced, every "\n" written as CR LF (a
// "\r\n" already in the text stays one CR LF), flushed after every line. A
// file that cannot be created swallows its writes.
// Whatever stands under the name is removed first (a link itself, never its
// target) and the file is created anew, exclusively (Linux: mode 0640 before
// the umask). A file that is not written completely (a write failed, or it
// is destroyed without Close) is removed again: a text file left under the
// name is always a complete one of this run.
// ---------------------------------------------------------------------------
class ReportTextFile {
public:
    explicit ReportTextFile(const std::string& path);
    ~ReportTextFile();
    ReportTextFile(const ReportTextFile&) = delete;
    ReportTextFile& operator=(const ReportTextFile&) = delete;

    bool IsOpen() const;
    // Writes text as it stands (line ends converted as above).
    void Write(const std::string& text);
    // Writes text and one line end, then flushes.
    void WriteLine(const std::string& text);
    // Finishes the file; false (and the file removed) when it is not complete.
    bool Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Why the last report text file made for path (as given) in this process
// left no complete file: the system's reason for the create, write or flush
// that failed, on one line. Empty when it was completed or none was made.
std::string ReportTextFileProblem(const std::string& path);

}  // namespace platform
