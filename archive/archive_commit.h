// The archive's reservation and its commit: the working file that holds the
// archive's name while it is written, and the step that gives the finished
// file that name. No file is ever replaced, so a file of the archive's name
// is always a complete archive.
#pragma once

#include <string>

#include "platform/files.h"
#include "platform/lock.h"

namespace archive {

class ArchiveCommit {
public:
    // Holds the reservation partPath for the archive finalPath: given, when
    // it holds that file, is taken over, else the file is created here.
    // Throws FileException.
    void Reserve(const std::string& partPath, const std::string& finalPath, platform::HeldFile* given);
    platform::HeldFile& Reservation() { return reservation_; }
    const std::string& FinalPath() const { return finalPath_; }

    // A plain archive, written into the reservation's file and closed
    // through file: the reservation is renamed to the final name while it
    // is held, so that no clean-up can take the finished archive.
    void CommitPlain(platform::OutputFile& file, const std::string& writingPath);
    // The last volume (or a volume rewritten as a plain archive), named from
    // its own open file: a file planted under its name never becomes the
    // archive. Then the reservation is removed.
    void CommitVolume(platform::OutputFile& file, const std::string& writingPath);
    // Removes the reservation (a plain archive's own file), as long as the
    // name is still its.
    void Remove() { reservation_.Remove(); }

private:
    // Closes the file that has just been given the archive's name; throws,
    // with the name removed again, when that fails.
    void CloseNamed(platform::OutputFile& file);
    // Throws the failure to give the finished file the archive's name.
    [[noreturn]] void ThrowNamingFailure(const std::string& from) const;

    platform::HeldFile reservation_;
    std::string finalPath_;
};

}  // namespace archive
