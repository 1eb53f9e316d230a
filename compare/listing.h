// DirInfo.txt read back: one record per line, with the path that the line
// names, its CRC-32 (when it has one), size and time, and the key by which
// the comparison matches the lines of two listings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace compare {

// Which build wrote a listing, told by its paths: the Windows build joins a
// file's name to its directory with '\', the Linux build with '/'. A listing
// with no path says nothing.
enum class PathStyle { Unknown, Windows, Linux };

// The minute a line gives, packed so that equal texts give equal numbers:
// ((year * 13 + month) * 32 + day) * 1440 + hour * 60 + minute; 0 for a line
// without a time.
using ListingTime = std::uint32_t;

struct ListedFile {
    std::string_view Path;  // as UTF-8 once the listing is prepared
    std::string_view Key;   // what the paths are matched by
    std::uint64_t Size = 0;
    std::uint32_t Crc = 0;
    bool HasCrc = false;
    ListingTime Time = 0;
    std::uint32_t Line = 0;  // 1 for the first line
};

struct Listing {
    std::string Text;  // the file's bytes; the records point into it
    std::vector<ListedFile> Files;
    PathStyle Style = PathStyle::Unknown;
    // Lines that could not be read, each as "line N: why", the first
    // kMaxProblems of them; BadLines counts them all.
    std::vector<std::string> Problems;
    std::size_t BadLines = 0;
    static constexpr std::size_t kMaxProblems = 20;

    // Paths converted to UTF-8 and the keys, which the records point into.
    std::deque<std::string> Converted;
    std::string Keys;
};

// Reads every line of listing.Text into listing.Files (the line order kept)
// and tells the listing's PathStyle. A line that does not parse is counted
// in Problems and left out. Empty lines at the end are none.
void ParseListing(Listing& listing);

// Makes the paths UTF-8 (a Windows listing's from codePage) and the keys:
// '\' and '/' one separator, and with foldCase the letters' case ignored.
void PrepareKeys(Listing& listing, int codePage, bool foldCase);

// The time as "DD.MM.YYYY HH:MM" (iso false) or "YYYY-MM-DDTHH:MM"; empty for 0.
std::string TimeText(ListingTime time, bool iso = false);

}  // namespace compare
