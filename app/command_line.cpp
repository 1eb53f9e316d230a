#include "app/command_line.h"

#include <climits>
#include <cstring>

#include "casewright_version.h"

const char* const kVersionText = CASEWRIGHT_VERSION_TEXT;

namespace {

// Reads one "%d" field as scanf does: white space, an optional sign, digits.
// Returns false (leaving value alone) when no digit follows. Values beyond the
// range of int are clamped, so that they count as out of range below.
bool ScanInt(const char*& p, int& value) {
    const char* s = p;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    if (*s < '0' || *s > '9') return false;
    long long v = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        if (v <= INT_MAX) v = v * 10 + (*s - '0');
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    value = static_cast<int>(v);
    p = s;
    return true;
}

// Scans up to three numbers separated by sep after the two-character prefix;
// fields that cannot be read keep their presets, and so do all after them.
void ScanFields(const char* parameter, char sep, int* fields[3]) {
    const char* p = parameter + 2;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != sep) return;
            ++p;
        }
        if (!ScanInt(p, *fields[i])) return;
    }
}

}  // namespace

void CCasewrightCommandLineInfo::ParseParam(const char* parameter, bool isFlag, bool /*isLast*/) {
    if (!isFlag) {
        ParseStandard(parameter, isFlag);
        return;
    }
    if (std::strncmp(parameter, "d=", 2) == 0) {
        int day = 1, month = 1, year = 2000;
        int* fields[3] = {&day, &month, &year};
        ScanFields(parameter, '.', fields);
        if (day < 1 || day > 31) day = 1;
        if (month < 1 || month > 12) month = 1;
        if (year < 1970 || year > 2037) year = 2000;
        std::tm t{};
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
        t.tm_mday = 1;
        t.tm_mon = 0;
        t.tm_year = 100;
        t.tm_hour = hours;
        t.tm_min = minutes;
        t.tm_sec = seconds;
        App.InitialTime = platform::MakeLocalTime(t);
    } else if (std::strncmp(parameter, "e=", 2) == 0) {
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
        const bool isFlag = !arg.empty() && (arg[0] == '-' || arg[0] == '/');
        ParseParam(isFlag ? arg.c_str() + 1 : arg.c_str(), isFlag, i + 1 == arguments.size());
    }
}
