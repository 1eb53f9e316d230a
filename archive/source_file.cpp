#include "archive/source_file.h"

#include "archive/stored_name.h"
#include "archive/zip_writer.h"
#include "platform/code_page.h"
#include "platform/dir_search.h"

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
            if (n < 0) {
                const std::string reason = platform::SystemErrorText();
                throw SourceException("cannot read", sourcePath, reason);
            }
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
    if (!source.In->Seek(static_cast<std::uint64_t>(offset))) {
        const std::string reason = platform::SystemErrorText();
        throw SourceException("cannot position", sourcePath, reason);
    }
    return static_cast<std::uint64_t>(offset);
}

}  // namespace

std::string DirectoryPartOf(const std::string& path) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (platform::IsPathSeparator(path[i]))
            end = i + 1;
        else if (platform::IsLeadByte(path[i]))
            ++i;
    }
    return path.substr(0, end);
}

bool ResolveLinkInOwnDirectory(const std::string& path, std::string& packedPath) {
    std::string target;
    if (!platform::LinkTargetInOwnDirectory(path, target)) return false;
    packedPath = DirectoryPartOf(path) + target;
    return true;
}

SourceOpen OpenSource(const std::string& sourcePath, std::int32_t startOffset, SourceFile& source) {
    return OpenSource(sourcePath, std::string(), startOffset, source);
}

SourceOpen OpenSource(const std::string& sourcePath, const std::string& realPath, std::int32_t startOffset,
                      SourceFile& source) {
    source.PackedPath = sourcePath;
    source.LinkPath.clear();
    if (!platform::GetFileStatus(sourcePath, realPath, source.Status)) return SourceOpen::Skipped;
    if ((source.Status.Attributes & platform::kAttrReparsePoint) != 0) {
        // Where a link leads is found by its ANSI name, which this one lacks.
        if (!realPath.empty()) return SourceOpen::LinkElsewhere;
        // A rotating logger's current.log -> log-7.log is packed as
        // log-7.log; a link to anything else (/etc/shadow) is not followed.
        if (!ResolveLinkInOwnDirectory(sourcePath, source.PackedPath)) return SourceOpen::LinkElsewhere;
        if (source.PackedPath != sourcePath) source.LinkPath = sourcePath;
        if (!platform::GetFileStatus(source.PackedPath, source.Status)) return SourceOpen::Skipped;
        // Still a reparse point: on Windows one that is no link leads to
        // itself; anything else was changed meanwhile.
        std::string again;
        if ((source.Status.Attributes & platform::kAttrReparsePoint) != 0 &&
            (!ResolveLinkInOwnDirectory(source.PackedPath, again) || again != source.PackedPath))
            return SourceOpen::LinkElsewhere;
    }
    const std::string& path = source.PackedPath;
    source.StoredName = MakeStoredName(path);
    if (source.StoredName.empty()) return SourceOpen::NotStorable;
    // The local fields come from the system's conversion, not from the
    // calendar time, which cannot hold dates before 1970 on Windows.
    if (!source.Status.HasLastWriteFields) return SourceOpen::Skipped;
    source.LocalWriteTime = source.Status.LastWriteFields;
    source.IsDirectory = (source.Status.Attributes & platform::kAttrDirectory) != 0;
    if (source.IsDirectory) source.StoredName += '/';
    if (realPath.empty()) {
        source.EncodedName = EncodeStoredName(source.StoredName, source.Utf8);
    } else {
        // Stored under the real name; StoredName, which texts show, keeps
        // the ANSI form.
        std::string real = MakeUtf8StoredName(realPath);
        if (real.empty()) return SourceOpen::NotStorable;
        if (source.IsDirectory) real += '/';
        source.EncodedName = EncodeUtf8StoredName(real, source.Utf8);
    }
    if (source.EncodedName.empty() || source.EncodedName.size() > 0xFFFF) return SourceOpen::NotStorable;
    if (source.IsDirectory) return SourceOpen::Opened;
    source.In = std::make_unique<platform::InputFile>();
    if (!source.In->OpenWithoutFollowing(path, realPath, platform::ShareMode::Any)) {
        source.In.reset();
        return SourceOpen::Skipped;
    }
    source.ContentStart = ResolveStartOffset(source, sourcePath, startOffset);
    return SourceOpen::Opened;
}

}  // namespace archive
