/*
 * Splits an AddDir value into its five fields with a scanner that moves forward through the text
 * and stops at the first part that does not fit.
 */
#include "archive/add_dir_entry.h"

#include <string_view>

#include "portable/text.h"

namespace archive {

namespace {

// The scan reads the value as a C string: it ends at a NUL byte.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text.c_str()) {}

    // A run of 1 to kAddDirFieldMax characters that are neither ',' nor '\''.
    bool Text(std::string& out) {
        std::size_t n = 0;
        while (pos_ + n < text_.size() && text_[pos_ + n] != ',' && text_[pos_ + n] != '\'' && n < kAddDirFieldMax) ++n;
        // An empty field fails, so ",*.log" converts nothing.
        if (n == 0) return false;
        out.assign(text_.substr(pos_, n));
        pos_ += n;
        return true;
    }

    // Moves on only when the character matches.
    bool Literal(char c) {
        if (pos_ >= text_.size() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    bool Number(std::int32_t& out) { return platform::ScanDecimal(text_, pos_, out); }

private:
    // Views the caller's string, which must outlive the scanner.
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string RemoveBlanks(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != ' ') out += c;
    return out;
}

std::string SyntaxMessage(std::size_t number, const std::string& text) {
    return "Following entry of \"Report.ini\" has been skipped because of wrong syntax:\nAddDir" +
           std::to_string(number) + "=" + text;
}

// Fields before the failure stay written: "logs,*.txt,30,10" fills four, finds no further comma
// and returns 4, which the planner refuses.
int ParseAddDirEntry(const std::string& value, AddDirEntry& entry) {
    Scanner scan(value);
    if (!scan.Text(entry.Directory)) return 0;
    if (!scan.Literal(',') || !scan.Text(entry.Pattern)) return 1;
    if (!scan.Literal(',') || !scan.Number(entry.MinutesBefore)) return 2;
    if (!scan.Literal(',') || !scan.Number(entry.MinutesAfter)) return 3;
    if (!scan.Literal(',') || !scan.Number(entry.StartOffset)) return 4;
    return 5;
}

}  // namespace archive
