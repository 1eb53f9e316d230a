#include "archive/zip_writer.h"

#include "archive/parallel_deflate.h"
#include "archive/source_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace archive {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDescriptorSignature = 0x08074b50;  // also the spanning signature

constexpr std::uint16_t kMadeBy = 20;  // 2.0, host system 0 (MS-DOS / FAT)
constexpr std::uint16_t kNeeded = 20;
constexpr std::uint16_t kNeededZip64 = 45;
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kZip64ExtraId = 0x0001;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFFu;

class Bytes {
public:
    void U16(std::uint32_t v) {
        b_.push_back(static_cast<std::uint8_t>(v));
        b_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Raw(const std::string& s) { b_.insert(b_.end(), s.begin(), s.end()); }
    std::vector<std::uint8_t>& Get() { return b_; }

private:
    std::vector<std::uint8_t> b_;
};

// Bits 2-1 of the general-purpose flags for deflate: the compression option.
std::uint16_t LevelFlags(int level) {
    if (level >= 8) return 0x0002;  // maximum
    if (level == 2) return 0x0004;  // fast
    if (level == 1) return 0x0006;  // super fast
    return 0;
}

std::uint32_t Clamp32(std::uint64_t v, std::uint64_t limit) {
    return v >= limit ? kMax32 : static_cast<std::uint32_t>(v);
}

}  // namespace

std::uint32_t MakeDosDateTime(const std::tm& local) {
    // The earliest and the latest time the format holds.
    constexpr std::uint32_t kEarliest = (0u << 9 | 1u << 5 | 1u) << 16;
    constexpr std::uint32_t kLatest = ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    const int year = local.tm_year + 1900;
    if (year < 1980) return kEarliest;
    if (year > 2107) return kLatest;
    const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9) |
                               (static_cast<std::uint32_t>(local.tm_mon + 1) << 5) |
                               static_cast<std::uint32_t>(local.tm_mday);
    const std::uint32_t time = (static_cast<std::uint32_t>(local.tm_hour) << 11) |
                               (static_cast<std::uint32_t>(local.tm_min) << 5) |
                               static_cast<std::uint32_t>(local.tm_sec / 2);
    return (date << 16) | (time & 0xFFFF);
}

ZipWriter::ZipWriter() = default;

ZipWriter::~ZipWriter() {
    DropQueue();
    if (open_) Discard();
}

void ZipWriter::SetZip64LimitsForTesting(std::uint64_t plainLimit, std::uint64_t reserveFrom) {
    plainLimit_ = std::min<std::uint64_t>(plainLimit, kMax32);
    reserveFrom_ = reserveFrom;
}

std::string ZipWriter::BasePath(const std::string& path) {
    std::size_t nameStart = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (platform::IsPathSeparator(path[i])) nameStart = i + 1;
    const std::size_t dot = path.rfind('.');
    return (dot != std::string::npos && dot >= nameStart) ? path.substr(0, dot) : path;
}

std::string ZipWriter::VolumePathOf(const std::string& base, std::uint32_t volume) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%.3u", static_cast<unsigned>(volume));
    return base + ext;
}

std::string ZipWriter::VolumePath(std::uint32_t volume) const { return VolumePathOf(base_, volume); }

std::string ZipWriter::FinalPath() const { return spanned_ ? base_ + ".zip" : path_; }

std::string ZipWriter::WritingPath() const { return spanned_ ? VolumePath(volume_) : path_ + kPartSuffix; }

void ZipWriter::Open(const std::string& path, bool spanned, std::uint64_t volumeSize, platform::HeldFile* reservation) {
    if (open_) throw ZipException("archive already open");
    // A path without a file name names a directory (or nothing), never an archive.
    if (path.empty() || platform::IsPathSeparator(path.back())) throw FileException("cannot create archive", path);
    spanned_ = spanned && volumeSize > 0;
    if (spanned_ && volumeSize < 64) throw ZipException("volume size too small");
    volumeSize_ = volumeSize;
    path_ = path;
    // The extension is what follows the last dot of the file name.
    base_ = BasePath(path);
    volume_ = 0;
    used_ = 0;
    entries_.clear();
    notStored_ = 0;
    broken_ = false;
    buffer_.clear();

    // A plain archive is written under a name of its own and gets its name
    // only once it is complete, as a spanned one gets its ".zip" only with
    // its last volume: a report cut short (a full disk, a killed program, a
    // power cut) never leaves a broken file under a report's name. That name
    // is held while the archive is written, so that another instance's
    // clean-up of unfinished files leaves it alone.
    const std::string partPath = path + kPartSuffix;
    if (reservation != nullptr && reservation->IsHeld() && reservation->Path() == partPath)
        reservation_.Swap(*reservation);
    else if (!reservation_.Create(partPath))
        throw FileException("cannot create archive", partPath);
    // The plain archive is written into the very file the reservation made,
    // never into what its name leads to by now: in a reports directory that
    // others may write, another process may have renamed it away and put a
    // file of its own (or a hard link to any file) under the name.
    const std::string target = WritingPath();
    if (!(spanned_ ? file_.Create(target) : file_.OpenHeld(reservation_))) {
        const std::string reason = platform::SystemErrorText();
        reservation_.Remove();
        throw FileException("cannot create archive", target, reason);
    }
    open_ = true;
    if (spanned_) {
        try {
            Bytes b;
            b.U32(kDescriptorSignature);
            WriteHeader(b.Get());
            FlushPending();
        } catch (...) {
            Discard();
            throw;
        }
    }
}

ZipWriter::Position ZipWriter::Reserve(std::size_t size) {
    if (spanned_ && used_ + size > volumeSize_) {
        if (size > volumeSize_) throw ZipException("header larger than a volume");
        NextVolume();
    }
    return Position{volume_, used_};
}

void ZipWriter::WriteHeader(const std::vector<std::uint8_t>& bytes) {
    Reserve(bytes.size());
    RawWrite(bytes.data(), bytes.size());
}

void ZipWriter::WriteData(const void* data, std::size_t size) {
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

void ZipWriter::RawWrite(const void* data, std::size_t size) {
    // Small entries go to the file in one write each; large ones in writes of about kFlushSize.
    constexpr std::size_t kFlushSize = 1u << 20;
    if (!file_.IsOpen()) throw FileException("cannot write archive", WritingPath());
    const auto* p = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
    used_ += size;
    if (buffer_.size() >= kFlushSize) FlushPending();
}

void ZipWriter::FlushPending() {
    if (buffer_.empty()) return;
    const bool ok = file_.IsOpen() && file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
    if (!ok) throw FileException("cannot write archive", WritingPath());
}

void ZipWriter::NextVolume() {
    if (volume_ + 1 >= kMaxVolumes) throw ZipException("archive needs more than 999 volumes");
    FlushPending();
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

void ZipWriter::BeginEntry(const Position& start) {
    inEntry_ = true;
    entryVolume_ = start.Volume;
}

void ZipWriter::EndEntryVolumes(bool check) {
    inEntry_ = false;
    if (!kept_.IsOpen()) return;
    if (!kept_.Close() && check) {
        broken_ = true;
        throw FileException("cannot write archive", VolumePath(keptVolume_));
    }
}

void ZipWriter::Rollback(const Position& to) {
    // Back to where the entry started, in the files this writer made: the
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

void ZipWriter::SetCompressionThreads(std::int32_t threads) { threads_ = CompressionThreadsFor(threads); }

DeflatePool& ZipWriter::Pool() {
    if (threads_ == 0) threads_ = CompressionThreadsFor(0);
    if (!pool_ || (pool_->RequestedThreads() != threads_ && pool_->Idle())) {
        // A new count takes effect once no block of the old pool is out.
        pool_.reset();
        pool_ = std::make_unique<DeflatePool>(threads_);
    }
    return *pool_;
}

bool ZipWriter::AddFile(const std::string& sourcePath, int level, std::int32_t startOffset) {
    if (!queue_.empty()) WriteQueued();
    QueueFile(sourcePath, level, startOffset);
    return WriteQueued() == 1;
}

void ZipWriter::QueueFile(const std::string& sourcePath, int level, std::int32_t startOffset,
                          std::function<void()> onTurn, const std::string& realPath) {
    Pending p;
    p.SourcePath = sourcePath;
    p.RealPath = realPath;
    p.Level = level;
    p.StartOffset = startOffset;
    p.OnTurn = std::move(onTurn);
    queue_.push_back(std::move(p));
    KeepQueueShort();
}

void ZipWriter::QueueCall(std::function<void()> call) {
    Pending p;
    p.IsCall = true;
    p.OnTurn = std::move(call);
    queue_.push_back(std::move(p));
    KeepQueueShort();
}

void ZipWriter::KeepQueueShort() {
    if (queue_.size() > kMaxQueued) WriteQueued(kMaxQueued / 2);
}

std::size_t ZipWriter::WriteQueued() { return WriteQueued(0); }

std::size_t ZipWriter::WriteQueued(std::size_t leave) {
    std::size_t added = 0;
    try {
        while (queue_.size() > leave) {
            Pending& p = queue_.front();
            while (p.State == Pending::Kind::Queued && p.Error == nullptr) Fill();
            if (WritePending(p)) ++added;
            DropBlocks(p);
            queue_.pop_front();
            if (readNext_ > 0) --readNext_;
        }
    } catch (...) {
        DropQueue();
        throw;
    }
    return added;
}

void ZipWriter::DropBlocks(Pending& p) {
    for (DeflateBlock* b : p.Blocks) pool_->GiveBack(b);  // blocks come from the pool only
    p.Blocks.clear();
    if (p.In) p.In->Close();
    p.AllRead = true;
}

void ZipWriter::DropQueue() {
    for (Pending& p : queue_) DropBlocks(p);
    queue_.clear();
    readNext_ = 0;
}

void ZipWriter::Fill() {
    // How far the reading may run ahead in entries; the blocks in flight are
    // bounded by the pool.
    constexpr std::size_t kMaxAhead = 1024;
    while (readNext_ < queue_.size() && readNext_ < kMaxAhead) {
        Pending& p = queue_[readNext_];
        if (p.State == Pending::Kind::Queued && p.Error == nullptr) OpenPending(p);
        // Nothing is read past an entry that fails, since the writing stops
        // there, unless its source failed: that entry is left out.
        if (p.Error != nullptr && !p.SourceFailed) return;
        if (p.AllRead) {
            ++readNext_;
            continue;
        }
        DeflateBlock* block = Pool().TryTake();
        if (block == nullptr) return;
        std::string reason;
        if (!ReadBlock(*p.In, p.ContentSize, p.ReadSoFar, tail_, *block, reason)) {
            pool_->GiveBack(block);
            p.Error = std::make_exception_ptr(SourceException("cannot read", p.SourcePath, reason));
            p.SourceFailed = true;
            p.AllRead = true;
            p.In->Close();
            ++readNext_;
            continue;
        }
        pool_->Submit(block);
        p.Blocks.push_back(block);
        if (block->Last) p.AllRead = true;
    }
}

void ZipWriter::OpenPending(Pending& p) {
    p.AllRead = true;
    try {
        if (p.OnTurn) p.OnTurn();
    } catch (...) {
        p.Error = std::current_exception();
        return;
    }
    if (p.IsCall) {
        p.State = Pending::Kind::Call;
        return;
    }
    p.State = Pending::Kind::Skipped;
    try {
        if (!open_ || broken_) return;
        SourceFile source;
        const SourceOpen opened = OpenSource(p.SourcePath, p.RealPath, p.StartOffset, source);
        if (opened == SourceOpen::NotStorable) p.NotStored = true;
        if (opened != SourceOpen::Opened) return;
        if (p.Level < 0 || p.Level > 9) p.Level = Z_DEFAULT_COMPRESSION;

        Entry& e = p.E;
        e.Name = source.EncodedName;
        e.Flags = static_cast<std::uint16_t>(LevelFlags(p.Level) | (spanned_ ? kFlagDescriptor : 0) |
                                             (source.Utf8 ? kFlagUtf8 : 0));
        e.Method = source.IsDirectory ? kMethodStored : kMethodDeflate;
        e.DosDateTime = MakeDosDateTime(source.LocalWriteTime);
        e.ExternalAttributes = source.Status.Attributes;
        if (source.IsDirectory) {
            p.State = Pending::Kind::Directory;
            return;
        }
        p.In = std::move(source.In);
        p.Offset = source.ContentStart;
        p.ContentSize = source.ContentSize();
        p.State = Pending::Kind::File;
        p.AllRead = false;
        tail_.clear();
    } catch (const SourceException&) {
        p.Error = std::current_exception();
        p.SourceFailed = true;
        p.AllRead = true;
    } catch (...) {
        p.Error = std::current_exception();
        p.AllRead = true;
    }
}

bool ZipWriter::ReadBlock(platform::InputFile& in, std::uint64_t contentSize, std::uint64_t& readSoFar,
                          std::vector<std::uint8_t>& tail, DeflateBlock& block, std::string& reason) {
    // The entry takes the bytes the file had when it was opened: a file
    // written faster than it is packed (or the archive itself, when a
    // pattern matches it) cannot make it endless. That holds for a size of 0
    // as well: a pseudo-file that reports no size (/proc/kmsg would never
    // end) gives an empty entry. A block is filled in full unless the
    // content ends in it, so the cuts depend on the content alone.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kDeflateBlockSize, contentSize - readSoFar));
    block.DictionarySize = tail.size();
    block.Input.resize(tail.size() + want);
    std::copy(tail.begin(), tail.end(), block.Input.begin());
    std::size_t got = 0;
    while (got < want) {
        const long long n = in.Read(block.Input.data() + tail.size() + got, want - got);
        if (n < 0) {
            reason = platform::SystemErrorText();
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    block.Input.resize(tail.size() + got);
    readSoFar += got;
    block.Last = got < kDeflateBlockSize || readSoFar >= contentSize;
    const std::size_t keep = std::min(block.Input.size(), kDeflateDictionarySize);
    tail.assign(block.Input.end() - static_cast<std::ptrdiff_t>(keep), block.Input.end());
    return true;
}

bool ZipWriter::WritePending(Pending& p) {
    if (p.Error != nullptr) {
        if (!p.SourceFailed) std::rethrow_exception(p.Error);
        // Failed before anything of it was written.
        std::string reason;
        try {
            std::rethrow_exception(p.Error);
        } catch (const FileException& e) {
            reason = e.Reason;
        } catch (...) {}
        NoteSourceFailure(p, reason);
        return false;
    }
    switch (p.State) {
    case Pending::Kind::Directory:
    case Pending::Kind::File:
        break;
    default:
        if (p.NotStored) ++notStored_;  // counted in its turn, as if it had been written
        return false;
    }
    Entry& e = p.E;
    const Position start{volume_, used_};
    BeginEntry(start);
    try {
        if (p.State == Pending::Kind::Directory) {
            StartEntry(e);
            EndEntry(e, true);
        } else {
            try {
                WriteFileEntry(p);
            } catch (const NeedZip64&) {
                // The content outgrew what a plain local header can describe.
                Rollback(start);
                RewriteWithZip64(p, e);
            }
        }
        FlushPending();
    } catch (const SourceException& failure) {
        // The source failed, not the archive: the entry goes, the next follows.
        try {
            Rollback(start);
        } catch (...) {
            broken_ = true;
            EndEntryVolumes(false);
            throw;
        }
        EndEntryVolumes(true);
        NoteSourceFailure(p, failure.Reason);
        return false;
    } catch (...) {
        try {
            Rollback(start);
        } catch (...) {
            broken_ = true;
        }
        EndEntryVolumes(false);
        throw;
    }
    EndEntryVolumes(true);
    entries_.push_back(e);
    return true;
}

void ZipWriter::NoteSourceFailure(const Pending& p, const std::string& reason) {
    ++notStored_;
    failed_.push_back(FailedSource{p.SourcePath, reason});
}

void ZipWriter::WriteFileEntry(Pending& p) {
    Entry& e = p.E;
    auto next = [&]() -> DeflateBlock* {
        while (p.Blocks.empty()) {
            if (p.Error != nullptr) std::rethrow_exception(p.Error);
            if (p.AllRead) throw ZipException("entry ended without its last block");
            Fill();
        }
        DeflateBlock* b = p.Blocks.front();
        Fill();  // keeps the threads busy while this block is waited for and written
        pool_->Wait(b);
        if (b->Error != nullptr) std::rethrow_exception(b->Error);
        return b;
    };
    auto release = [&](DeflateBlock* b) {
        p.Blocks.pop_front();
        pool_->GiveBack(b);
    };

    DeflateBlock* b = next();
    e.Crc = 0;
    e.CompressedSize = 0;
    e.UncompressedSize = 0;
    e.DescriptorSize = 0;
    e.Zip64Local = p.ContentSize >= reserveFrom_;
    const bool whole = b->Last;
    if (whole) {
        // The whole entry is at hand: the header gets its final values now.
        e.Crc = b->Crc;
        e.UncompressedSize = b->DataSize();
        e.CompressedSize = b->Output.size();
        e.Zip64Local = e.Zip64Local || e.UncompressedSize >= plainLimit_ || e.CompressedSize >= plainLimit_;
    }
    StartEntry(e);
    if (whole) {
        WriteData(b->Output.data(), b->Output.size());
        release(b);
    } else {
        uLong crc = crc32(0L, Z_NULL, 0);
        for (;;) {
            const bool last = b->Last;
            e.UncompressedSize += b->DataSize();
            if (!e.Zip64Local && e.UncompressedSize >= plainLimit_) throw NeedZip64();
            e.CompressedSize += b->Output.size();
            if (!e.Zip64Local && e.CompressedSize >= plainLimit_) throw NeedZip64();
            WriteData(b->Output.data(), b->Output.size());
            crc = crc32_combine(crc, b->Crc, static_cast<z_off_t>(b->DataSize()));
            release(b);
            if (last) break;
            b = next();
        }
        e.Crc = static_cast<std::uint32_t>(crc);
    }
    EndEntry(e, whole);
}

void ZipWriter::RewriteWithZip64(Pending& p, Entry& e) {
    // Rare (a source without a size that grows past 4 GiB): the blocks still
    // in flight are dropped and the content is read again and compressed
    // here, block by block as the threads do it, so the bytes are the same.
    for (DeflateBlock* b : p.Blocks) pool_->GiveBack(b);
    p.Blocks.clear();
    p.AllRead = true;
    if (!p.In || !p.In->Seek(p.Offset))
        throw SourceException("cannot position", p.SourcePath, platform::SystemErrorText());
    e.Crc = 0;
    e.CompressedSize = 0;
    e.UncompressedSize = 0;
    e.DescriptorSize = 0;
    e.Zip64Local = true;
    StartEntry(e);
    BlockDeflater deflater;
    DeflateBlock block;
    block.Level = p.Level;
    std::vector<std::uint8_t> tail;
    std::uint64_t readSoFar = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::string reason;
    do {
        if (!ReadBlock(*p.In, p.ContentSize, readSoFar, tail, block, reason))
            throw SourceException("cannot read", p.SourcePath, reason);
        deflater.Compress(block);
        e.UncompressedSize += block.DataSize();
        e.CompressedSize += block.Output.size();
        WriteData(block.Output.data(), block.Output.size());
        crc = crc32_combine(crc, block.Crc, static_cast<z_off_t>(block.DataSize()));
    } while (!block.Last);
    e.Crc = static_cast<std::uint32_t>(crc);
    EndEntry(e, false);
}

void ZipWriter::StartEntry(Entry& e) {
    e.LocalHeaderSize = static_cast<std::uint32_t>(kLocalHeaderSize + e.Name.size() + (e.Zip64Local ? 20 : 0));
    const Position at = Reserve(e.LocalHeaderSize);
    e.Volume = at.Volume;
    e.LocalOffset = at.Offset;
    WriteHeader(LocalHeader(e));
}

void ZipWriter::EndEntry(Entry& e, bool headerFinal) {
    if (spanned_) {
        const auto descriptor = Descriptor(e);
        e.DescriptorSize = static_cast<std::uint32_t>(descriptor.size());
        WriteHeader(descriptor);
    } else if (!headerFinal) {
        // CRC and sizes go into the local header once the data is written.
        FlushPending();
        const auto header = LocalHeader(e);
        if (!file_.Seek(e.LocalOffset) || !file_.Write(header.data(), header.size()) || !file_.Seek(used_))
            throw FileException("cannot write archive", path_);
    }
}

std::vector<std::uint8_t> ZipWriter::LocalHeader(const Entry& e) const {
    // With a data descriptor the header carries no CRC and no sizes.
    const bool deferred = (e.Flags & kFlagDescriptor) != 0;
    const std::uint64_t c = deferred ? 0 : e.CompressedSize;
    const std::uint64_t u = deferred ? 0 : e.UncompressedSize;
    Bytes b;
    b.U32(kLocalSignature);
    b.U16((e.Zip64Local || e.LocalOffset >= plainLimit_) ? kNeededZip64 : kNeeded);
    b.U16(e.Flags);
    b.U16(e.Method);
    b.U16(e.DosDateTime & 0xFFFF);
    b.U16(e.DosDateTime >> 16);
    b.U32(deferred ? 0 : e.Crc);
    b.U32(e.Zip64Local ? kMax32 : static_cast<std::uint32_t>(c));
    b.U32(e.Zip64Local ? kMax32 : static_cast<std::uint32_t>(u));
    b.U16(static_cast<std::uint32_t>(e.Name.size()));
    b.U16(e.Zip64Local ? 20 : 0);
    b.Raw(e.Name);
    if (e.Zip64Local) {
        b.U16(kZip64ExtraId);
        b.U16(16);
        b.U64(u);
        b.U64(c);
    }
    return b.Get();
}

std::vector<std::uint8_t> ZipWriter::Descriptor(const Entry& e) const {
    Bytes b;
    b.U32(kDescriptorSignature);
    b.U32(e.Crc);
    if (e.Zip64Local) {
        b.U64(e.CompressedSize);
        b.U64(e.UncompressedSize);
    } else {
        b.U32(static_cast<std::uint32_t>(e.CompressedSize));
        b.U32(static_cast<std::uint32_t>(e.UncompressedSize));
    }
    return b.Get();
}

std::vector<std::uint8_t> ZipWriter::CentralRecord(const Entry& e) const {
    const bool u64 = e.Zip64Local || e.UncompressedSize >= plainLimit_;
    const bool c64 = e.Zip64Local || e.CompressedSize >= plainLimit_;
    const bool o64 = e.LocalOffset >= plainLimit_;
    const std::uint16_t extraSize = static_cast<std::uint16_t>((u64 || c64 || o64) ? 4 + 8 * (u64 + c64 + o64) : 0);
    Bytes b;
    b.U32(kCentralSignature);
    b.U16(kMadeBy);
    b.U16(extraSize > 0 ? kNeededZip64 : kNeeded);
    b.U16(e.Flags);
    b.U16(e.Method);
    b.U16(e.DosDateTime & 0xFFFF);
    b.U16(e.DosDateTime >> 16);
    b.U32(e.Crc);
    b.U32(c64 ? kMax32 : static_cast<std::uint32_t>(e.CompressedSize));
    b.U32(u64 ? kMax32 : static_cast<std::uint32_t>(e.UncompressedSize));
    b.U16(static_cast<std::uint32_t>(e.Name.size()));
    b.U16(extraSize);
    b.U16(0);         // comment length
    b.U16(e.Volume);  // disk number start
    b.U16(0);         // internal attributes
    b.U32(e.ExternalAttributes);
    b.U32(o64 ? kMax32 : static_cast<std::uint32_t>(e.LocalOffset));
    b.Raw(e.Name);
    if (extraSize > 0) {
        b.U16(kZip64ExtraId);
        b.U16(extraSize - 4);
        if (u64) b.U64(e.UncompressedSize);
        if (c64) b.U64(e.CompressedSize);
        if (o64) b.U64(e.LocalOffset);
    }
    return b.Get();
}

bool ZipWriter::EndNeedsZip64(std::uint64_t count, std::uint64_t cdSize, std::uint64_t cdOffset) const {
    return count >= kMax16 || cdSize >= plainLimit_ || cdOffset >= plainLimit_;
}

std::vector<std::uint8_t> ZipWriter::EndRecords(std::uint64_t count, std::uint64_t countHere, std::uint64_t cdSize,
                                                const Position& cdStart, const Position& end) const {
    Bytes b;
    const bool zip64 = EndNeedsZip64(count, cdSize, cdStart.Offset);
    if (zip64) {
        b.U32(kZip64EndSignature);
        b.U64(kZip64EndSize - 12);
        b.U16(kNeededZip64);  // version made by
        b.U16(kNeededZip64);
        b.U32(end.Volume);
        b.U32(cdStart.Volume);
        b.U64(countHere);
        b.U64(count);
        b.U64(cdSize);
        b.U64(cdStart.Offset);
        b.U32(kZip64LocatorSignature);
        b.U32(end.Volume);
        b.U64(end.Offset);
        b.U32(end.Volume + 1);
    }
    b.U32(kEndSignature);
    b.U16(end.Volume);
    b.U16(cdStart.Volume);
    b.U16(countHere >= kMax16 ? kMax16 : static_cast<std::uint32_t>(countHere));
    b.U16(count >= kMax16 ? kMax16 : static_cast<std::uint32_t>(count));
    b.U32(Clamp32(cdSize, plainLimit_));
    b.U32(Clamp32(cdStart.Offset, plainLimit_));
    b.U16(0);  // comment length
    return b.Get();
}

void ZipWriter::Finish() {
    std::uint64_t cdSize = 0;
    for (const Entry& e : entries_) cdSize += CentralRecord(e).size();
    const std::size_t endSize =
        EndNeedsZip64(entries_.size(), cdSize, used_) ? kZip64EndSize + kZip64LocatorSize + kEndSize : kEndSize;

    // Everything fits into the first volume: make it an ordinary archive.
    if (spanned_ && volume_ == 0 && used_ + cdSize + endSize <= volumeSize_) {
        RewriteAsPlain(FinalPath());
        return;
    }

    Position cdStart{volume_, used_};
    std::uint32_t lastRecordVolume = volume_;
    std::uint64_t recordsOnLastVolume = 0;
    bool first = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto record = CentralRecord(entries_[i]);
        // The end record goes into the volume of the last central record:
        // Info-ZIP refuses a set whose last volume holds the end record
        // alone. So the last record moves on to a new volume with it when
        // the two do not both fit.
        std::size_t need = record.size();
        if (i + 1 == entries_.size()) {
            const std::uint64_t offset = first ? used_ : cdStart.Offset;
            const std::size_t end = EndNeedsZip64(entries_.size(), cdSize, offset)
                                        ? kZip64EndSize + kZip64LocatorSize + kEndSize
                                        : kEndSize;
            if (!spanned_ || need + end <= volumeSize_) need += end;
        }
        const Position at = Reserve(need);
        if (first) cdStart = at;
        first = false;
        if (at.Volume != lastRecordVolume) recordsOnLastVolume = 0;
        lastRecordVolume = at.Volume;
        ++recordsOnLastVolume;
        RawWrite(record.data(), record.size());
    }
    const std::size_t finalEndSize = EndNeedsZip64(entries_.size(), cdSize, cdStart.Offset)
                                         ? kZip64EndSize + kZip64LocatorSize + kEndSize
                                         : kEndSize;
    const Position end = Reserve(finalEndSize);
    const std::uint64_t countHere = end.Volume == lastRecordVolume ? recordsOnLastVolume : 0;
    const auto records = EndRecords(entries_.size(), countHere, cdSize, cdStart, end);
    RawWrite(records.data(), records.size());
    FlushPending();
    if (spanned_) {
        // The last volume is named from its own open file: a file planted
        // under the volume's name never becomes the archive.
        if (!file_.Rename(FinalPath())) ThrowNamingFailure(WritingPath());
        CloseNamed();
        reservation_.Remove();
    } else {
        if (!file_.Close()) throw FileException("cannot write archive", WritingPath());
        // Renamed while held: no clean-up can take the finished archive.
        if (!reservation_.Rename(FinalPath())) ThrowNamingFailure(WritingPath());
        reservation_.Release();
    }
}

void ZipWriter::RewriteAsPlain(const std::string& finalPath) {
    // In place: without the spanning signature and the data descriptors every
    // entry moves towards the start of the volume, so the rewrite needs no
    // room beyond what the volume takes already, also on a disk that ran full.
    // The volume is rewritten through the file this writer made for it, never
    // opened again by name.
    const std::string volumePath = VolumePath(0);
    FlushPending();
    platform::OutputFile& file = file_;
    auto putAt = [&](std::uint64_t at, const void* data, std::size_t size) {
        if (!file.Seek(at) || !file.Write(data, size)) throw FileException("cannot write archive", volumePath);
    };
    std::vector<std::uint8_t> buffer(kBlockSize + 1);
    std::vector<Entry> plain;
    plain.reserve(entries_.size());
    std::uint64_t offset = 0;
    for (const Entry& e : entries_) {
        Entry p = e;
        p.Flags = static_cast<std::uint16_t>(p.Flags & ~kFlagDescriptor);
        p.LocalOffset = offset;
        p.DescriptorSize = 0;
        const auto header = LocalHeader(p);
        if (header.size() != e.LocalHeaderSize) throw ZipException("local header changed its size");
        // The header ends where the entry's data will start, at or before
        // where its data stands now; data moves down block by block, each
        // block read before anything is written over it.
        putAt(offset, header.data(), header.size());
        std::uint64_t from = e.LocalOffset + e.LocalHeaderSize;
        std::uint64_t to = offset + header.size();
        for (std::uint64_t left = e.CompressedSize; left > 0;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
            const long long n = file.Seek(from) ? file.Read(buffer.data(), want) : -1;
            if (n <= 0) throw FileException("cannot read", volumePath);
            putAt(to, buffer.data(), static_cast<std::size_t>(n));
            from += static_cast<std::uint64_t>(n);
            to += static_cast<std::uint64_t>(n);
            left -= static_cast<std::uint64_t>(n);
        }
        offset = to;
        plain.push_back(p);
    }
    std::vector<std::uint8_t> tail;
    for (const Entry& p : plain) {
        const auto record = CentralRecord(p);
        tail.insert(tail.end(), record.begin(), record.end());
    }
    const std::uint64_t cdSize = tail.size();
    const auto records =
        EndRecords(plain.size(), plain.size(), cdSize, Position{0, offset}, Position{0, offset + cdSize});
    tail.insert(tail.end(), records.begin(), records.end());
    putAt(offset, tail.data(), tail.size());
    if (!file.Truncate(offset + tail.size())) throw FileException("cannot write archive", volumePath);
    if (!file.Rename(finalPath)) ThrowNamingFailure(volumePath);
    CloseNamed();
    reservation_.Remove();
}

void ZipWriter::ThrowNamingFailure(const std::string& from) const {
    // The archive's name taken meanwhile, or the file itself gone (another
    // process removed it): the one that failed is named.
    const std::string reason = platform::SystemErrorText();
    throw FileException("cannot name archive", platform::PathExists(FinalPath()) ? FinalPath() : from, reason);
}

void ZipWriter::CloseNamed() {
    // Flushed already when it was named; a failure now still leaves no
    // doubtful file under the archive's name.
    if (file_.Close()) return;
    const std::string reason = platform::SystemErrorText();
    platform::RemoveFile(FinalPath());
    throw FileException("cannot write archive", FinalPath(), reason);
}

void ZipWriter::Discard() {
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
    reservation_.Remove();  // a plain archive's own file, as long as the name is still its
    open_ = false;
}

void ZipWriter::Close() {
    DropQueue();
    pool_.reset();
    if (!open_) return;
    try {
        if (broken_) throw ZipException("archive cannot be finished after a failed entry");
        Finish();
    } catch (...) {
        // What could not be finished is no archive: nothing of it is left.
        Discard();
        throw;
    }
    open_ = false;
}

}  // namespace archive
