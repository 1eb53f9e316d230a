// A reader of profile (INI) files that gives what GetPrivateProfileStringA
// gives, for platforms that lack it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value of key in section of a profile file whose content is text (empty
// text for a missing file):
//  - lines end with CR LF, LF or CR; a UTF-8 byte order mark is skipped;
//    UTF-16LE text with its byte order mark is read as UTF-8;
//  - blanks (space, tab, vertical tab, form feed, 0x1A) around section names,
//    keys and values are ignored, also in the names asked for;
//  - "[name]" starts a section (the name runs to the last "]"); lines before
//    the first section belong to a section named "";
//  - a line starting with ";" is a comment;
//  - a key line is split at its first "="; a line without "=" names a key
//    without a value (its text up to a NUL byte is the name): a key whose
//    first line it is gives the default;
//  - section and key names are compared without regard to ASCII case; only
//    the first section of a name is searched and the first line of a key in
//    it counts;
//  - one pair of the same quotation marks (' or ") enclosing the value is dropped;
//  - a NUL byte ends a key or a value.
// A missing section or key gives defaultValue without its trailing spaces.
// The result is cut to bufferSize - 1 bytes.
std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize);

}  // namespace platform
