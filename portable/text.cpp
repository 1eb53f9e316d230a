/*
 * Cleans, scans and converts byte strings by fixed ASCII and Unicode rules, keeping no state
 * between calls. One decoder, Utf8SequenceAt, decides what a well-formed sequence is for both
 * IsValidUtf8 and MaskControls, so the two cannot disagree. Utf16LeToUtf8 joins surrogate pairs
 * into code points and passes them to AppendUtf8 for encoding. ScanDecimal does the number
 * reading; AsciiToInt turns its failure into 0.
 */
#include "portable/text.h"

#include <algorithm>
#include <limits>

namespace platform {

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    // The size test must come first: this form of std::equal reads as many bytes of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ToUpperAscii(x) == ToUpperAscii(y); });
}

// Text made only of blanks is used up by the first loop. The result points into the caller's
// bytes, which must outlive it.
std::string_view TrimBlanks(std::string_view s, std::string_view blanks) {
    while (!s.empty() && blanks.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
    while (!s.empty() && blanks.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
    return s;
}

void MaskControlBytes(std::string& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        // Without the cast, a byte such as 0xE9 would be negative where char is signed and would
        // be masked as a control.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) text[i] = '?';
    }
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code
// point; 0 when none starts there.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i, std::uint32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop reads the following bytes, so a sequence cut off by the end of text
    // counts as malformed.
    if (i + len > text.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

}  // namespace

std::string MaskControls(std::string_view text, bool utf8, bool keepLineEnds) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += (c < 0x20 || c == 0x7F) && !(keepLineEnds && c == '\n') ? '?' : static_cast<char>(c);
            ++i;
            continue;
        }
        if (!utf8) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = Utf8SequenceAt(text, i, cp);
        if (len == 0) {
            // Only this one byte is consumed, so decoding resumes at the next. A stray 0x85
            // becomes '?', a stray 0xE9 is copied.
            out += c <= 0x9F ? '?' : static_cast<char>(c);
            ++i;
        } else {
            // ASCII was handled above and overlong forms are rejected, so cp is at least 0x80 and
            // this test picks exactly the C1 controls.
            if (cp <= 0x9F)
                out += '?';
            else
                out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

namespace {

bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ScanDecimal(std::string_view text, std::size_t& pos, std::int32_t& value) {
    std::size_t i = pos;
    while (i < text.size() && IsScanSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i])) return false;
    // Past 2^31 the digits no longer change the result, only its sign does.
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t v = 0;
    // Digits past the limit are still consumed, so pos ends after the whole number, while v stays
    // far inside 64 bits.
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (v <= kMax + 1) v = v * 10 + (text[i] - '0');
    if (negative) v = -v;
    value = static_cast<std::int32_t>(std::clamp(v, kMin, kMax));
    pos = i;
    return true;
}

std::int32_t AsciiToInt(std::string_view text) {
    std::size_t pos = 0;
    std::int32_t value = 0;
    return ScanDecimal(text, pos, value) ? value : 0;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t len = Utf8SequenceAt(text, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// The caller must keep surrogates out, as Utf16LeToUtf8 does; they would be encoded like other
// values. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        // i + 3 is the last byte of the second unit, so a high surrogate at the end of the text
        // falls through to the replacement below.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step over the second
            // unit adds to the loop's own.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace platform
