// Directory locks with the Win32 calls: a lock file opened without sharing,
// deleted by the system when its holder closes it (also when the holder dies).
#include "platform/win32/win32_internal.h"

namespace platform {

struct DirectoryLock::Impl {
    HANDLE File = INVALID_HANDLE_VALUE;
};

DirectoryLock::DirectoryLock() : impl_(std::make_unique<Impl>()) {}
DirectoryLock::~DirectoryLock() { Release(); }

bool DirectoryLock::IsHeld() const { return impl_->File != INVALID_HANDLE_VALUE; }

LockResult DirectoryLock::TryAcquire(const std::string& lockPath) {
    Release();
    const HANDLE file = CreateFileA(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? LockResult::Busy
                                                                                  : LockResult::Unavailable;
    }
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        return LockResult::Unavailable;
    }
    impl_->File = file;
    return LockResult::Acquired;
}

void DirectoryLock::Release() {
    if (impl_->File != INVALID_HANDLE_VALUE) CloseHandle(impl_->File);
    impl_->File = INVALID_HANDLE_VALUE;
}

}  // namespace platform
