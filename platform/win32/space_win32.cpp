// A directory looked at without writing into it, on Windows.
#include "platform/files.h"
#include "platform/space.h"
#include "platform/win32/win32_internal.h"

namespace platform {

bool DirectoryLooksWritable(const std::string& directory) {
    const std::string path = directory.empty() ? std::string(".") : directory;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool DirectoryOpenToOthers(const std::string&) {
    // The security descriptor is not read; while a report is written its
    // files are held without delete sharing.
    return false;
}

bool DirectoryReadable(const std::string& directory) {
    std::string pattern = directory.empty() ? std::string(".") : directory;
    if (!IsPathSeparator(pattern.back())) pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAA data;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    FindClose(search);
    return true;
}

bool FreeBytesAvailable(const std::string& directory, std::uint64_t& bytes) {
    std::string path = directory.empty() ? std::string(".") : directory;
    // The call wants a directory name that ends with a separator.
    if (!IsPathSeparator(path.back())) path += '\\';
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(path.c_str(), &available, nullptr, nullptr)) return false;
    bytes = available.QuadPart;
    return true;
}

}  // namespace platform
