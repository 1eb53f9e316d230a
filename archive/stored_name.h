// The names entries are stored under in the archive.
#pragma once

#include <string>

namespace archive {

// The name an entry is stored under, for sourcePath: a relative path that
// every extractor (Windows' too) can create. What names the volume is
// dropped (a drive letter with its colon, the prefixes "\\?\" and "\\.\",
// a UNC server and share); "." and ".." are resolved against the components
// before them, and those that would climb above the start are dropped; empty
// components go; every separator ('\\' or '/', never a trail byte of a
// two-byte character) is written as '/'. So the name never starts with '/'
// and never leads out of the folder the archive is extracted into. Empty when
// nothing is left.
std::string MakeStoredName(const std::string& sourcePath);

// The bytes stored for a name and whether general-purpose bit 11 (UTF-8) is
// to be set. Windows: converted to the OEM code page, no flag, when that
// spells every character and the name stays what it was (a lead byte of the
// OEM code page may swallow a separator); otherwise its UTF-8 form with the
// flag. Elsewhere: the name's own bytes, with the flag when they are valid
// UTF-8 and not plain ASCII.
std::string EncodeStoredName(const std::string& name, bool& utf8);

// MakeStoredName for a path in UTF-8 (a real path, platform::DirEntry::RealName).
std::string MakeUtf8StoredName(const std::string& sourcePath);
// EncodeStoredName for a name in UTF-8: in the OEM code page, no flag, when
// that spells it (and keeps it as it is), else the name itself with the flag.
std::string EncodeUtf8StoredName(const std::string& name, bool& utf8);

}  // namespace archive
