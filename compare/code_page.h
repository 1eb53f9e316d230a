// Texts of the listings as UTF-8: the single-byte code pages the Windows
// build may write its names in, the case folding by which Windows matches
// names, and names made fit to be shown.
#pragma once

#include <string>
#include <string_view>

namespace compare {

// The code page a listing of the Windows build is read in unless told otherwise.
constexpr int kDefaultCodePage = 1252;
// UTF-8, which --code-page 65001 names.
constexpr int kUtf8CodePage = 65001;

// Whether text in codePage can be read: one of the single-byte code pages
// below, or 65001.
bool KnownCodePage(int codePage);
// The code pages KnownCodePage accepts, as "437, 850, ...".
std::string KnownCodePages();

// text, bytes of codePage (a known one), as UTF-8. A byte the code page
// leaves undefined becomes '?'. 65001: text as it is.
std::string DecodeToUtf8(std::string_view text, int codePage);

// Appends utf8 with the letters folded to lower case (ASCII, Latin-1,
// Latin Extended-A and B, Greek and Cyrillic: every letter of the code pages
// above), so that two spellings Windows takes for one name compare equal.
// Bytes that are not well-formed UTF-8 are appended as they are.
void AppendCaseFolded(std::string& out, std::string_view utf8);

// utf8 as it may be printed or put into JSON: every byte that is no part of
// a well-formed sequence, and every control character (C0, DEL and C1), as
// '?', as the listing itself writes control bytes.
std::string Printable(std::string_view utf8);

}  // namespace compare
