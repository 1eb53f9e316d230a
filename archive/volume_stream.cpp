#include "archive/volume_stream.h"

#include <algorithm>

#include "archive/zip_errors.h"
#include "report/report_files.h"

namespace archive {

static_assert(VolumeStream::kMaxVolumes == report::kMaxVolumes);

bool VolumeStream::Start(bool spanned, std::uint64_t volumeSize, const std::string& base,
                         const std::string& writingPath, platform::HeldFile& reservation) {
    spanned_ = spanned;
    volumeSize_ = volumeSize;
    base_ = base;
    writingPath_ = writingPath;
    volume_ = 0;
    used_ = 0;
    inEntry_ = false;
    buffer_.clear();
    // The plain archive is written into the very file the reservation made,
    // never into what its name leads to by now: in a reports directory that
    // others may write, another process may have renamed it away and put a
    // file of its own (or a hard link to any file) under the name.
    return spanned_ ? file_.Create(WritingPath()) : file_.OpenHeld(reservation);
}

std::string VolumeStream::VolumePath(std::uint32_t volume) const { return report::VolumePath(base_, volume); }

std::string VolumeStream::WritingPath() const { return spanned_ ? VolumePath(volume_) : writingPath_; }

VolumePosition VolumeStream::Reserve(std::size_t size) {
    if (spanned_ && used_ + size > volumeSize_) {
        if (size > volumeSize_) throw ZipException("header larger than a volume");
        NextVolume();
    }
    return VolumePosition{volume_, used_};
}

void VolumeStream::WriteHeader(const std::vector<std::uint8_t>& bytes) {
    Reserve(bytes.size());
    RawWrite(bytes.data(), bytes.size());
}

void VolumeStream::WriteData(const void* data, std::size_t size) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        if (spanned_ && used_ >= volumeSize_) NextVolume();
        std::size_t chunk = size;
        if (spanned_) chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, volumeSize_ - used_));
        RawWrite(p, chunk);
        p += chunk;
        size -= chunk;
    }
}

void VolumeStream::RawWrite(const void* data, std::size_t size) {
    // Small entries go to the file in one write each; large ones in writes of about kFlushSize.
    constexpr std::size_t kFlushSize = 1u << 20;
    if (!file_.IsOpen()) throw FileException("cannot write archive", WritingPath());
    const auto* p = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
    used_ += size;
    if (buffer_.size() >= kFlushSize) Flush();
}

void VolumeStream::Flush() {
    if (buffer_.empty()) return;
    const bool ok = file_.IsOpen() && file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!ok) throw FileException("cannot write archive", WritingPath());
}

void VolumeStream::PatchAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes, const std::string& path) {
    Flush();
    if (!file_.Seek(offset) || !file_.Write(bytes.data(), bytes.size()) || !file_.Seek(used_))
        throw FileException("cannot write archive", path);
}

void VolumeStream::NextVolume() {
    if (volume_ + 1 >= kMaxVolumes) throw ZipException("archive needs more than 999 volumes");
    Flush();
    const bool keep = inEntry_ && volume_ == entryVolume_;
    if (keep) {
        // The entry may still be rolled back into this volume.
        file_.Swap(kept_);
        keptVolume_ = volume_;
    } else if (!file_.Close()) {
        throw FileException("cannot write archive", VolumePath(volume_));
    }
    // Counted only once created: a file already under the next volume's name
    // is not this archive's and is never removed with it.
    if (!file_.Create(VolumePath(volume_ + 1))) {
        const std::string reason = platform::SystemErrorText();
        if (keep) file_.Swap(kept_);
        throw FileException("cannot create volume", VolumePath(volume_ + 1), reason);
    }
    ++volume_;
    used_ = 0;
}

void VolumeStream::BeginEntry(const VolumePosition& start) {
    inEntry_ = true;
    entryVolume_ = start.Volume;
}

void VolumeStream::EndEntry(bool check) {
    inEntry_ = false;
    if (!kept_.IsOpen()) return;
    if (!kept_.Close() && check) throw FileException("cannot write archive", VolumePath(keptVolume_));
}

void VolumeStream::Rollback(const VolumePosition& to) {
    // Back to where the entry started, in the files this stream made: the
    // volumes after the entry's first go (the current one through its own
    // file), and the file the entry started in is cut back where it started.
    // Nothing is opened again by name.
    buffer_.clear();
    if (to.Volume != volume_) {
        if (file_.IsOpen())
            file_.Remove();
        else
            platform::RemoveFile(VolumePath(volume_));
        for (std::uint32_t v = volume_ - 1; v > to.Volume; --v) platform::RemoveFile(VolumePath(v));
        if (!kept_.IsOpen() || keptVolume_ != to.Volume)
            throw FileException("cannot reopen archive", VolumePath(to.Volume));
        file_.Swap(kept_);
        volume_ = to.Volume;
    }
    if (!file_.Rewind(to.Offset)) throw FileException("cannot truncate archive", WritingPath());
    used_ = to.Offset;
}

void VolumeStream::Discard() {
    buffer_.clear();
    inEntry_ = false;
    if (spanned_) {
        // The open volumes go through their own files, as long as their names
        // are still theirs; the closed ones by name.
        const bool current = file_.IsOpen();
        const bool kept = kept_.IsOpen();
        if (current) file_.Remove();
        if (kept) kept_.Remove();
        for (std::uint32_t v = 0; v <= volume_; ++v)
            if (!(current && v == volume_) && !(kept && v == keptVolume_)) platform::RemoveFile(VolumePath(v));
    } else if (file_.IsOpen()) {
        file_.Close();
    }
}

}  // namespace archive
