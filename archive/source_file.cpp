#include "archive/source_file.h"

#include "archive/stored_name.h"
#include "archive/zip_writer.h"

namespace archive {

namespace {

std::uint64_t ResolveStartOffset(SourceFile& source, const std::string& sourcePath, std::int32_t startOffset) {
    std::int64_t offset = 0;
    if (startOffset > 0) {
        offset = startOffset;
    } else if (startOffset == -1) {
        // The file keeps its own start offset in its first four bytes.
        std::uint8_t head[5];
        std::size_t got = 0;
        while (got < sizeof head) {
            const long long n = source.In->Read(head + got, sizeof head - got);
            if (n < 0) throw FileException("cannot read", sourcePath);
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got > 4) {
            const std::uint32_t v = static_cast<std::uint32_t>(head[0]) | (static_cast<std::uint32_t>(head[1]) << 8) |
                                    (static_cast<std::uint32_t>(head[2]) << 16) |
                                    (static_cast<std::uint32_t>(head[3]) << 24);
            offset = static_cast<std::int32_t>(v);
            source.HeaderNegative = offset < 0;
        } else {
            source.HeaderTooShort = true;
        }
    }
    // A negative number in the file's first four bytes is no offset (the file
    // is not of the kind the setting expects, or its header is damaged): the
    // whole file is stored, as for the other negative settings, and the
    // files after it are packed as well.
    if (offset < 0) offset = 0;
    if (!source.In->Seek(static_cast<std::uint64_t>(offset))) throw FileException("cannot position", sourcePath);
    return static_cast<std::uint64_t>(offset);
}

}  // namespace

SourceOpen OpenSource(const std::string& sourcePath, std::int32_t startOffset, SourceFile& source) {
    source.StoredName = MakeStoredName(sourcePath);
    if (!platform::GetFileStatus(sourcePath, source.Status)) return SourceOpen::Skipped;
    if (source.StoredName.empty()) return SourceOpen::NotStorable;
    // The local fields come from the system's conversion, not from the
    // calendar time, which cannot hold dates before 1970 on Windows.
    if (!source.Status.HasLastWriteFields) return SourceOpen::Skipped;
    source.LocalWriteTime = source.Status.LastWriteFields;
    source.IsDirectory = (source.Status.Attributes & platform::kAttrDirectory) != 0;
    if (source.IsDirectory) source.StoredName += '/';
    source.EncodedName = EncodeStoredName(source.StoredName, source.Utf8);
    if (source.EncodedName.empty() || source.EncodedName.size() > 0xFFFF) return SourceOpen::NotStorable;
    if (source.IsDirectory) return SourceOpen::Opened;
    source.In = std::make_unique<platform::InputFile>();
    if (!source.In->Open(sourcePath, platform::ShareMode::Any)) {
        source.In.reset();
        return SourceOpen::Skipped;
    }
    source.ContentStart = ResolveStartOffset(source, sourcePath, startOffset);
    return SourceOpen::Opened;
}

}  // namespace archive
