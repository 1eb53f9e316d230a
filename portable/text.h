// Text helpers shared by every layer: the ASCII rules the program applies to
// its 8-bit texts, whatever locale the process runs in, the C library's
// reading of decimal numbers, and the UTF-8 and UTF-16 forms of text. No
// operating system is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// ---------------------------------------------------------------------------
// ASCII case
// ---------------------------------------------------------------------------
// c with the letters a to z folded to A to Z; every other byte as it is.
constexpr char ToUpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether a and b are the same bytes once the ASCII letters are folded.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------
// Blanks
// ---------------------------------------------------------------------------
// s without the bytes of blanks at its start and its end; each file format
// names its own blanks.
std::string_view TrimBlanks(std::string_view s, std::string_view blanks);

// s up to its first NUL byte, as a C string reads it; all of s when it holds none.
constexpr std::string_view CutAtNul(std::string_view s) { return s.substr(0, s.find('\0')); }

// Every control byte (below 0x20, and 0x7F) of text from index from on
// replaced by '?', so that the text stays on one line of a report.
void MaskControlBytes(std::string& text, std::size_t from = 0);

// text as it may go to a terminal, a status bar or a message box: every
// control byte (as above) written as '?', and where text is UTF-8 (utf8) also
// the C1 controls U+0080 to U+009F, which terminals obey as well: each one
// encoded (C2 80 to C2 9F) and each byte 0x80 to 0x9F that is no part of a
// well-formed sequence becomes one '?'. With keepLineEnds a '\n' stays.
std::string MaskControls(std::string_view text, bool utf8, bool keepLineEnds = false);

// ---------------------------------------------------------------------------
// Decimal numbers, as the C library reads them for atoi and scanf's "%d"
// ---------------------------------------------------------------------------
// Reads the number at text[pos]: white space (' ' and '\t' to '\r'), an
// optional sign, then decimal digits up to the first other byte. A number
// beyond the 32-bit range saturates at its limits, as the Windows runtime's
// atoi does. True with pos after the last digit; false, with pos and value
// untouched, when no digit follows the white space and the sign.
bool ScanDecimal(std::string_view text, std::size_t& pos, std::int32_t& value);

// atoi: the number at the start of text as ScanDecimal reads it, 0 when no
// digit is there.
std::int32_t AsciiToInt(std::string_view text);

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16
// ---------------------------------------------------------------------------
// Whether text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// The code point (at most U+10FFFF) as UTF-8 bytes after out.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// UTF-16LE bytes (after their byte order mark) as UTF-8; a lone surrogate
// becomes U+FFFD, an odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);

}  // namespace platform
