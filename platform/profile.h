// Reading a value of a profile (INI) file from the file system
// (platform/*/files_*.cpp; the file's text is read by portable/profile_reader.h).
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// ---------------------------------------------------------------------------
// Profile (INI) files, with the GetPrivateProfileStringA rules: section and
// key without regard to case, the first "=" splits, blanks trimmed, one pair
// of matching quotes dropped, the default when file, section or key is
// missing, the result cut to bufferSize - 1 bytes.
// ---------------------------------------------------------------------------
// A relative path is taken from the current working directory.
std::string ReadProfileValue(const std::string& section, const std::string& key, const std::string& defaultValue,
                             const std::string& path, std::size_t bufferSize = 256);
// Why ReadProfileValue finds nothing in the profile file path although
// something stands under that name (it then gives every default): what
// stands there (a directory, a file too large to be read) or the system's
// reason, on one line. Empty when the file can be read, and when nothing
// stands there at all: a missing file is no problem.
std::string ProfileFileProblem(const std::string& path);

}  // namespace platform
