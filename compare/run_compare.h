// casewright --compare NEW OLD: reads two reports or listings, writes nothing,
// and prints what differs, changes first.
#pragma once

#include <iosfwd>
#include <string>

#include "compare/code_page.h"
#include "compare/comparison.h"

namespace compare {

// Exit statuses of the comparison, besides the bits of Comparison::ExitBits.
constexpr int kExitUnreadable = 16;  // an input is no report or listing that can be read
constexpr int kExitUsage = 64;

struct CompareOptions {
    bool Json = false;
    int CodePage = kDefaultCodePage;  // of the Windows build's listings
};

// What is known of one side, for the output.
struct SideInfo {
    std::string Path;  // as given, UTF-8 and printable
    bool IsReport = false;
    std::uint32_t Volumes = 0;
    PathStyle Style = PathStyle::Unknown;
    std::size_t FileCount = 0;
};

struct CompareOutput {
    SideInfo New, Old;
    Comparison Result;
    std::vector<std::string> Notes;     // what was not compared, and why
    std::vector<std::string> Problems;  // lines that could not be read, each naming its input
};

// The text form: the summary line, the warning about two machines, the two
// inputs, then the sections (changed, possibly changed, added, removed,
// moved files; system; machine values), each sorted by path or file order.
std::string FormatText(const CompareOutput& output);
// The same as one JSON document (the shape is in the manual page).
std::string FormatJson(const CompareOutput& output);

// Compares newPath with oldPath and prints the result on out, messages on
// err (each line starting with "casewright: "). Returns the exit status:
// ExitBits, or kExitUnreadable.
int RunCompare(const std::string& newPath, const std::string& oldPath, const CompareOptions& options, std::ostream& out,
               std::ostream& err);

}  // namespace compare
