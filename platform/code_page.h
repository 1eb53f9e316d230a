// The code pages of names: the lead bytes of two-byte characters, and names
// converted to the OEM code page and to UTF-8 for a ZIP archive
// (platform/*/code_page_*.cpp).
#pragma once

#include <string>

namespace platform {

// Whether c is the lead byte of a two-byte character in the system's ANSI
// code page (Japanese, Chinese and Korean Windows use such code pages); the
// byte after it is its trail byte, whatever its value, '\\' (0x5C) included.
// Always false on Linux, whose names are UTF-8: no byte of a UTF-8 sequence is
// an ASCII character.
bool IsLeadByte(char c);

// ---------------------------------------------------------------------------
// Code pages of the names stored in a ZIP archive: readers take an entry name
// without general-purpose bit 11 in the OEM code page (the DOS code page of
// Windows), one with the bit in UTF-8. File names come in the system's own
// code page: the ANSI code page on Windows, UTF-8 bytes on Linux.
// ---------------------------------------------------------------------------
// Whether c is the lead byte of a two-byte character of the OEM code page;
// always false on Linux.
bool IsOemLeadByte(char c);
// Windows: name (ANSI code page) in the OEM code page. False, with oem
// empty, when name is no text of the ANSI code page or the OEM code page
// lacks one of its characters (no near character is put in its place).
// Linux has no OEM code page: always false.
bool ToOemCodePage(const std::string& name, std::string& oem);
// As ToOemCodePage, for a name in UTF-8.
bool Utf8ToOemCodePage(const std::string& utf8, std::string& oem);
// name as UTF-8. Windows: converted from the ANSI code page, false when that
// fails. Linux: name itself, false when its bytes are not valid UTF-8.
bool ToUtf8(const std::string& name, std::string& utf8);

}  // namespace platform
