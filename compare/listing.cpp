/*
 * Turns the text of a listing into records and gives each record the key by which two listings are
 * matched. ParseListing cuts Text into lines, has ParseLine read the columns of each, and derives
 * the path style from the separators it meets. PrepareKeys has to run after it, as it works on
 * Files and Style. Paths and keys are views into Text, Converted and Keys, so these must stay
 * untouched while the records are in use. TimeText turns a packed time back into text.
 */
#include "compare/listing.h"

#include <cstdio>

#include "compare/code_page.h"

namespace compare {

namespace {

// Counted from 0, the name takes bytes 0 to 29, the CRC 31 to 38, the time 40 to 54, the size 55
// to 63, and the path starts at 65. Without a time the size starts at 40 and the path at 50.
constexpr std::size_t kNameWidth = 30;
constexpr std::size_t kCrcStart = kNameWidth + 1;
constexpr std::size_t kTimeStart = kCrcStart + 8 + 1;
constexpr std::size_t kTimeWidth = 15;  // "%m/%d/%y %H:%M "
constexpr std::size_t kSizeWidth = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool TwoDigits(std::string_view s, std::size_t at, int& value) {
    if (!IsDigit(s[at]) || !IsDigit(s[at + 1])) return false;
    value = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

// The time text at line[at] ("MM/DD/YY HH:MM "), packed; false when none stands there.
bool ReadTime(std::string_view line, std::size_t at, ListingTime& time) {
    if (line.size() < at + kTimeWidth) return false;
    const std::string_view t = line.substr(at, kTimeWidth);
    if (t[2] != '/' || t[5] != '/' || t[8] != ' ' || t[11] != ':' || t[14] != ' ') return false;
    int month, day, year, hour, minute;
    if (!TwoDigits(t, 0, month) || !TwoDigits(t, 3, day) || !TwoDigits(t, 6, year) || !TwoDigits(t, 9, hour) ||
        !TwoDigits(t, 12, minute))
        return false;
    // Two-digit years as the C library reads them: 69 to 99 are 1969 to 1999.
    const int fullYear = year >= 69 ? 1900 + year : 2000 + year;
    // Each factor exceeds the largest valid value of the field it makes room for, so packed times
    // sort by date and can be taken apart again. 03/05/24 14:07 gives (2024 * 13 + 3) * 32 + 5 =
    // 842085, and times 1440 plus 847 minutes that is 1212603247.
    time = static_cast<ListingTime>(((fullYear * 13 + month) * 32 + day) * 1440 + hour * 60 + minute);
    return time != 0;
}

// One line; false with why when it does not parse.
bool ParseLine(std::string_view line, ListedFile& file, std::string& why) {
    // Past this test at least 41 bytes are there, so the fixed offsets up to the blank at byte 39
    // can be read without further checks.
    if (line.size() < kTimeStart + 1) {
        why = "too short for a listing line (" + std::to_string(line.size()) + " bytes)";
        return false;
    }
    if (line[kNameWidth] != ' ') {
        why = "no blank after the 30-byte name column";
        return false;
    }
    const std::string_view crc = line.substr(kCrcStart, 8);
    if (crc == "-       ") {
        file.HasCrc = false;
    } else {
        std::uint32_t value = 0;
        for (char c : crc) {
            const int h = Hex(c);
            if (h < 0) {
                why = "the CRC column holds neither eight hexadecimal digits nor \"-\"";
                return false;
            }
            value = (value << 4) | static_cast<std::uint32_t>(h);
        }
        file.HasCrc = true;
        file.Crc = value;
    }
    if (line[kTimeStart - 1] != ' ') {
        why = "no blank after the CRC column";
        return false;
    }
    // The time column, or nothing for a file the listing could not date.
    std::size_t pos = kTimeStart;
    file.Time = 0;
    // When no time is recognized, Time stays 0 and the size is expected at this same position.
    if (ReadTime(line, pos, file.Time)) pos += kTimeWidth;
    // The size: all its digits (ten or more push the path to the right),
    // blanks up to nine characters, one blank, the path.
    const std::size_t sizeStart = pos;
    std::uint64_t size = 0;
    while (pos < line.size() && IsDigit(line[pos])) {
        const unsigned digit = static_cast<unsigned>(line[pos] - '0');
        // Tested before the multiplication, which would wrap: 1844674407370955161 can still take a
        // 5, reaching the largest 64-bit number, but not a 6.
        if (size > (UINT64_MAX - digit) / 10) {
            why = "a size beyond 64 bits";
            return false;
        }
        size = size * 10 + digit;
        ++pos;
    }
    if (pos == sizeStart) {
        why = "no time and size where they belong (from byte " + std::to_string(kTimeStart + 1) + ")";
        return false;
    }
    const std::size_t digits = pos - sizeStart;
    // Up to nine digits the path starts 10 bytes after the start of the size; a size of 12 digits
    // moves it to 13 bytes.
    const std::size_t pathStart = sizeStart + (digits < kSizeWidth ? kSizeWidth : digits) + 1;
    for (; pos < pathStart - 1 && pos < line.size(); ++pos) {
        if (line[pos] != ' ') {
            why = "the size column is not a number";
            return false;
        }
    }
    if (pathStart > line.size() || line[pathStart - 1] != ' ') {
        why = "no path after the size";
        return false;
    }
    if (pathStart == line.size()) {
        why = "an empty path";
        return false;
    }
    file.Size = size;
    file.Path = line.substr(pathStart);
    return true;
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

void ParseListing(Listing& listing) {
    listing.Files.clear();
    listing.Problems.clear();
    listing.BadLines = 0;
    const std::string_view text = listing.Text;
    std::size_t windows = 0, linux = 0;
    std::uint32_t number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        pos = next;
        // An empty line at the very end is passed over in silence; one further up counts as a bad
        // line.
        if (line.empty() && pos >= text.size()) break;
        ListedFile file;
        std::string why;
        if (!ParseLine(line, file, why)) {
            if (listing.Problems.size() < Listing::kMaxProblems)
                listing.Problems.push_back("line " + std::to_string(number) + ": " + why);
            ++listing.BadLines;
            continue;
        }
        file.Line = number;
        const auto sep = file.Path.find_last_of("\\/");
        // The last separator of each path casts one vote for the style; a tie, or no separator at
        // all, gives Unknown.
        if (sep != std::string_view::npos) ++(file.Path[sep] == '\\' ? windows : linux);
        listing.Files.push_back(file);
    }
    listing.Style = windows > linux ? PathStyle::Windows : linux > windows ? PathStyle::Linux : PathStyle::Unknown;
}

void PrepareKeys(Listing& listing, int codePage, bool foldCase) {
    const bool decode = listing.Style == PathStyle::Windows && codePage != kUtf8CodePage;
    std::vector<std::size_t> keyEnds;
    std::vector<bool> ownKey;
    keyEnds.reserve(listing.Files.size());
    ownKey.reserve(listing.Files.size());
    listing.Keys.clear();
    for (ListedFile& file : listing.Files) {
        if (decode && !IsAscii(file.Path)) {
            // Path is replaced by its UTF-8 form, so a second call without a new ParseListing
            // would decode it twice.
            listing.Converted.push_back(DecodeToUtf8(file.Path, codePage));
            file.Path = listing.Converted.back();
        }
        const bool plain = !foldCase && file.Path.find('\\') == std::string_view::npos;
        ownKey.push_back(!plain);
        if (!plain) {
            const std::size_t start = listing.Keys.size();
            if (foldCase)
                AppendCaseFolded(listing.Keys, file.Path);
            else
                listing.Keys.append(file.Path);
            for (std::size_t i = start; i < listing.Keys.size(); ++i)
                if (listing.Keys[i] == '\\') listing.Keys[i] = '/';
        }
        keyEnds.push_back(listing.Keys.size());
    }
    // The views are made in a second pass because Keys may move in memory while it grows. A plain
    // file adds nothing, so its end equals the one before: keys of 3, none and 4 bytes give the
    // ends 3, 3 and 7, and the third key is bytes 3 to 6.
    std::size_t start = 0;
    for (std::size_t i = 0; i < listing.Files.size(); ++i) {
        ListedFile& file = listing.Files[i];
        file.Key = ownKey[i] ? std::string_view(listing.Keys).substr(start, keyEnds[i] - start) : file.Path;
        start = keyEnds[i];
    }
}

std::string TimeText(ListingTime time, bool iso) {
    if (time == 0) return std::string();
    // Undoes the packing of ReadTime from the smallest field up: 1212603247 gives 847 minutes and
    // 842085, then day 5, month 3 and year 2024, written as 2024-03-05T14:07 or 05.03.2024 14:07.
    const unsigned minutes = time % 1440, days = time / 1440;
    const unsigned day = days % 32, months = days / 32;
    const unsigned month = months % 13, year = months / 13;
    char text[32];
    if (iso)
        std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u", year, month, day, minutes / 60, minutes % 60);
    else
        std::snprintf(text, sizeof text, "%02u.%02u.%04u %02u:%02u", day, month, year, minutes / 60, minutes % 60);
    return text;
}

}  // namespace compare
