// The text helpers every layer shares: the atoi rule (Report.ini numbers,
// the processor's speed and count texts), the "%d" scan (command line,
// AddDirs values), ASCII case, blanks and the UTF forms.
#include "portable/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace std::string_literals;

constexpr std::size_t kNoNumber = std::string::npos;

struct NumberCase {
    std::string Text;
    std::int32_t Value;  // what atoi gives
    std::size_t End;     // where the scan ends; kNoNumber: no digit, the scan fails
};

const NumberCase kNumberCases[] = {
    {"0", 0, 1},
    {"2400 MHz", 2400, 4},
    {"  -12x", -12, 5},
    {"+7", 7, 2},
    {"007", 7, 3},
    {"", 0, kNoNumber},
    {"MHz", 0, kNoNumber},
    {"+-5", 0, kNoNumber},
    {"- 5", 0, kNoNumber},  // the sign must stand right before the digits
    {"0x10", 0, 1},
    {" \t\n\v\f\r5", 5, 7},  // white space is ' ' and '\t' to '\r'
    {"\xA0"
     "5",
     0, kNoNumber},  // a byte above ASCII is no white space
    {"12\0"
     "3"s,
     12, 2},
    {"2147483647", INT_MAX, 10},
    {"2147483648", INT_MAX, 10},
    {"21474836480", INT_MAX, 11},
    {"99999999999999999999", INT_MAX, 20},
    {"-2147483648", INT_MIN, 11},
    {"-2147483649", INT_MIN, 11},
    {"-21474836480", INT_MIN, 12},
    {"-99999999999999999999", INT_MIN, 21},
};

TEST(AsciiToInt, ReadsLikeAtoiAndSaturates) {
    for (const NumberCase& c : kNumberCases) EXPECT_EQ(platform::AsciiToInt(c.Text), c.Value) << c.Text;
}

// The "%d" scan gives atoi's value where there is a number, and where it ended.
TEST(ScanDecimal, GivesTheValueOfAtoiAndItsEnd) {
    for (const NumberCase& c : kNumberCases) {
        std::size_t pos = 0;
        std::int32_t value = 12345;
        const bool found = platform::ScanDecimal(c.Text, pos, value);
        ASSERT_EQ(found, c.End != kNoNumber) << c.Text;
        if (found) {
            EXPECT_EQ(value, c.Value) << c.Text;
            EXPECT_EQ(pos, c.End) << c.Text;
        } else {
            EXPECT_EQ(value, 12345) << c.Text;  // untouched
            EXPECT_EQ(pos, 0u) << c.Text;
        }
    }
}

TEST(ScanDecimal, StartsAndEndsWhereTheCallerSays) {
    const std::string text = "d=15.06.2021";
    std::size_t pos = 2;
    std::int32_t value = 0;
    ASSERT_TRUE(platform::ScanDecimal(text, pos, value));
    EXPECT_EQ(value, 15);
    EXPECT_EQ(pos, 4u);
    ASSERT_EQ(text[pos++], '.');
    ASSERT_TRUE(platform::ScanDecimal(text, pos, value));
    EXPECT_EQ(value, 6);
    pos = text.size();
    EXPECT_FALSE(platform::ScanDecimal(text, pos, value));
    EXPECT_EQ(pos, text.size());
    pos = 1;  // at '='
    EXPECT_FALSE(platform::ScanDecimal(text, pos, value));
    EXPECT_EQ(pos, 1u);
}

TEST(AsciiCase, OnlyTheAsciiLettersFold) {
    EXPECT_EQ(platform::ToUpperAscii('a'), 'A');
    EXPECT_EQ(platform::ToUpperAscii('z'), 'Z');
    EXPECT_EQ(platform::ToUpperAscii('Q'), 'Q');
    for (char c : {'`', '{', '@', '[', '5', '\xE9', '\0'}) EXPECT_EQ(platform::ToUpperAscii(c), c) << int(c);

    struct Case {
        std::string A, B;
        bool Equal;
    };
    const Case cases[] = {
        {"UNC", "unc", true},     {"ReportSettings", "REPORTSETTINGS", true},
        {"", "", true},           {"a", "ab", false},
        {"[", "{", false},  // 0x5B and 0x7B differ by the case bit, but are no letters
        {"@", "`", false},        {"\xE9t\xE9", "\xC9T\xC9", false},  // Latin-1 letters keep their case
        {"a\0b"s, "A\0B"s, true}, {"a\0b"s, "a"s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::EqualsAsciiNoCase(c.A, c.B), c.Equal) << c.A << " / " << c.B;
}

TEST(TrimBlanks, EachFormatItsOwnBlanks) {
    const std::string_view registry = " \t";
    const std::string_view profile = " \t\v\f\x1a";
    struct Case {
        std::string Text;
        std::string_view Blanks;
        std::string Trimmed;
    };
    const Case cases[] = {
        {" \tvalue\t ", registry, "value"},
        {" \tvalue\t ", profile, "value"},
        {"\vvalue\f", registry, "\vvalue\f"},
        {"\vvalue\f", profile, "value"},
        {"\x1avalue\x1a", profile, "value"},
        {"\x1avalue\x1a", registry, "\x1avalue\x1a"},
        {"\r value \n", profile, "\r value \n"},  // line ends are no blanks
        {"a  b", registry, "a  b"},
        {" \t ", registry, ""},
        {"", profile, ""},
        {" \0 "s, profile, "\0"s},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::TrimBlanks(c.Text, c.Blanks), c.Trimmed) << c.Text;
}

TEST(MaskControlBytes, OnlyControlBytesFromTheGivenIndex) {
    struct Case {
        std::string Text;
        std::size_t From;
        std::string Masked;
    };
    const Case cases[] = {
        {"a\nb\r\tc", 0, "a?b??c"},
        {"\x1f\x20\x7e\x7f", 0, "? ~?"},
        {"\0"s, 0, "?"},
        {"\xc3\xa9\x80\xff", 0, "\xc3\xa9\x80\xff"},  // bytes above ASCII stay: UTF-8 names keep their letters
        {"\t\t\t", 1, "\t??"},
        {"\t", 5, "\t"},
    };
    for (const Case& c : cases) {
        std::string text = c.Text;
        platform::MaskControlBytes(text, c.From);
        EXPECT_EQ(text, c.Masked) << c.Text;
    }
}

// Names on their way to a terminal: no line of their own, no escape sequence.
TEST(MaskControls, ControlCharactersBecomeQuestionMarks) {
    struct Case {
        std::string Text;
        bool Utf8;
        bool KeepLineEnds;
        std::string Masked;
    };
    const Case cases[] = {
        {"evil\nReady\nArchive: x.zip\nx.log", true, false, "evil?Ready?Archive: x.zip?x.log"},
        {"a\nb\r\n", true, true, "a\nb?\n"},
        {"\x1b[31mred\x07\x7f", true, false, "?[31mred??"},
        {"\0"s, true, false, "?"},
        {"\xc2\x9b"
         "2J\xc2\x85\xc2\x80\xc2\x9f",
         true, false, "?2J???"},  // C1 as UTF-8: one '?' each
        {"\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true, false,
         "\xc2\xa0\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},  // letters and signs above U+009F stay
        {"\x9b"
         "2J\x80\xa0\xff",
         true, false, "?2J?\xa0\xff"},  // stray C1 bytes too, other stray bytes stay
        {"\xc2", true, false, "\xc2"},
        {"\xc2\x9b"
         "\x80\xe9",
         false, false, "\xc2\x9b\x80\xe9"},  // an ANSI code page: letters
        {"\x1b\x7f\n", false, true, "??\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::MaskControls(c.Text, c.Utf8, c.KeepLineEnds), c.Masked) << c.Text;
}

TEST(CutAtNul, EndsAtTheFirstNul) {
    EXPECT_EQ(platform::CutAtNul("GenuineIntel\0\0\0"s), "GenuineIntel");
    EXPECT_EQ(platform::CutAtNul("\0tail"s), "");
    EXPECT_EQ(platform::CutAtNul("no nul"), "no nul");
}

TEST(Utf16LeToUtf8, PairsLoneSurrogatesAndOddBytes) {
    struct Case {
        std::string Bytes;
        std::string Utf8;
    };
    const Case cases[] = {
        {"A\0"s, "A"},
        {"\xE9\0"s, "\xC3\xA9"},
        {"\xAC\x20"s, "\xE2\x82\xAC"},              // U+20AC
        {"\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},  // U+1F600 as a surrogate pair
        {"\x3D\xD8"
         "A\0"s,
         "\xEF\xBF\xBD"
         "A"},                          // a high surrogate without its low one
        {"\x00\xDE"s, "\xEF\xBF\xBD"},  // a low surrogate alone
        {"\x3D\xD8"s, "\xEF\xBF\xBD"},  // a high surrogate at the end
        {"A\0B"s, "A"},                 // an odd last byte
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::Utf16LeToUtf8(c.Bytes), c.Utf8) << c.Utf8;
}

TEST(IsValidUtf8, WellFormedOnly) {
    struct Case {
        std::string Text;
        bool Valid;
    };
    const Case cases[] = {
        {"", true},
        {"report.log", true},
        {"\xC3\xA9t\xC3\xA9.log", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},  // a surrogate
        {"\xC3", false},          // cut short
        {"\x80", false},          // a continuation byte alone
        {"\xE9t\xE9", false},     // Latin-1
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsValidUtf8(c.Text), c.Valid) << c.Text;
}

}  // namespace
