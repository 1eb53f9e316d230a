#include "platform/time.h"
#include "platform/win32/win32_internal.h"

#include <cstdint>
#include <ctime>

namespace platform {

CalendarTime detail::SystemNow() { return static_cast<CalendarTime>(_time64(nullptr)); }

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

bool LocalFields(const FILETIME& time, std::tm& fields) {
    // SystemTimeToTzSpecificLocalTime applies the daylight-saving rule of the
    // date converted; FileTimeToLocalFileTime would apply today's, which puts
    // a winter file an hour off in summer. Neither has the C runtime's limit
    // at 1970.
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    fields = std::tm{};
    fields.tm_year = local.wYear - 1900;
    fields.tm_mon = local.wMonth - 1;
    fields.tm_mday = local.wDay;
    fields.tm_hour = local.wHour;
    fields.tm_min = local.wMinute;
    fields.tm_sec = local.wSecond;
    fields.tm_wday = local.wDayOfWeek;
    fields.tm_isdst = -1;
    return true;
}

std::int64_t UnixSeconds(const FILETIME& time) {
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kEpochTicks = 116444736000000000;  // 1601-01-01 to 1970-01-01 in 100 ns
    const std::uint64_t raw = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    const std::int64_t ticks = static_cast<std::int64_t>(raw) - kEpochTicks;
    return ticks >= 0 ? ticks / kTicksPerSecond : -((-ticks + kTicksPerSecond - 1) / kTicksPerSecond);
}

CalendarTime WallClockTime(const FILETIME& time) {
    std::tm fields{};
    if (!LocalFields(time, fields) || fields.tm_year < 0) return 0;
    return MakeLocalTime(fields);
}

}  // namespace detail

}  // namespace platform
