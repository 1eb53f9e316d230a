#include "archive/zip_writer.h"

#include <zlib.h>

#include <algorithm>

namespace archive {

ZipWriter::ZipWriter() = default;

ZipWriter::~ZipWriter() {
    readAhead_.Drop();
    if (open_) Discard();
}

void ZipWriter::Open(const std::string& path, bool spanned, std::uint64_t volumeSize, platform::HeldFile* reservation) {
    if (open_) throw ZipException("archive already open");
    // A path without a file name names a directory (or nothing), never an archive.
    if (path.empty() || platform::IsPathSeparator(path.back())) throw FileException("cannot create archive", path);
    spanned_ = spanned && volumeSize > 0;
    if (spanned_ && volumeSize < 64) throw ZipException("volume size too small");
    records_ = RecordEncoder(Zip64LimitsFor(zip64Policy_));
    path_ = path;
    // The extension is what follows the last dot of the file name.
    const std::string base = report::BasePath(path);
    entries_.clear();
    notStored_ = 0;
    broken_ = false;

    // A plain archive is written under a name of its own and gets its name
    // only once it is complete, as a spanned one gets its ".zip" only with
    // its last volume: a report cut short (a full disk, a killed program, a
    // power cut) never leaves a broken file under a report's name. That name
    // is held while the archive is written, so that another instance's
    // clean-up of unfinished files leaves it alone.
    const std::string partPath = report::PartPath(path);
    commit_.Reserve(partPath, spanned_ ? report::FinishedSplitPath(base) : path, reservation);
    if (!stream_.Start(spanned_, volumeSize, base, partPath, commit_.Reservation())) {
        const std::string reason = platform::SystemErrorText();
        commit_.Remove();
        throw FileException("cannot create archive", stream_.WritingPath(), reason);
    }
    readAhead_.SetDataDescriptors(spanned_);
    open_ = true;
    if (spanned_) {
        try {
            stream_.WriteHeader(RecordEncoder::SpanningSignature());
            stream_.Flush();
        } catch (...) {
            Discard();
            throw;
        }
    }
}

bool ZipWriter::AddFile(const std::string& sourcePath, int level, std::int32_t startOffset) {
    if (!readAhead_.Empty()) WriteQueued();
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
    readAhead_.Push(std::move(p));
    KeepQueueShort();
}

void ZipWriter::QueueCall(std::function<void()> call) {
    Pending p;
    p.IsCall = true;
    p.OnTurn = std::move(call);
    readAhead_.Push(std::move(p));
    KeepQueueShort();
}

void ZipWriter::KeepQueueShort() {
    if (readAhead_.Size() > kMaxQueued) WriteQueued(kMaxQueued / 2);
}

std::size_t ZipWriter::WriteQueued() { return WriteQueued(0); }

std::size_t ZipWriter::WriteQueued(std::size_t leave) {
    std::size_t added = 0;
    try {
        while (readAhead_.Size() > leave) {
            if (WritePending(readAhead_.Front())) ++added;
            readAhead_.PopFront();
        }
    } catch (...) {
        readAhead_.Drop();
        throw;
    }
    return added;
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
    const Position start = stream_.Here();
    stream_.BeginEntry(start);
    try {
        if (p.State == Pending::Kind::Directory) {
            e.Zip64Local = records_.Limits().Always;
            StartEntry(e);
            EndEntry(e, true);
        } else {
            try {
                WriteFileEntry(p);
            } catch (const NeedZip64&) {
                // The content outgrew what a plain local header can describe.
                stream_.Rollback(start);
                RewriteWithZip64(p, e);
            }
        }
        stream_.Flush();
    } catch (const SourceException& failure) {
        // The source failed, not the archive: the entry goes, the next follows.
        try {
            stream_.Rollback(start);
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
            stream_.Rollback(start);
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

void ZipWriter::EndEntryVolumes(bool check) {
    try {
        stream_.EndEntry(check);
    } catch (...) {
        broken_ = true;
        throw;
    }
}

void ZipWriter::NoteSourceFailure(const Pending& p, const std::string& reason) {
    ++notStored_;
    failed_.push_back(FailedSource{p.SourcePath, reason});
}

void ZipWriter::WriteFileEntry(Pending& p) {
    Entry& e = p.E;
    DeflateBlock* b = readAhead_.NextBlock(p);
    e.Crc = 0;
    e.CompressedSize = 0;
    e.UncompressedSize = 0;
    e.DescriptorSize = 0;
    e.Zip64Local = records_.ReservesZip64(p.ContentSize);
    const bool whole = b->Last;
    if (whole) {
        // The whole entry is at hand: the header gets its final values now.
        e.Crc = b->Crc;
        e.UncompressedSize = b->DataSize();
        e.CompressedSize = b->Output.size();
        e.Zip64Local = e.Zip64Local || records_.TooLargeForPlain(e.UncompressedSize) ||
                       records_.TooLargeForPlain(e.CompressedSize);
    }
    StartEntry(e);
    if (whole) {
        stream_.WriteData(b->Output.data(), b->Output.size());
        readAhead_.Release(p, b);
    } else {
        uLong crc = crc32(0L, Z_NULL, 0);
        for (;;) {
            const bool last = b->Last;
            e.UncompressedSize += b->DataSize();
            if (!e.Zip64Local && records_.TooLargeForPlain(e.UncompressedSize)) throw NeedZip64();
            e.CompressedSize += b->Output.size();
            if (!e.Zip64Local && records_.TooLargeForPlain(e.CompressedSize)) throw NeedZip64();
            stream_.WriteData(b->Output.data(), b->Output.size());
            crc = crc32_combine(crc, b->Crc, static_cast<z_off_t>(b->DataSize()));
            readAhead_.Release(p, b);
            if (last) break;
            b = readAhead_.NextBlock(p);
        }
        e.Crc = static_cast<std::uint32_t>(crc);
    }
    EndEntry(e, whole);
}

void ZipWriter::RewriteWithZip64(Pending& p, Entry& e) {
    // Rare (a source without a size that grows past 4 GiB): the blocks still
    // in flight are dropped and the content is read again and compressed
    // here, block by block as the threads do it, so the bytes are the same.
    readAhead_.DropBlocksInFlight(p);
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
    std::uint64_t readSoFar = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::string reason;
    do {
        if (!ReadContentBlock(*p.In, p.ContentSize, readSoFar, block, reason))
            throw SourceException("cannot read", p.SourcePath, reason);
        deflater.Compress(block);
        e.UncompressedSize += block.DataSize();
        e.CompressedSize += block.Output.size();
        stream_.WriteData(block.Output.data(), block.Output.size());
        crc = crc32_combine(crc, block.Crc, static_cast<z_off_t>(block.DataSize()));
    } while (!block.Last);
    e.Crc = static_cast<std::uint32_t>(crc);
    EndEntry(e, false);
}

void ZipWriter::StartEntry(Entry& e) {
    e.LocalHeaderSize = RecordEncoder::LocalHeaderSize(e);
    const Position at = stream_.Reserve(e.LocalHeaderSize);
    e.Volume = at.Volume;
    e.LocalOffset = at.Offset;
    stream_.WriteHeader(records_.LocalHeader(e));
}

void ZipWriter::EndEntry(Entry& e, bool headerFinal) {
    if (spanned_) {
        const auto descriptor = records_.Descriptor(e);
        e.DescriptorSize = static_cast<std::uint32_t>(descriptor.size());
        stream_.WriteHeader(descriptor);
    } else if (!headerFinal) {
        // CRC and sizes go into the local header once the data is written.
        stream_.PatchAt(e.LocalOffset, records_.LocalHeader(e), path_);
    }
}

void ZipWriter::Finish() {
    std::uint64_t cdSize = 0;
    for (const Entry& e : entries_) cdSize += records_.CentralRecord(e).size();
    const std::size_t endSize = records_.EndRecordsSize(entries_.size(), cdSize, stream_.Used());

    // Everything fits into the first volume: make it an ordinary archive.
    if (spanned_ && stream_.Volume() == 0 && stream_.Used() + cdSize + endSize <= stream_.VolumeSize()) {
        RewriteAsPlain();
        return;
    }

    Position cdStart = stream_.Here();
    std::uint32_t lastRecordVolume = stream_.Volume();
    std::uint64_t recordsOnLastVolume = 0;
    bool first = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const auto record = records_.CentralRecord(entries_[i]);
        // The end record goes into the volume of the last central record:
        // Info-ZIP refuses a set whose last volume holds the end record
        // alone. So the last record moves on to a new volume with it when
        // the two do not both fit.
        std::size_t need = record.size();
        if (i + 1 == entries_.size()) {
            const std::uint64_t offset = first ? stream_.Used() : cdStart.Offset;
            const std::size_t end = records_.EndRecordsSize(entries_.size(), cdSize, offset);
            if (!spanned_ || need + end <= stream_.VolumeSize()) need += end;
        }
        const Position at = stream_.Reserve(need);
        if (first) cdStart = at;
        first = false;
        if (at.Volume != lastRecordVolume) recordsOnLastVolume = 0;
        lastRecordVolume = at.Volume;
        ++recordsOnLastVolume;
        stream_.RawWrite(record.data(), record.size());
    }
    const Position end = stream_.Reserve(records_.EndRecordsSize(entries_.size(), cdSize, cdStart.Offset));
    const std::uint64_t countHere = end.Volume == lastRecordVolume ? recordsOnLastVolume : 0;
    const auto records = records_.EndRecords(entries_.size(), countHere, cdSize, cdStart, end);
    stream_.RawWrite(records.data(), records.size());
    stream_.Flush();
    if (spanned_)
        commit_.CommitVolume(stream_.File(), stream_.WritingPath());
    else
        commit_.CommitPlain(stream_.File(), stream_.WritingPath());
}

void ZipWriter::RewriteAsPlain() {
    // In place: without the spanning signature and the data descriptors every
    // entry moves towards the start of the volume, so the rewrite needs no
    // room beyond what the volume takes already, also on a disk that ran full.
    // The volume is rewritten through the file this writer made for it, never
    // opened again by name.
    const std::string volumePath = stream_.VolumePath(0);
    stream_.Flush();
    platform::OutputFile& file = stream_.File();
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
        const auto header = records_.LocalHeader(p);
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
        const auto record = records_.CentralRecord(p);
        tail.insert(tail.end(), record.begin(), record.end());
    }
    const std::uint64_t cdSize = tail.size();
    const auto records =
        records_.EndRecords(plain.size(), plain.size(), cdSize, Position{0, offset}, Position{0, offset + cdSize});
    tail.insert(tail.end(), records.begin(), records.end());
    putAt(offset, tail.data(), tail.size());
    if (!file.Truncate(offset + tail.size())) throw FileException("cannot write archive", volumePath);
    commit_.CommitVolume(file, volumePath);
}

void ZipWriter::Discard() {
    stream_.Discard();
    commit_.Remove();  // a plain archive's own file, as long as the name is still its
    open_ = false;
}

void ZipWriter::Close() {
    readAhead_.Drop();
    readAhead_.StopPool();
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
