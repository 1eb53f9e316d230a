// strftime for the conversions the reports use, with the English names of
// the "C" locale whatever locale the process runs in.
#include "portable/time_format.h"

namespace platform {

namespace {

// Indexed directly by tm_wday and tm_mon, which count from 0 with Sunday and January first, so the
// order must stay.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Full or three-letter name of table[index]; "?" for an index out of range.
void AppendName(std::string& out, const char* const* table, int count, int index, bool abbreviated) {
    if (index < 0 || index >= count) {
        out += '?';
        return;
    }
    const std::string name = table[index];
    out += abbreviated ? name.substr(0, 3) : name;
}

// value in decimal, zero-padded to width digits.
void AppendNumber(std::string& out, long long value, int width) {
    // The sign is written apart from the digits so that the zeros land between them: -5 at width 2
    // gives "-05". A number wider than width is written whole.
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (value < 0) out += '-';
    // The comparison also guards the subtraction, which is unsigned and would wrap for a longer
    // number.
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

std::string FormatTime(const char* pattern, const std::tm& fields, std::size_t maxLength) {
    std::string out;
    if (pattern == nullptr) return out;
    // Widened before adding, so that a tm_year near the limit of int cannot overflow.
    const long long year = 1900LL + fields.tm_year;
    for (const char* p = pattern; *p != '\0'; ++p) {
        // A '%' as the last character has no conversion and is copied. Reading p[1] is fine
        // because *p is not the terminator.
        if (*p != '%' || p[1] == '\0') {
            out += *p;
            continue;
        }
        // Leaves p on the conversion character; the loop's own step then moves past it.
        const char conversion = *++p;
        switch (conversion) {
        case 'a':
            AppendName(out, kDayNames, 7, fields.tm_wday, true);
            break;
        case 'A':
            AppendName(out, kDayNames, 7, fields.tm_wday, false);
            break;
        case 'b':
            AppendName(out, kMonthNames, 12, fields.tm_mon, true);
            break;
        case 'B':
            AppendName(out, kMonthNames, 12, fields.tm_mon, false);
            break;
        case 'd':
            AppendNumber(out, fields.tm_mday, 2);
            break;
        case 'H':
            AppendNumber(out, fields.tm_hour, 2);
            break;
        case 'I':
            // Hours 0 and 12 both read 12, and 13 reads 01.
            AppendNumber(out, fields.tm_hour % 12 == 0 ? 12 : fields.tm_hour % 12, 2);
            break;
        case 'j':
            // tm_yday counts from 0, so January 1 is written 001.
            AppendNumber(out, fields.tm_yday + 1LL, 3);
            break;
        case 'm':
            AppendNumber(out, fields.tm_mon + 1LL, 2);
            break;
        case 'M':
            AppendNumber(out, fields.tm_min, 2);
            break;
        case 'p':
            out += fields.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'S':
            AppendNumber(out, fields.tm_sec, 2);
            break;
        case 'y':
            // The remainder of a negative year is negative; adding 100 brings it back into 0 to
            // 99, so year -1 gives 99.
            AppendNumber(out, (year % 100 + 100) % 100, 2);
            break;
        case 'Y':
            AppendNumber(out, year, 1);
            break;
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += conversion;
            break;
        }
    }
    // Checked on the finished text, so the result is whole or empty, never cut short. A length of
    // exactly maxLength is kept.
    if (out.size() > maxLength) out.clear();
    return out;
}

}  // namespace platform
