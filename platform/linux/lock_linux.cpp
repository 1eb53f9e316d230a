// Directory locks and held files on Linux: flock on the file itself. Also
// the texts that tell the operator what went wrong with such files.
#include "platform/linux/linux_internal.h"
#include "platform/lock.h"
#include "platform/operator_text.h"

#include <cerrno>
#include <cstring>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Whether path still names the file open as fd: a holder that released the
// lock has removed the file, possibly after we opened it and before we locked it.
bool SameFile(int fd, const std::string& path) {
    struct stat open {};
    struct stat named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace

struct DirectoryLock::Impl {
    int Fd = -1;
    std::string Path;
    std::string Problem;
};

DirectoryLock::DirectoryLock() : impl_(std::make_unique<Impl>()) {}
DirectoryLock::~DirectoryLock() { Release(); }

bool DirectoryLock::IsHeld() const { return impl_->Fd >= 0; }
const std::string& DirectoryLock::Problem() const { return impl_->Problem; }

namespace {

// What stands under path when it cannot be the lock file; empty for a regular
// file (or nothing at all).
std::string WhatStandsThere(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::string();
    if (S_ISLNK(st.st_mode)) return "is a symbolic link";
    if (S_ISDIR(st.st_mode)) return "is a directory";
    return "is not a regular file";
}

}  // namespace

std::string DirectoryLock::Obstacle(const std::string& lockPath) {
    return WhatStandsThere(detail::NativePath(lockPath));
}

LockResult DirectoryLock::TryAcquire(const std::string& lockPath) {
    Release();
    impl_->Problem.clear();
    const std::string path = detail::NativePath(lockPath);
    auto refuse = [&](std::string problem) {
        impl_->Problem = std::move(problem);
        return LockResult::Refused;
    };
    for (int attempt = 0; attempt < 16; ++attempt) {
        // No link is followed: a link planted under the lock file's name must
        // not make us create or remove a file elsewhere. Whatever is not a
        // regular file cannot be locked, and then nobody could hold the lock.
        const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
        if (fd < 0) {
            const std::string reason = SystemErrorText();
            const std::string what = WhatStandsThere(path);
            if (!what.empty()) return refuse(what);
            struct stat named {};
            if (lstat(path.c_str(), &named) != 0 && errno == ENOENT) {
                impl_->Problem = reason;  // why no file can be made there
                return LockResult::CannotCreate;
            }
            // A lock file this user may not write (another user's, a
            // read-only file system): reading is enough to lock it.
            fd = open(path.c_str(), O_RDONLY | flags);
            if (fd < 0) return refuse(SystemErrorText());
        }
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return refuse(S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file");
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const std::string reason = SystemErrorText();
            close(fd);
            if (error == EWOULDBLOCK) return LockResult::Busy;
            return refuse(reason);
        }
        if (SameFile(fd, path)) {
            impl_->Fd = fd;
            impl_->Path = path;
            return LockResult::Acquired;
        }
        close(fd);  // the file was removed meanwhile: lock the new one
    }
    return LockResult::Busy;
}

void DirectoryLock::Release() {
    if (impl_->Fd < 0) return;
    // Removed while still locked, so that nobody can lock the old file after us.
    if (SameFile(impl_->Fd, impl_->Path)) unlink(impl_->Path.c_str());
    close(impl_->Fd);
    impl_->Fd = -1;
    impl_->Path.clear();
}

// ---------------------------------------------------------------------------

struct HeldFile::Impl {
    int Fd = -1;
    std::string Path;  // as given
};

HeldFile::HeldFile() : impl_(std::make_unique<Impl>()) {}
HeldFile::~HeldFile() { Release(); }
void HeldFile::Swap(HeldFile& other) noexcept { std::swap(impl_, other.impl_); }
bool HeldFile::IsHeld() const { return impl_->Fd >= 0; }
const std::string& HeldFile::Path() const { return impl_->Path; }

bool HeldFile::Create(const std::string& path) {
    Release();
    const std::string native = detail::NativePath(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0640);
        if (fd < 0) return false;
        // Between the create and the lock another process's clean-up may
        // take the new file and remove it: it holds it only for a moment,
        // and the name is then free again.
        int locked = -1;
        for (int wait = 0; wait < 200 && (locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (locked == 0 && SameFile(fd, native)) {
            impl_->Fd = fd;
            impl_->Path = path;
            return true;
        }
        close(fd);
        if (locked != 0) return false;
    }
    return false;
}

bool HeldFile::Take(const std::string& path) {
    Release();
    const std::string native = detail::NativePath(path);
    const int fd = open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0 || !SameFile(fd, native)) {
        close(fd);
        return false;
    }
    impl_->Fd = fd;
    impl_->Path = path;
    return true;
}

bool HeldFile::Rename(const std::string& newPath) {
    // Named from the descriptor: a file planted under the old name (the held
    // one renamed away meanwhile) never gets the new one.
    if (impl_->Fd < 0 || !detail::GiveName(impl_->Fd, detail::NativePath(impl_->Path), detail::NativePath(newPath)))
        return false;
    impl_->Path = newPath;
    return true;
}

std::intptr_t detail::HeldFileHandle(const HeldFile& held) { return held.impl_->Fd; }

bool HeldFile::Remove() {
    if (impl_->Fd < 0) return false;
    // Removed while still locked, so that nobody can take the old file after us.
    const std::string native = detail::NativePath(impl_->Path);
    const bool removed = SameFile(impl_->Fd, native) && unlink(native.c_str()) == 0;
    Release();
    return removed;
}

void HeldFile::Release() {
    if (impl_->Fd >= 0) close(impl_->Fd);
    impl_->Fd = -1;
    impl_->Path.clear();
}

}  // namespace platform
