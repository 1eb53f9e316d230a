// Helpers shared by the platform implementations; not for use outside platform/.
#pragma once

#include "platform/time.h"
#include "platform/dir_search.h"

#include <cstdio>
#include <string>
#include <vector>

namespace platform::detail {

// The system's clock (one implementation per operating system); Now() asks
// it unless a test clock is set.
CalendarTime SystemNow();

// Directory search order: bytes compared with the ASCII letters folded to
// upper case (the order NTFS keeps names in); names equal but for case are
// ordered by their bytes.
bool NameOrderLess(const std::string& a, const std::string& b);
void SortByName(std::vector<DirEntry>& entries);

// Every entry of a directory search that matches pattern, in the order the
// system gives them (one implementation per operating system).
void ReadDirectory(const std::string& pattern, std::vector<DirEntry>& entries);

// path as the operating system's file functions take it (on Linux every '\\'
// becomes '/').
std::string NativePath(const std::string& path);

// Removes what stands under path (a link itself, never its target) and
// creates a new file there exclusively, for writing; null when it cannot be
// made (also when something under the name could not be removed).
std::FILE* ReplaceWithNewFile(const std::string& path);

}  // namespace platform::detail
