// A directory looked at without writing into it, on Linux.
#include "platform/space.h"
#include "platform/linux/linux_internal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

bool DirectoryLooksWritable(const std::string& directory) {
    const std::string path = directory.empty() ? std::string(".") : detail::NativePath(directory);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Making an entry takes both write and search permission on the directory. access checks with
    // the real user ID, not the effective one.
    return access(path.c_str(), W_OK | X_OK) == 0;
}

bool DirectoryOpenToOthers(const std::string& directory) {
    const std::string path = directory.empty() ? std::string(".") : detail::NativePath(directory);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // The sticky bit keeps users from removing or renaming each other's entries: mode 0777 gives
    // true, 1777 false. Group write does not count, so 0775 gives false.
    return (st.st_mode & S_IWOTH) != 0 && (st.st_mode & S_ISVTX) == 0;
}

bool DirectoryReadable(const std::string& directory) {
    const std::string path = directory.empty() ? std::string(".") : detail::NativePath(directory);
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    closedir(dir);
    return true;
}

bool FreeBytesAvailable(const std::string& directory, std::uint64_t& bytes) {
    const std::string path = directory.empty() ? std::string(".") : detail::NativePath(directory);
    struct statvfs vfs {};
    if (statvfs(path.c_str(), &vfs) != 0) return false;
    // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // give 4096000 bytes. Widening before multiplying avoids 32-bit overflow.
    bytes = static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
    return true;
}

}  // namespace platform
