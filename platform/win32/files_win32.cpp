// Files, paths and profile files with the Win32 calls.
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/operator_text.h"
#include "platform/profile.h"
#include "platform/win32/win32_internal.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace platform {

const char kPathSeparator = '\\';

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

std::wstring FinalPath(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD n = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return std::wstring();
        if (n < path.size()) {
            path.resize(n);
            while (!path.empty() && path.back() == L'\\') path.pop_back();
            return path;
        }
        path.resize(n + 1);
    }
    return std::wstring();
}

namespace {

// The directory that holds path, as a path that can be opened: "." for a
// bare name, the root itself for a file in a root.
std::string DirectoryOf(const std::string& path) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsPathSeparator(path[i]))
            end = i + 1;
        else if (IsLeadByte(path[i]))
            ++i;
    }
    if (end == 0) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
    std::string directory = path.substr(0, end);
    if (directory.size() > 1 && directory[directory.size() - 2] != ':') directory.pop_back();
    return directory;
}

// The final path of the directory that holds path.
std::wstring FinalDirectoryOf(const std::string& path) {
    const HANDLE directory = CreateFileA(DirectoryOf(path).c_str(), FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return std::wstring();
    std::wstring final = FinalPath(directory);
    CloseHandle(directory);
    return final;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Whether the open file lies directly inside the directory that holds path;
// name gets its name there.
bool LiesInDirectoryOf(HANDLE file, const std::string& path, std::wstring* name = nullptr) {
    const std::wstring final = FinalPath(file);
    const std::size_t cut = final.find_last_of(L'\\');
    if (final.empty() || cut == std::wstring::npos) return false;
    const std::wstring home = FinalDirectoryOf(path);
    if (home.empty() || !SameName(final.substr(0, cut), home)) return false;
    if (name != nullptr) *name = final.substr(cut + 1);
    return true;
}

}  // namespace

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

namespace {

HANDLE OpenForReading(const std::wstring& path, ShareMode share, DWORD flags) {
    const DWORD shareMode =
        share == ShareMode::ReadOnly ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    if (path.empty()) return INVALID_HANDLE_VALUE;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, shareMode, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN | flags, nullptr);
    if (file != INVALID_HANDLE_VALUE && GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);  // a device such as CON would block or never end
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// The path a file is opened by: realPath (UTF-8) when given, else path (ANSI).
std::wstring OpenedPath(const std::string& path, const std::string& realPath) {
    return realPath.empty() ? detail::Widen(path) : detail::Widen(realPath, CP_UTF8);
}

}  // namespace

bool InputFile::Open(const std::string& path, ShareMode share) {
    Close();
    impl_->File = OpenForReading(detail::Widen(path), share, 0);
    return impl_->File != INVALID_HANDLE_VALUE;
}

bool InputFile::OpenWithoutFollowing(const std::string& path, ShareMode share) {
    return OpenWithoutFollowing(path, std::string(), share);
}

bool InputFile::OpenWithoutFollowing(const std::string& path, const std::string& realPath, ShareMode share) {
    Close();
    const std::wstring opened = OpenedPath(path, realPath);
    // The name itself first: a file that is no reparse point is read through
    // this very handle.
    HANDLE file = OpenForReading(opened, share, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) return false;
    if (!detail::IsReparsePoint(file)) {
        impl_->File = file;
        return true;
    }
    CloseHandle(file);
    // A reparse point: followed, and kept only when what it leads to lies
    // in path's own directory (one that is no link, such as a deduplicated
    // file, leads to itself).
    file = OpenForReading(opened, share, 0);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Only the last component differs between the two forms: path's
    // directory is realPath's.
    if (!detail::LiesInDirectoryOf(file, path)) {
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
    std::string Path;     // as it was opened

    // Keeps file unless it is a link (reparse point), which is refused.
    bool Take(HANDLE file, const std::string& path) {
        File = file;
        Path = path;
        if (File != INVALID_HANDLE_VALUE && (detail::IsReparsePoint(File) || GetFileType(File) != FILE_TYPE_DISK)) {
            CloseHandle(File);
            File = INVALID_HANDLE_VALUE;
        }
        return File != INVALID_HANDLE_VALUE;
    }
    // A link (reparse point) under the name is opened as itself and refused,
    // never followed.
    bool OpenWith(const std::string& path, DWORD disposition, DWORD access, DWORD sharing) {
        if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
        Failed = false;
        return Take(CreateFileA(path.c_str(), access, sharing, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                    path);
    }
};

OutputFile::OutputFile() : impl_(std::make_unique<Impl>()) {}
OutputFile::~OutputFile() { Close(); }
void OutputFile::Swap(OutputFile& other) noexcept { std::swap(impl_, other.impl_); }

// Made with DELETE access and without delete sharing: nobody else can rename
// or remove it while it is open, and it is renamed and removed through this
// handle.
bool OutputFile::Create(const std::string& path) {
    return impl_->OpenWith(path, CREATE_NEW, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ);
}

// FILE_SHARE_DELETE lets a HeldFile of the same file stay open beside this handle.
bool OutputFile::OpenExisting(const std::string& path) {
    return impl_->OpenWith(path, OPEN_EXISTING, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE);
}

bool OutputFile::OpenHeld(const HeldFile& held) {
    Close();
    impl_->Failed = false;
    const HANDLE heldHandle = reinterpret_cast<HANDLE>(detail::HeldFileHandle(held));
    if (heldHandle == INVALID_HANDLE_VALUE) return false;
    // The held file itself, not what its name leads to (the held handle lets
    // nobody rename it anyway).
    return impl_->Take(ReOpenFile(heldHandle, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, 0),
                       held.Path());
}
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

bool OutputFile::Rewind(std::uint64_t size) {
    if (impl_->File == INVALID_HANDLE_VALUE || !detail::SeekTo(impl_->File, size) || !SetEndOfFile(impl_->File))
        return false;
    impl_->Failed = false;
    return true;
}

bool OutputFile::Rename(const std::string& newPath) {
    if (impl_->File == INVALID_HANDLE_VALUE || impl_->Failed) return false;
    if (!FlushFileBuffers(impl_->File)) {
        impl_->Failed = true;
        return false;
    }
    if (!detail::RenameOpenFile(impl_->File, newPath)) return false;
    impl_->Path = newPath;
    return true;
}

bool OutputFile::Remove() {
    if (impl_->File == INVALID_HANDLE_VALUE) return false;
    const bool marked = detail::SetDeleteMark(impl_->File, true);
    CloseHandle(impl_->File);
    impl_->File = INVALID_HANDLE_VALUE;
    impl_->Failed = false;
    return marked;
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

bool GetFileStatus(const std::string& path, FileStatus& status) { return GetFileStatus(path, std::string(), status); }

bool GetFileStatus(const std::string& path, const std::string& realPath, FileStatus& status) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    const std::wstring wide = OpenedPath(path, realPath);
    if (wide.empty() || !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
    status.Attributes = data.dwFileAttributes;
    status.Size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.LastWriteTime = detail::WallClockTime(data.ftLastWriteTime);
    status.HasLastWriteFields = detail::LocalFields(data.ftLastWriteTime, status.LastWriteFields);
    return true;
}

bool LinkTargetInOwnDirectory(const std::string& path, std::string& targetName) {
    targetName.clear();
    // Opened through the reparse point, to what it leads to.
    const HANDLE file =
        CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    std::wstring name;
    const bool inside = GetFileInformationByHandle(file, &info) &&
                        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                        GetFileType(file) == FILE_TYPE_DISK && detail::LiesInDirectoryOf(file, path, &name);
    CloseHandle(file);
    if (!inside) return false;
    targetName = detail::Narrow(name);
    return !targetName.empty();
}

std::string CurrentDirectory(std::size_t maxLength) {
    std::string buffer(maxLength + 1, '\0');
    const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0 || n > maxLength) return std::string();
    buffer.resize(n);
    return buffer;
}

bool EnterDirectory(const std::string& directory) { return SetCurrentDirectoryA(directory.c_str()) != 0; }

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

std::string ProfileFileProblem(const std::string& path) {
    // Opened as the profile functions open it: for reading, others may read and write.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? std::string() : SystemErrorText();
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a directory";
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SystemErrorText();
    char buffer[4096];
    DWORD got = 0;
    const std::string problem =
        ReadFile(file, buffer, sizeof buffer, &got, nullptr) ? std::string() : SystemErrorText();
    CloseHandle(file);
    return problem;
}

}  // namespace platform
