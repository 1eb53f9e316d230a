// A local date and time of day read as the one instant it stands for, with
// nothing but LocalTime: the C library's mktime decides a time the clocks
// show twice, or skip, each in its own way.
#include "platform/time.h"

#include <initializer_list>

namespace platform {

namespace {

constexpr std::int64_t kDay = 86400;

// Days from 1970-01-01 to the given day of the Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The wall-clock fields counted as if they were UTC; months beyond the year
// and days, hours, minutes and seconds beyond their ranges carry on.
std::int64_t WallSeconds(const std::tm& fields) {
    std::int64_t year = fields.tm_year + std::int64_t{1900};
    std::int64_t month = fields.tm_mon;
    year += month / 12;
    month %= 12;
    if (month < 0) {
        month += 12;
        --year;
    }
    return (DaysFromCivil(year, month + 1, 1) + fields.tm_mday - 1) * kDay + fields.tm_hour * std::int64_t{3600} +
           fields.tm_min * std::int64_t{60} + fields.tm_sec;
}

// How far the local wall clock is ahead of UTC at t.
bool OffsetAt(CalendarTime t, std::int64_t& offset) {
    std::tm local{};
    if (!LocalTime(t, local)) return false;
    offset = WallSeconds(local) - t;
    return true;
}

}  // namespace

CalendarTime ReadLocalTime(const std::tm& fields) {
    const std::int64_t wall = WallSeconds(fields);
    // The offsets a day before and a day after: at most one clock change
    // lies between them, and every instant that shows this wall clock has
    // one of them.
    std::int64_t before = 0;
    std::int64_t after = 0;
    if (!OffsetAt(wall - kDay, before) || !OffsetAt(wall + kDay, after)) return MakeLocalTime(fields);
    bool found = false;
    CalendarTime first = 0;
    for (const std::int64_t offset : {before, after}) {
        const CalendarTime t = wall - offset;
        std::int64_t actual = 0;
        if (OffsetAt(t, actual) && actual == offset && (!found || t < first)) {
            first = t;
            found = true;
        }
    }
    if (found) return first;
    // No instant shows it: the clocks skipped it.
    return wall - before;
}

}  // namespace platform
