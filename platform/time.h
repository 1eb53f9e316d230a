// The program's clock and local time: calendar time, the test clock, the
// conversions between calendar time and local broken-down time by the C
// library's rules (TZ honoured). One implementation per operating system
// (platform/*/time_*.cpp) plus the shared clock and local-time code in
// platform/common.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform {

// ---------------------------------------------------------------------------
// Calendar time: seconds since 1970-01-01 00:00 UTC, 64 bits wide.
// ---------------------------------------------------------------------------
using CalendarTime = std::int64_t;

// The value the runtime's mktime gives for a date it cannot represent.
constexpr CalendarTime kInvalidTime = -1;

// The current calendar time: the system's clock, or the test clock while one
// is set.
CalendarTime Now();

// Tests run the program at a date and time of their choosing: from this call
// on, Now() starts at now and goes on a second per second of the steady
// clock (so code that waits for the next second still gets it). Nothing in
// the program itself sets it.
void SetTestClock(CalendarTime now);
// Back to the system's clock.
void ClearTestClock();

// Local broken-down time of t (the C library's rules, TZ honoured).
// False when t cannot be converted.
bool LocalTime(CalendarTime t, std::tm& out);

// mktime on a copy of fields with tm_isdst = -1, so that the local rules
// decide daylight saving. Out-of-range fields are carried by the calendar
// arithmetic. Returns kInvalidTime when the date cannot be represented.
CalendarTime MakeLocalTime(const std::tm& fields);

// The one instant a local date and time of day stands for, by the local rules
// (those LocalTime follows): a wall-clock time that occurs twice (the hour
// repeated when the clocks go back) is its first occurrence, as the clock
// showed it first; one that does not occur (the hour skipped when they go
// forward) is read with the UTC offset in force before the change, so 02:30
// in the hour skipped at 02:00 is 03:30 of the new time. The date, time of
// day and year fields are used (out-of-range values carried as by
// MakeLocalTime), tm_isdst is not. kInvalidTime when it cannot be formed.
CalendarTime ReadLocalTime(const std::tm& fields);

// Reads the local time zone's rules anew (TZ and the system's zone file), so
// that a change made since is used from now on. The conversions above read
// them once and then keep them: the report job calls this once per report.
void RefreshTimeZone();

}  // namespace platform
