// Feeds arbitrary AddDirs values to their parser and compares it with the C
// library's own scan of the same format, for values the settings reader can
// deliver (at most 255 bytes, no NUL byte).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/add_dir_entry.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Whether every number in text has at most nine digits, so that the C
// library's "%d" (whose overflow is undefined) gives a defined result.
bool NumbersAreShort(const std::string& text) {
    std::size_t run = 0;
    for (char c : text) {
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > 9) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string value(reinterpret_cast<const char*>(data), size);
    value = value.substr(0, std::min<std::size_t>(value.find('\0'), 255));

    const std::string text = archive::RemoveBlanks(value);
    Check(text.find(' ') == std::string::npos);
    archive::AddDirEntry entry;
    const int fields = archive::ParseAddDirEntry(text, entry);
    Check(fields >= 0 && fields <= 5);
    if (fields >= 1) Check(!entry.Directory.empty() && entry.Directory.find_first_of(",'") == std::string::npos);
    if (fields >= 2) Check(!entry.Pattern.empty() && entry.Pattern.find_first_of(",'") == std::string::npos);

    if (!NumbersAreShort(text)) return 0;
    char directory[260] = {}, pattern[260] = {};
    int before = 0, after = 0, offset = 0;
    int expected =
        std::sscanf(text.c_str(), "%259[^','],%259[^','],%d,%d,%d", directory, pattern, &before, &after, &offset);
    if (expected < 0) expected = 0;  // EOF: nothing to read at all
    Check(fields == expected);
    if (fields >= 1) Check(entry.Directory == directory);
    if (fields >= 2) Check(entry.Pattern == pattern);
    if (fields >= 3) Check(entry.MinutesBefore == before);
    if (fields >= 4) Check(entry.MinutesAfter == after);
    if (fields >= 5) Check(entry.StartOffset == offset);
    return 0;
}
