// The names entries are stored under in the archive.
#pragma once

#include <string>

namespace archive {

// The name an entry is stored under, for sourcePath: no drive letter, every
// separator ('\\' or '/') written as '/', no empty, "." or ".." components,
// so that the name never starts with '/' and never leads out of the folder the
// archive is extracted into. Empty when nothing is left.
std::string MakeStoredName(const std::string& sourcePath);

// The bytes stored for a name and whether general-purpose bit 11 (UTF-8) is
// to be set. Windows: converted to the OEM code page, no flag. Elsewhere: the
// name's own bytes, with the flag when they are valid UTF-8 and not plain ASCII.
std::string EncodeStoredName(const std::string& name, bool& utf8);

}  // namespace archive
