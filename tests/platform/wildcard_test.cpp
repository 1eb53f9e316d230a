#include "portable/wildcard.h"

#include <gtest/gtest.h>

namespace {

struct WildcardCase {
    const char* Pattern;
    const char* Name;
    bool Matches;
};

const WildcardCase kWildcardCases[] = {
    {"*", "report.txt", true},
    {"*", "README", true},
    {"*", ".", true},
    {"*.*", "report.txt", true},
    {"*.*", "README", true},  // "*.*" matches names without a dot too
    {"*.*", ".profile", true},
    {"*.*", "..", true},
    {"*.log", "trace.log", true},
    {"*.log", "trace.LOG", true},  // ASCII case does not count
    {"*.LOG", "Trace.log", true},
    {"*.log", "trace.log.1", false},
    {"*.log", "tracelog", false},
    {"*.log", ".log", true},
    {"trace.*", "trace", true},  // a final ".*" also matches where the name ends
    {"trace.*", "trace.log", true},
    {"trace.*", "tracer", false},
    {"*.", "README", true},  // "*." matches names without a dot
    {"*.", "report.txt", false},
    {"readme.", "README", true},
    {"?", "a", true},
    {"?", "ab", false},
    {"a?.log", "a1.log", true},
    {"a?.log", "a.log", false},  // '?' stands for exactly one character
    {"a?.log", "a12.log", false},
    {"a??.log", "a12.log", true},
    {"*a*b*", "xxaxxbxx", true},
    {"*a*b*", "xxbxxaxx", false},
    {"**", "x", true},
    {"*?", "", false},
    {"a*", "A", true},
    {"log_2024*.txt", "LOG_20240315.TXT", true},
    {"report.txt", "REPORT.TXT", true},
    {"report.txt", "report.txt2", false},
    {".", ".", true},
    {"..", "..", true},
    {".", "..", false},
    {"\xC4*", "\xC4rger", true},  // bytes beyond ASCII compare as they are
    {"\xC4*", "\xE4rger", false},
    {"", "name", false},
};

TEST(WildcardMatch, Table) {
    for (const auto& c : kWildcardCases)
        EXPECT_EQ(platform::WildcardMatch(c.Pattern, c.Name), c.Matches) << c.Pattern << " vs " << c.Name;
}

}  // namespace
