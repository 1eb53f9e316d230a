#include "platform/win32/win32_internal.h"

#include <ctime>

namespace platform {

CalendarTime Now() { return static_cast<CalendarTime>(_time64(nullptr)); }

bool LocalTime(CalendarTime t, std::tm& out) {
    const __time64_t value = t;
    // The zone is read once; whoever changes TZ later calls _tzset() itself.
    // Reading it on every call costs system calls per converted file time.
    static const bool zoneRead = (_tzset(), true);
    (void)zoneRead;
    return _localtime64_s(&out, &value) == 0;
}

void RefreshTimeZone() { _tzset(); }

CalendarTime MakeLocalTime(const std::tm& fields) {
    std::tm copy = fields;
    copy.tm_isdst = -1;
    const __time64_t t = _mktime64(&copy);
    return t == -1 ? kInvalidTime : static_cast<CalendarTime>(t);
}

namespace detail {

CalendarTime WallClockTime(const FILETIME& time) {
    // SystemTimeToTzSpecificLocalTime applies the daylight-saving rule of the
    // date converted; FileTimeToLocalFileTime would apply today's, which puts
    // a winter file an hour off in summer.
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return 0;
    if (local.wYear < 1900) return 0;
    std::tm fields{};
    fields.tm_year = local.wYear - 1900;
    fields.tm_mon = local.wMonth - 1;
    fields.tm_mday = local.wDay;
    fields.tm_hour = local.wHour;
    fields.tm_min = local.wMinute;
    fields.tm_sec = local.wSecond;
    return MakeLocalTime(fields);
}

}  // namespace detail

}  // namespace platform
