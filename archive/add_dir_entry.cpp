#include "archive/add_dir_entry.h"

#include <limits>

namespace archive {

namespace {

bool IsScanSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

class Scanner {
public:
    explicit Scanner(const std::string& text) : s_(text.c_str()) {}

    // A run of 1 to kAddDirFieldMax characters that are neither ',' nor '\''.
    bool Text(std::string& out) {
        std::size_t n = 0;
        while (s_[n] != '\0' && s_[n] != ',' && s_[n] != '\'' && n < kAddDirFieldMax) ++n;
        if (n == 0) return false;
        out.assign(s_, n);
        s_ += n;
        return true;
    }

    bool Literal(char c) {
        if (*s_ != c) return false;
        ++s_;
        return true;
    }

    bool Number(std::int32_t& out) {
        while (IsScanSpace(*s_)) ++s_;
        bool negative = false;
        if (*s_ == '+' || *s_ == '-') {
            negative = *s_ == '-';
            ++s_;
        }
        if (*s_ < '0' || *s_ > '9') return false;
        constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
        std::int64_t v = 0;
        while (*s_ >= '0' && *s_ <= '9') {
            if (v <= kLimit) v = v * 10 + (*s_ - '0');
            ++s_;
        }
        if (negative) v = -v;
        if (v > std::numeric_limits<std::int32_t>::max()) v = std::numeric_limits<std::int32_t>::max();
        if (v < std::numeric_limits<std::int32_t>::min()) v = std::numeric_limits<std::int32_t>::min();
        out = static_cast<std::int32_t>(v);
        return true;
    }

private:
    const char* s_;
};

}  // namespace

std::string RemoveBlanks(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value)
        if (c != ' ') out += c;
    return out;
}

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
