#include "platform/linux/linux_internal.h"

#include <ctime>
#include <limits>

namespace platform {

CalendarTime Now() { return static_cast<CalendarTime>(std::time(nullptr)); }

bool LocalTime(CalendarTime t, std::tm& out) {
    if (t < std::numeric_limits<std::time_t>::min() || t > std::numeric_limits<std::time_t>::max()) return false;
    const std::time_t value = static_cast<std::time_t>(t);
    // The zone is read once; whoever changes TZ later calls tzset() itself.
    // Reading it on every call costs system calls per converted file time.
    static const bool zoneRead = (tzset(), true);
    (void)zoneRead;
    return localtime_r(&value, &out) != nullptr;
}

void RefreshTimeZone() { tzset(); }

CalendarTime MakeLocalTime(const std::tm& fields) {
    std::tm copy = fields;
    copy.tm_isdst = -1;
    const std::time_t t = std::mktime(&copy);
    return t == static_cast<std::time_t>(-1) ? kInvalidTime : static_cast<CalendarTime>(t);
}

namespace detail {

CalendarTime WallClockTime(std::int64_t utcSeconds) {
    std::tm fields{};
    if (!LocalTime(utcSeconds, fields) || fields.tm_year < 0) return 0;
    return MakeLocalTime(fields);
}

}  // namespace detail

}  // namespace platform
