// One AddDirs value of Report.ini: which files of a directory go into the
// archive and from where their content starts.
#pragma once

#include <cstdint>
#include <string>

namespace archive {

struct AddDirEntry {
    std::string Directory;           // absolute or relative to the working directory
    std::string Pattern;             // file-name pattern with '*' and '?'
    std::int32_t MinutesBefore = 0;  // negative: no lower bound
    std::int32_t MinutesAfter = 0;   // negative: no upper bound
    std::int32_t StartOffset = 0;    // > 0 byte offset, -1 offset in the first four bytes, else whole file
};

// The text fields take at most this many characters.
constexpr std::size_t kAddDirFieldMax = 259;

// value without any blank (space character); tabs and all else stay.
std::string RemoveBlanks(const std::string& value);

// Reads value as the scan "%259[^','],%259[^','],%d,%d,%d" does: text up to
// the first comma or apostrophe, a comma, text up to the next comma or
// apostrophe, a comma and three decimal numbers separated by commas (each may
// be preceded by white space and a sign; numbers beyond the 32-bit range are
// saturated). Anything after the fifth number is ignored. Returns the count of
// fields converted, 0 to 5; the entry is valid only with 5.
int ParseAddDirEntry(const std::string& value, AddDirEntry& entry);

// The message for the value of AddDir<number> that ParseAddDirEntry refuses
// (text: the value without its blanks), naming the key it was read from.
std::string SyntaxMessage(std::size_t number, const std::string& text);

}  // namespace archive
