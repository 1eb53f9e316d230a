// The errors the archive writer throws.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/operator_text.h"

namespace archive {

// Format and volume errors (bad state, too many volumes, an entry that
// cannot be written in this format, deflate errors).
class ZipException : public std::runtime_error {
public:
    explicit ZipException(const std::string& what) : std::runtime_error(what) {}
};

// Errors of the files involved: the archive or a volume cannot be created,
// written or moved, a source file cannot be read or positioned.
class FileException : public std::runtime_error {
public:
    // reason: the system's text for the call that failed, taken before
    // anything else can change it.
    FileException(const std::string& what, const std::string& path, std::string reason = platform::SystemErrorText())
        : std::runtime_error(what + ": " + path), Path(path), Reason(std::move(reason)) {}
    std::string Path;
    std::string Reason;
};

// A source that fails while it is read (a bad sector), not the archive: its
// entry is rolled back and the writer goes on with the next one.
class SourceException : public FileException {
public:
    SourceException(const std::string& what, const std::string& path, std::string reason)
        : FileException(what, path, std::move(reason)) {}
};

}  // namespace archive
