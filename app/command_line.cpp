/*
 * Turns the flags /d=, /t= and /e= into the start values of the application object.
 * ParseCommandLine removes the leading character and passes each argument to ParseParam. The
 * values come from the lenient ScanFields; the strict ExactFields merely judges them, and just
 * when RequireExactPresets was called before parsing. Words that are no flags are collected in
 * DocumentArguments.
 */
#include "app/command_line.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "casewright_version.h"
#include "platform/time.h"
#include "platform/operator_text.h"
#include "portable/text.h"

// The extern declaration in app/casewright_app.h gives this constant external linkage; a
// namespace-scope const would otherwise be visible in this file alone.
const char* const kVersionText = CASEWRIGHT_VERSION_TEXT;

namespace {

// Scans up to three "%d" fields separated by sep after the two-character
// prefix; fields that cannot be read keep their presets, and so do all after
// them. Numbers beyond the range of int saturate, so that they count as out
// of range below.
void ScanFields(const char* parameter, char sep, int* fields[3]) {
    // For "d=15.3" the day becomes 15 and the month 3, while the year keeps its preset. Callers
    // have matched the two-character prefix, so starting at 2 stays within the text.
    const std::string_view text(parameter);
    std::size_t pos = 2;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != sep) return;
            ++pos;
        }
        std::int32_t value = 0;
        if (!platform::ScanDecimal(text, pos, value)) return;
        *fields[i] = value;
    }
}

// Reads exactly three fields of 1 to maxDigits[i] decimal digits separated by
// sep after the two-character prefix: no sign, no blank, nothing after.
bool ExactFields(std::string_view text, char sep, const int (&maxDigits)[3], int (&fields)[3]) {
    std::size_t pos = 2;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != sep) return false;
            ++pos;
        }
        const std::size_t start = pos;
        int value = 0;
        // The digit limit also keeps value from overflowing. In "d=015.3.2004" the day stops after
        // "01", and the next character is no separator, so the text is refused.
        while (pos < text.size() && pos - start < static_cast<std::size_t>(maxDigits[i]) && text[pos] >= '0' &&
               text[pos] <= '9')
            value = value * 10 + (text[pos++] - '0');
        if (pos == start) return false;
        fields[i] = value;
    }
    return pos == text.size();
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// "d=D.M.YYYY" naming a real day from 1970 to 2037.
bool IsExactDate(std::string_view text) {
    int f[3] = {0, 0, 0};
    const int digits[3] = {2, 2, 4};
    if (!ExactFields(text, '.', digits, f)) return false;
    const int day = f[0], month = f[1], year = f[2];
    // The month has to be checked before it serves as an index into days.
    if (year < 1970 || year > 2037 || month < 1 || month > 12 || day < 1) return false;
    const int days[12] = {31, IsLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return day <= days[month - 1];
}

// "t=H:M:S" within 0-23, 0-59, 0-59.
bool IsExactTime(std::string_view text) {
    int f[3] = {0, 0, 0};
    const int digits[3] = {2, 2, 2};
    // No lower bounds are needed, as ExactFields accepts no sign.
    return ExactFields(text, ':', digits, f) && f[0] <= 23 && f[1] <= 59 && f[2] <= 59;
}

}  // namespace

void CCasewrightCommandLineInfo::ParseParam(const char* parameter, bool isFlag, bool /*isLast*/) {
    if (!isFlag) {
        ParseStandard(parameter, isFlag);
        return;
    }
    // Just the first bad flag is remembered. Parsing goes on below in either case, so the start
    // values are set as for the window.
    if (ExactPresets && FirstPresetError.empty()) {
        if (std::strncmp(parameter, "d=", 2) == 0 && !IsExactDate(parameter))
            FirstPresetError = platform::ShownName(parameter) +
                               " is not a date: write d=D.M.YYYY with a real date from 1970 to 2037 (d=15.03.2004)";
        else if (std::strncmp(parameter, "t=", 2) == 0 && !IsExactTime(parameter))
            FirstPresetError = platform::ShownName(parameter) +
                               " is not a time: write t=H:M:S with hours 0-23, minutes and seconds 0-59 (t=14:05:09)";
    }
    if (std::strncmp(parameter, "d=", 2) == 0) {
        int day = 1, month = 1, year = 2000;
        int* fields[3] = {&day, &month, &year};
        ScanFields(parameter, '.', fields);
        // Each field falls back on its own: "d=32.5.2010" becomes 1 May 2010.
        if (day < 1 || day > 31) day = 1;
        if (month < 1 || month > 12) month = 1;
        if (year < 1970 || year > 2037) year = 2000;
        std::tm t{};
        // std::tm counts months from 0 and years from 1900, so 15.03.2004 is stored as 15, 2 and
        // 104.
        t.tm_mday = day;
        t.tm_mon = month - 1;
        t.tm_year = year - 1900;
        App.InitialDate = platform::MakeLocalTime(t);
        return;
    }
    if (std::strncmp(parameter, "t=", 2) == 0) {
        int hours = 0, minutes = 0, seconds = 0;
        int* fields[3] = {&hours, &minutes, &seconds};
        ScanFields(parameter, ':', fields);
        std::tm t{};
        // The date half is a fixed 1 January 2000; the incident's date is kept apart in
        // InitialDate.
        t.tm_mday = 1;
        t.tm_mon = 0;
        t.tm_year = 100;
        t.tm_hour = hours;
        t.tm_min = minutes;
        t.tm_sec = seconds;
        App.InitialTime = platform::MakeLocalTime(t);
    } else if (std::strncmp(parameter, "e=", 2) == 0) {
        // The text after "e=" is taken as it stands, and "e=" alone gives an empty code.
        App.InitialErrorCode = parameter + 2;
    }
    ParseStandard(parameter, isFlag);
}

void CCasewrightCommandLineInfo::ParseStandard(const char* parameter, bool isFlag) {
    // The class library's flags (print, DDE, automation) mean nothing here.
    if (!isFlag) App.DocumentArguments.emplace_back(parameter);
}

void CCasewrightCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // An empty argument is no flag and counts as a document, while a lone "-" becomes an empty
        // flag that has no effect.
        const bool isFlag = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        ParseParam(isFlag ? arg.c_str() + 1 : arg.c_str(), isFlag, i + 1 == arguments.size());
    }
}
