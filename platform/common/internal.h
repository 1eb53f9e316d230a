// Helpers shared by the platform implementations; not for use outside platform/.
#pragma once

#include "platform/platform.h"

#include <string>
#include <vector>

namespace platform::detail {

// Directory search order: bytes compared with the ASCII letters folded to
// upper case (the order NTFS keeps names in); names equal but for case are
// ordered by their bytes.
bool NameOrderLess(const std::string& a, const std::string& b);
void SortByName(std::vector<DirEntry>& entries);

// path as the operating system's file functions take it (on Linux every '\\'
// becomes '/').
std::string NativePath(const std::string& path);

}  // namespace platform::detail
