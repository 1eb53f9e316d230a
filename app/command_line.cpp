#include "app/command_line.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "casewright_version.h"
#include "platform/text.h"

const char* const kVersionText = CASEWRIGHT_VERSION_TEXT;

namespace {

// Scans up to three "%d" fields separated by sep after the two-character
// prefix; fields that cannot be read keep their presets, and so do all after
// them. Numbers beyond the range of int saturate, so that they count as out
// of range below.
void ScanFields(const char* parameter, char sep, int* fields[3]) {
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
