// Directory search on Linux: the entries of the directory that match the
// name pattern.
#include "platform/dir_search.h"
#include "portable/wildcard.h"
#include "platform/linux/linux_internal.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

void detail::ReadDirectory(const std::string& pattern, std::vector<DirEntry>& entries) {
    const std::size_t split = pattern.find_last_of("\\/");
    const std::string directory = split == std::string::npos ? "." : detail::NativePath(pattern.substr(0, split + 1));
    const std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
    if (namePattern.empty()) return;

    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return;
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        // Configured paths are joined with '\\', which is a separator here
        // too: a name holding one would be a path of several levels.
        if (name.find('\\') != std::string::npos) continue;
        if (!WildcardMatch(namePattern, name)) continue;
        detail::FileInfo info;
        if (!detail::StatAt(dirfd(dir), d->d_name, info)) continue;  // gone since it was listed
        DirEntry entry;
        entry.Name = name;
        entry.Attributes = detail::AttributesOf(info, name);
        entry.Size = S_ISDIR(info.Mode) ? 0 : info.Size;
        entry.CreationTime = info.HasCreation ? detail::WallClockTime(info.Creation) : -1;
        entry.LastAccessTime = detail::WallClockTime(info.LastAccess);
        entry.LastWriteTime = detail::WallClockTime(info.LastWrite);
        entry.CreationSeconds = info.HasCreation ? info.Creation : -1;
        entry.LastWriteSeconds = info.LastWrite;
        entries.push_back(std::move(entry));
    }
    closedir(dir);
}

}  // namespace platform
