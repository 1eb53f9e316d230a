// The byte stream of an archive being written: one file, or volumes of at
// most a given size, with the entry being written rolled back to where it
// started when it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/zip_records.h"
#include "platform/files.h"
#include "platform/lock.h"

namespace archive {

class VolumeStream {
public:
    static constexpr std::uint32_t kMaxVolumes = 999;

    // Starts the stream: a spanned one creates base's first volume, a plain
    // one writes into the file reservation made (writingPath: its name, for
    // the errors). False, with the system's error left, when that fails.
    bool Start(bool spanned, std::uint64_t volumeSize, const std::string& base, const std::string& writingPath,
               platform::HeldFile& reservation);

    bool Spanned() const { return spanned_; }
    std::uint64_t VolumeSize() const { return volumeSize_; }
    std::uint32_t Volume() const { return volume_; }
    // Bytes in the current volume (or file).
    std::uint64_t Used() const { return used_; }
    VolumePosition Here() const { return VolumePosition{volume_, used_}; }
    std::string VolumePath(std::uint32_t volume) const;
    // The file being written: the current volume, or the plain archive under
    // its working name until it is complete.
    std::string WritingPath() const;
    // The file being written, for what is done to it as a whole (renaming, rewriting).
    platform::OutputFile& File() { return file_; }

    // Where a header of size bytes will start: in spanned archives the volume
    // is changed first when the header does not fit into the current one.
    VolumePosition Reserve(std::size_t size);
    void WriteHeader(const std::vector<std::uint8_t>& bytes);
    // File data, split across volumes where needed.
    void WriteData(const void* data, std::size_t size);
    // Buffers; Flush writes the buffer, which every entry does before it
    // counts as added.
    void RawWrite(const void* data, std::size_t size);
    void Flush();
    // Writes bytes over the plain archive at offset and comes back to its
    // end; throws naming path.
    void PatchAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes, const std::string& path);

    // An entry is written from start on: until EndEntry the volume it starts
    // in stays open when the entry moves on to the next, so that a rollback
    // goes back into it without opening it again by name.
    void BeginEntry(const VolumePosition& start);
    // Closes what BeginEntry kept open; with check, a failure to do so throws.
    void EndEntry(bool check);
    // Back to start: the volumes after it are removed, its own is cut back.
    void Rollback(const VolumePosition& to);
    // Closes the files written and removes the volumes.
    void Discard();

private:
    void NextVolume();

    bool spanned_ = false;
    std::uint64_t volumeSize_ = 0;
    std::string base_;         // the archive path without its extension
    std::string writingPath_;  // the plain archive's working name
    platform::OutputFile file_;
    platform::OutputFile kept_;  // the volume the entry being written starts in, while it is not file_
    std::uint32_t keptVolume_ = 0;
    bool inEntry_ = false;
    std::uint32_t entryVolume_ = 0;  // the volume the entry being written starts in
    std::uint32_t volume_ = 0;
    std::uint64_t used_ = 0;
    std::vector<std::uint8_t> buffer_;  // written bytes not yet handed to the file
};

}  // namespace archive
