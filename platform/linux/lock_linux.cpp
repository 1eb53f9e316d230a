// Directory locks on Linux: flock on a lock file.
#include "platform/linux/linux_internal.h"

#include <cerrno>
#include <fcntl.h>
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
};

DirectoryLock::DirectoryLock() : impl_(std::make_unique<Impl>()) {}
DirectoryLock::~DirectoryLock() { Release(); }

bool DirectoryLock::IsHeld() const { return impl_->Fd >= 0; }

LockResult DirectoryLock::TryAcquire(const std::string& lockPath) {
    Release();
    const std::string path = detail::NativePath(lockPath);
    for (int attempt = 0; attempt < 16; ++attempt) {
        // No link is followed: a link planted under the lock file's name must
        // not make us create or remove a file elsewhere.
        const int flags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
        int fd = open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
        if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | flags);   // another user's lock file
        if (fd < 0) return LockResult::Unavailable;
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return LockResult::Unavailable;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            close(fd);
            return error == EWOULDBLOCK ? LockResult::Busy : LockResult::Unavailable;
        }
        if (SameFile(fd, path)) {
            impl_->Fd = fd;
            impl_->Path = path;
            return LockResult::Acquired;
        }
        close(fd);   // the file was removed meanwhile: lock the new one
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

}  // namespace platform
