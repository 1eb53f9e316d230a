#include "archive/archive_commit.h"

#include "archive/zip_errors.h"

namespace archive {

void ArchiveCommit::Reserve(const std::string& partPath, const std::string& finalPath, platform::HeldFile* given) {
    finalPath_ = finalPath;
    if (given != nullptr && given->IsHeld() && given->Path() == partPath)
        reservation_.Swap(*given);
    else if (!reservation_.Create(partPath))
        throw FileException("cannot create archive", partPath);
}

void ArchiveCommit::CommitPlain(platform::OutputFile& file, const std::string& writingPath) {
    if (!file.Close()) throw FileException("cannot write archive", writingPath);
    if (!reservation_.Rename(finalPath_)) ThrowNamingFailure(writingPath);
    reservation_.Release();
}

void ArchiveCommit::CommitVolume(platform::OutputFile& file, const std::string& writingPath) {
    if (!file.Rename(finalPath_)) ThrowNamingFailure(writingPath);
    CloseNamed(file);
    reservation_.Remove();
}

void ArchiveCommit::ThrowNamingFailure(const std::string& from) const {
    // The archive's name taken meanwhile, or the file itself gone (another
    // process removed it): the one that failed is named.
    const std::string reason = platform::SystemErrorText();
    throw FileException("cannot name archive", platform::PathExists(finalPath_) ? finalPath_ : from, reason);
}

void ArchiveCommit::CloseNamed(platform::OutputFile& file) {
    // Flushed already when it was named; a failure now still leaves no
    // doubtful file under the archive's name.
    if (file.Close()) return;
    const std::string reason = platform::SystemErrorText();
    platform::RemoveFile(finalPath_);
    throw FileException("cannot write archive", finalPath_, reason);
}

}  // namespace archive
