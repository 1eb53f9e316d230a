#include "platform/time.h"
#include "platform/linux/linux_internal.h"

#include <atomic>
#include <ctime>
#include <limits>

namespace platform {

CalendarTime detail::SystemNow() { return static_cast<CalendarTime>(std::time(nullptr)); }

bool LocalTime(CalendarTime t, std::tm& out) {
    if (t < std::numeric_limits<std::time_t>::min() || t > std::numeric_limits<std::time_t>::max()) return false;
    const std::time_t value = static_cast<std::time_t>(t);
    // The zone is read once; whoever changes TZ later calls tzset() itself.
    // Reading it on every call costs system calls per converted file time.
    static const bool zoneRead = (tzset(), true);
    (void)zoneRead;
    return localtime_r(&value, &out) != nullptr;
}

namespace {

// Counts the readings of the zone, so that what was learnt of an older one is not used.
std::atomic<unsigned> zoneReadings{1};

// An interval of calendar time around a converted instant, a day to either
// side, at both ends of which the zone has the instant's offset from UTC: no
// clock change lies in it (two within two days do not occur).
struct SteadyOffset {
    unsigned Reading = 0;
    std::int64_t From = 0;
    std::int64_t To = -1;
};
thread_local SteadyOffset steady;

bool SameWallClock(const std::tm& a, const std::tm& b) {
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

}  // namespace

void RefreshTimeZone() {
    tzset();
    ++zoneReadings;
}

CalendarTime MakeLocalTime(const std::tm& fields) {
    std::tm copy = fields;
    copy.tm_isdst = -1;
    const std::time_t t = std::mktime(&copy);
    return t == static_cast<std::time_t>(-1) ? kInvalidTime : static_cast<CalendarTime>(t);
}

namespace detail {

CalendarTime WallClockTime(std::int64_t utcSeconds) {
    // mktime of an instant's local time gives the instant back, except where
    // that wall-clock time occurs twice (the hour repeated when the clocks go
    // back): then the C library picks one of the two. Only those go to
    // mktime, which with TZ unset looks at the zone file on every call.
    const unsigned reading = zoneReadings.load(std::memory_order_relaxed);
    if (steady.Reading == reading && utcSeconds >= steady.From && utcSeconds <= steady.To) return utcSeconds;
    std::tm fields{};
    if (!LocalTime(utcSeconds, fields) || fields.tm_year < 0) return 0;
    constexpr std::int64_t kDay = 86400;
    std::tm before{};
    std::tm after{};
    if (fields.tm_sec > 59 || !LocalTime(utcSeconds - kDay, before) || !LocalTime(utcSeconds + kDay, after))
        return MakeLocalTime(fields);
    if (before.tm_gmtoff == fields.tm_gmtoff && after.tm_gmtoff == fields.tm_gmtoff) {
        if (before.tm_year >= 0) steady = SteadyOffset{reading, utcSeconds - kDay, utcSeconds + kDay};
        return utcSeconds;
    }
    // A clock change near: is there a second instant with the same wall clock?
    for (const std::tm* other : {&before, &after}) {
        if (other->tm_gmtoff == fields.tm_gmtoff) continue;
        const std::int64_t twin = utcSeconds + (fields.tm_gmtoff - other->tm_gmtoff);
        std::tm twinFields{};
        if (LocalTime(twin, twinFields) && twinFields.tm_gmtoff == other->tm_gmtoff &&
            SameWallClock(twinFields, fields))
            return MakeLocalTime(fields);
    }
    return utcSeconds;
}

}  // namespace detail

}  // namespace platform
