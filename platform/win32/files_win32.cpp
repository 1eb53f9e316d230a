// Files, paths and profile files with the Win32 calls.
#include "platform/win32/win32_internal.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <limits>

namespace platform {

const char kPathSeparator = '\\';

bool IsLeadByte(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

namespace detail {

std::string NativePath(const std::string& path) { return path; }

namespace {

long long ReadSome(HANDLE file, void* buffer, std::size_t size) {
    if (file == INVALID_HANDLE_VALUE) return -1;
    DWORD got = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got, nullptr)) return -1;
    return got;
}

bool SeekTo(HANDLE file, std::uint64_t offset) {
    if (file == INVALID_HANDLE_VALUE || offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max()))
        return false;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

}  // namespace

bool IsReparsePoint(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return !GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::FILE* ReplaceWithNewFile(const std::string& path) {
    ::DeleteFileA(path.c_str());  // a link goes, its target stays; a failure shows in the exclusive create
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    if (IsReparsePoint(file) || GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        ::DeleteFileA(path.c_str());
        return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "wb");
    if (stream == nullptr) {
        _close(fd);
        ::DeleteFileA(path.c_str());
    }
    return stream;
}

}  // namespace detail

// ---------------------------------------------------------------------------

struct InputFile::Impl {
    HANDLE File = INVALID_HANDLE_VALUE;
};

InputFile::InputFile() : impl_(std::make_unique<Impl>()) {}
InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path, ShareMode share) {
    Close();
    const DWORD shareMode =
        share == ShareMode::ReadOnly ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(file) != FILE_TYPE_DISK) {  // a device such as CON would block or never end
        CloseHandle(file);
        return false;
    }
    impl_->File = file;
    return true;
}

bool InputFile::IsOpen() const { return impl_->File != INVALID_HANDLE_VALUE; }
long long InputFile::Read(void* buffer, std::size_t size) { return detail::ReadSome(impl_->File, buffer, size); }
bool InputFile::Seek(std::uint64_t offset) { return detail::SeekTo(impl_->File, offset); }

void InputFile::Close() {
    if (impl_->File != INVALID_HANDLE_VALUE) CloseHandle(impl_->File);
    impl_->File = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------------------------

struct OutputFile::Impl {
    HANDLE File = INVALID_HANDLE_VALUE;
    bool Failed = false;  // a write or a truncation failed since the file was opened

    // A link (reparse point) under the name is opened as itself and refused,
    // never followed. FILE_SHARE_DELETE lets a HeldFile of the same file stay
    // open beside this handle.
    bool OpenWith(const std::string& path, DWORD disposition) {
        if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
        Failed = false;
        File = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (File != INVALID_HANDLE_VALUE && (detail::IsReparsePoint(File) || GetFileType(File) != FILE_TYPE_DISK)) {
            CloseHandle(File);
            File = INVALID_HANDLE_VALUE;
        }
        return File != INVALID_HANDLE_VALUE;
    }
};

OutputFile::OutputFile() : impl_(std::make_unique<Impl>()) {}
OutputFile::~OutputFile() { Close(); }

bool OutputFile::Create(const std::string& path) { return impl_->OpenWith(path, CREATE_NEW); }
bool OutputFile::OpenExisting(const std::string& path) { return impl_->OpenWith(path, OPEN_EXISTING); }
bool OutputFile::IsOpen() const { return impl_->File != INVALID_HANDLE_VALUE; }

bool OutputFile::Write(const void* data, std::size_t size) {
    if (impl_->File == INVALID_HANDLE_VALUE) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        if (!WriteFile(impl_->File, p, chunk, &written, nullptr) || written == 0) {
            impl_->Failed = true;
            return false;
        }
        p += written;
        size -= written;
    }
    return true;
}

long long OutputFile::Read(void* buffer, std::size_t size) { return detail::ReadSome(impl_->File, buffer, size); }
bool OutputFile::Seek(std::uint64_t offset) { return detail::SeekTo(impl_->File, offset); }

std::uint64_t OutputFile::Position() const {
    LARGE_INTEGER zero{}, at{};
    if (impl_->File == INVALID_HANDLE_VALUE || !SetFilePointerEx(impl_->File, zero, &at, FILE_CURRENT)) return 0;
    return static_cast<std::uint64_t>(at.QuadPart);
}

bool OutputFile::Truncate(std::uint64_t size) {
    // SetEndOfFile cuts at the file pointer; the position is kept, as ftruncate keeps it.
    const std::uint64_t at = Position();
    if (!detail::SeekTo(impl_->File, size)) return false;
    const bool ok = SetEndOfFile(impl_->File) != 0;
    if (!ok) impl_->Failed = true;
    return detail::SeekTo(impl_->File, at) && ok;
}

bool OutputFile::Close() {
    if (impl_->File == INVALID_HANDLE_VALUE) return !impl_->Failed;
    bool ok = !impl_->Failed;
    if (!FlushFileBuffers(impl_->File)) ok = false;
    if (!CloseHandle(impl_->File)) ok = false;
    impl_->File = INVALID_HANDLE_VALUE;
    impl_->Failed = !ok;
    return ok;
}

// ---------------------------------------------------------------------------

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool MoveFileReplace(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

bool PathExists(const std::string& path) {
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool GetFileStatus(const std::string& path, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
    status.Attributes = data.dwFileAttributes;
    status.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.LastWriteTime = detail::WallClockTime(data.ftLastWriteTime);
    status.HasLastWriteFields = detail::LocalFields(data.ftLastWriteTime, status.LastWriteFields);
    return true;
}

std::string CurrentDirectory(std::size_t maxLength) {
    std::string buffer(maxLength + 1, '\0');
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0 || n > maxLength) return std::string();
    buffer.resize(n);
    return buffer;
}

std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& path, std::size_t bufferSize) {
    if (bufferSize == 0) return std::string();
    // GetPrivateProfileStringA looks for a bare file name in the Windows
    // directory; a relative path here means the working directory.
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    const std::string file = (n > 0 && n < sizeof full) ? std::string(full, n) : path;
    std::string buffer(std::min<std::size_t>(bufferSize, 1u << 30), '\0');
    const DWORD got = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                               static_cast<DWORD>(buffer.size()), file.c_str());
    buffer.resize(std::min<std::size_t>(got, buffer.size() - 1));
    return buffer;
}

}  // namespace platform
