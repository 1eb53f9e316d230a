// Directory locks and held files with the Win32 calls: a lock file opened
// without sharing, deleted by the system when its holder closes it (also
// when the holder dies); a held file is one open without delete sharing.
// Also the texts that tell the operator what went wrong with such files.
#include "platform/win32/win32_internal.h"
#include "platform/lock.h"
#include "platform/operator_text.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace detail {

bool SetDeleteMark(HANDLE file, bool remove) {
    // FILE_DISPOSITION_INFO, whose one member <windows.h> renames with its DeleteFile macro.
    struct {
        BOOLEAN DeleteFile;
    } info{static_cast<BOOLEAN>(remove ? TRUE : FALSE)};
    return SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info) != 0;
}

bool RenameOpenFile(HANDLE file, const std::string& path) {
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return false;
    const std::wstring wide = detail::Widen(std::string_view(full, n));
    if (wide.empty()) return false;
    // The NT form of the name first, as the system call takes it; the DOS
    // form where the layer beneath converts itself.
    for (const wchar_t* prefix : {L"\\??\\", L""}) {
        const std::wstring name = prefix + wide;
        std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFO, FileName) + (name.size() + 1) * sizeof(wchar_t));
        auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        info->ReplaceIfExists = FALSE;
        info->RootDirectory = nullptr;
        info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
        std::copy(name.begin(), name.end(), info->FileName);
        info->FileName[name.size()] = L'\0';
        if (SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) return true;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) return false;
    }
    return false;
}

}  // namespace detail

struct DirectoryLock::Impl {
    HANDLE File = INVALID_HANDLE_VALUE;
    std::string Problem;
};

DirectoryLock::DirectoryLock() : impl_(std::make_unique<Impl>()) {}
DirectoryLock::~DirectoryLock() { Release(); }

bool DirectoryLock::IsHeld() const { return impl_->File != INVALID_HANDLE_VALUE; }
const std::string& DirectoryLock::Problem() const { return impl_->Problem; }

namespace {

// What stands under path when it cannot be the lock file, from its
// attributes; empty for a file (or nothing at all).
std::string WhatStandsThere(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::string();
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return "is a symbolic link or junction";
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return "is a directory";
    return std::string();
}

}  // namespace

std::string DirectoryLock::Obstacle(const std::string& lockPath) {
    return WhatStandsThere(GetFileAttributesA(lockPath.c_str()));
}

LockResult DirectoryLock::TryAcquire(const std::string& lockPath) {
    Release();
    impl_->Problem.clear();
    auto refuse = [&](std::string problem) {
        impl_->Problem = std::move(problem);
        return LockResult::Refused;
    };
    // A reparse point under the lock file's name is never followed: the lock
    // would be taken (and deleted on close) elsewhere. What is not a file
    // cannot be locked, and then nobody could hold the lock.
    const std::string what = WhatStandsThere(GetFileAttributesA(lockPath.c_str()));
    if (!what.empty()) return refuse(what);
    const HANDLE file =
        CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return LockResult::Busy;
        const std::string reason = SystemErrorText();
        const DWORD attributes = GetFileAttributesA(lockPath.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            impl_->Problem = reason;  // why no file can be made there
            return LockResult::CannotCreate;
        }
        const std::string standing = WhatStandsThere(attributes);
        return refuse(standing.empty() ? reason : standing);  // a read-only file, or one this user may not open
    }
    if (detail::IsReparsePoint(file) || GetFileType(file) != FILE_TYPE_DISK) {
        detail::SetDeleteMark(file, false);  // planted there between the check and the open: it stays
        CloseHandle(file);
        return refuse("is not a regular file");
    }
    impl_->File = file;
    return LockResult::Acquired;
}

void DirectoryLock::Release() {
    if (impl_->File != INVALID_HANDLE_VALUE) CloseHandle(impl_->File);
    impl_->File = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------------------------

struct HeldFile::Impl {
    HANDLE File = INVALID_HANDLE_VALUE;
    std::string Path;
};

namespace {

// DELETE access without delete sharing: nobody else can delete or rename the
// file while it is held, while others may still read and write it.
constexpr DWORD kHeldAccess = DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kHeldSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

HeldFile::HeldFile() : impl_(std::make_unique<Impl>()) {}
HeldFile::~HeldFile() { Release(); }
void HeldFile::Swap(HeldFile& other) noexcept { std::swap(impl_, other.impl_); }
bool HeldFile::IsHeld() const { return impl_->File != INVALID_HANDLE_VALUE; }
const std::string& HeldFile::Path() const { return impl_->Path; }

bool HeldFile::Create(const std::string& path) {
    Release();
    const HANDLE file = CreateFileA(path.c_str(), kHeldAccess, kHeldSharing, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    impl_->File = file;
    impl_->Path = path;
    return true;
}

bool HeldFile::Take(const std::string& path) {
    Release();
    const HANDLE file = CreateFileA(path.c_str(), kHeldAccess, kHeldSharing, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(file);
        return false;
    }
    impl_->File = file;
    impl_->Path = path;
    return true;
}

bool HeldFile::Rename(const std::string& newPath) {
    if (impl_->File == INVALID_HANDLE_VALUE || !detail::RenameOpenFile(impl_->File, newPath)) return false;
    impl_->Path = newPath;
    return true;
}

bool HeldFile::Remove() {
    if (impl_->File == INVALID_HANDLE_VALUE) return false;
    const bool marked = detail::SetDeleteMark(impl_->File, true);
    const std::string path = impl_->Path;
    Release();
    return marked || ::DeleteFileA(path.c_str()) != 0;
}

void HeldFile::Release() {
    if (impl_->File != INVALID_HANDLE_VALUE) CloseHandle(impl_->File);
    impl_->File = INVALID_HANDLE_VALUE;
    impl_->Path.clear();
}

std::intptr_t detail::HeldFileHandle(const HeldFile& held) { return reinterpret_cast<std::intptr_t>(held.impl_->File); }

}  // namespace platform
