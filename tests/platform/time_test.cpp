/*
 * Checks the calendar functions of the platform layer against fixed dates. The formatting tests
 * hand a std::tm, filled by hand or through Fields, straight to FormatTime, so no time zone takes
 * part. The calendar tests send fields through MakeLocalTime to a count and back through
 * LocalTime, then compare the formatted text, which makes them independent of the machine's zone.
 * Two tests change state of the whole process, the C locale and the test clock, and put it back
 * before they end.
 */
#include "platform/time.h"
#include "portable/time_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <ctime>
#include <string>
#include <thread>

namespace {

// Takes the year and month as people write them: 2024 and 3 become tm_year 124 and tm_mon 2.
// Nothing is checked or normalised, so month 13 passes through as tm_mon 12. Weekday and yearDay
// are not derived from the date; a test that formats them must pass them, yearDay counted from 0.
// tm_isdst stays 0, for summer dates too.
std::tm Fields(int year, int month, int day, int hour, int minute, int second, int weekday = 0, int yearDay = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    t.tm_yday = yearDay;
    return t;
}

// Expected is the complete result, so text around a conversion and unknown conversions must come
// through unchanged.
struct FormatCase {
    const char* Pattern;
    const char* Expected;
};

// Sunday, 3 March 2024, 09:05:07, day 63 of the year.
const FormatCase kMorningCases[] = {
    {"%a", "Sun"},
    {"%A", "Sunday"},
    {"%b", "Mar"},
    {"%B", "March"},
    {"%d", "03"},
    {"%H", "09"},
    {"%I", "09"},
    {"%j", "063"},
    {"%m", "03"},
    {"%M", "05"},
    {"%p", "AM"},
    {"%S", "07"},
    {"%y", "24"},
    {"%Y", "2024"},
    {"%%", "%"},
    {"100%", "100%"},
    {"%Q %Z", "%Q %Z"},
    {"", ""},
    {"no conversion", "no conversion"},
    {"%A, %B %d, %Y", "Sunday, March 03, 2024"},
    {"%H:%M:%S", "09:05:07"},
    {"%m/%d/%y %H:%M ", "03/03/24 09:05 "},
    {"IncidentReport_%d%m_%H%M%S.zip", "IncidentReport_0303_090507.zip"},
};

TEST(FormatTime, Conversions) {
    // The year day counts from 0: 31 days of January, 29 of February and 2 of March give 62, which
    // %j shows as 063.
    const std::tm t = Fields(2024, 3, 3, 9, 5, 7, 0, 62);
    for (const auto& c : kMorningCases) EXPECT_EQ(platform::FormatTime(c.Pattern, t), c.Expected) << c.Pattern;
}

TEST(FormatTime, NamesAndTwelveHourClock) {
    const char* const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    for (int i = 0; i < 7; ++i) {
        // Everything but the weekday stays 0, even the day of the month, so the name has to come
        // from tm_wday alone and not from a recomputed date.
        std::tm t{};
        t.tm_wday = i;
        EXPECT_EQ(platform::FormatTime("%A", t), days[i]);
        EXPECT_EQ(platform::FormatTime("%a", t), std::string(days[i]).substr(0, 3));
    }
    for (int i = 0; i < 12; ++i) {
        std::tm t{};
        t.tm_mon = i;
        EXPECT_EQ(platform::FormatTime("%B", t), months[i]);
        EXPECT_EQ(platform::FormatTime("%b", t), std::string(months[i]).substr(0, 3));
    }
    // Hours 0 and 12 both show as 12, told apart by AM and PM; 13 starts again at 01.
    const struct {
        int Hour;
        const char* Expected;
    } hours[] = {{0, "12 AM 00"},  {1, "01 AM 01"},  {11, "11 AM 11"},
                 {12, "12 PM 12"}, {13, "01 PM 13"}, {23, "11 PM 23"}};
    for (const auto& h : hours) {
        std::tm t{};
        t.tm_hour = h.Hour;
        EXPECT_EQ(platform::FormatTime("%I %p %H", t), h.Expected);
    }
    EXPECT_EQ(platform::FormatTime("%y %Y", Fields(2000, 1, 1, 0, 0, 0)), "00 2000");
    EXPECT_EQ(platform::FormatTime("%y %Y", Fields(1999, 1, 1, 0, 0, 0)), "99 1999");
    // The last day of a year that is no leap year: 364 counted from 0 is shown as 365.
    EXPECT_EQ(platform::FormatTime("%j", Fields(2023, 12, 31, 0, 0, 0, 0, 364)), "365");
}

// The limit counts characters without a terminating NUL: the file name has 30, so 30 is enough and
// 29 is not. A result that does not fit is dropped whole, never cut short.
TEST(FormatTime, ResultLongerThanTheBufferIsEmpty) {
    const std::tm t = Fields(2024, 3, 15, 14, 5, 9);
    const char* pattern = "IncidentReport_%d%m_%H%M%S.zip";
    EXPECT_EQ(platform::FormatTime(pattern, t, 31), "IncidentReport_1503_140509.zip");
    EXPECT_EQ(platform::FormatTime(pattern, t, 30), "IncidentReport_1503_140509.zip");
    EXPECT_EQ(platform::FormatTime(pattern, t, 29), "");
    EXPECT_EQ(platform::FormatTime("%B", t, 5), "March");
    EXPECT_EQ(platform::FormatTime("%B", t, 4), "");
    EXPECT_EQ(platform::FormatTime(std::string(200, 'x').c_str(), t), "");  // default buffer of 128
    EXPECT_EQ(platform::FormatTime(std::string(127, 'x').c_str(), t), std::string(127, 'x'));
}

TEST(FormatTime, EnglishNamesInEveryLocale) {
    // Linux and Windows spell locale names differently, so both forms are listed and those the
    // system does not know are skipped.
    const char* const locales[] = {"de_DE.UTF-8",         "de_DE.utf8",         "fr_FR.UTF-8", "es_ES.UTF-8",
                                   "German_Germany.1252", "French_France.1252", "de-DE",       "fr-FR"};
    const std::tm t = Fields(2024, 3, 3, 21, 5, 7, 0, 62);
    // Without this count the test would pass without checking anything on a machine that has none
    // of the locales.
    int tried = 0;
    for (const char* name : locales) {
        if (std::setlocale(LC_ALL, name) == nullptr) continue;
        ++tried;
        EXPECT_EQ(platform::FormatTime("%a %A %b %B %p", t), "Sun Sunday Mar March PM") << name;
    }
    // The locale belongs to the whole process; left German or French it would reach the tests that
    // run later.
    std::setlocale(LC_ALL, "C");
    EXPECT_GT(tried, 0) << "no locale other than C is installed (script/setup generates de_DE.UTF-8)";
}

TEST(CalendarTime, MakeLocalTimeCarriesOutOfRangeFields) {
    std::tm out{};
    // 31 April is 1 May.
    ASSERT_TRUE(platform::LocalTime(platform::MakeLocalTime(Fields(2021, 4, 31, 12, 0, 0)), out));
    EXPECT_EQ(platform::FormatTime("%Y-%m-%d %H:%M:%S", out), "2021-05-01 12:00:00");
    // 25:00 is 01:00 of the next day.
    ASSERT_TRUE(platform::LocalTime(platform::MakeLocalTime(Fields(2021, 6, 30, 25, 0, 0)), out));
    EXPECT_EQ(platform::FormatTime("%Y-%m-%d %H:%M:%S", out), "2021-07-01 01:00:00");
    // Month 13 is January of the next year; second 60 the next minute.
    ASSERT_TRUE(platform::LocalTime(platform::MakeLocalTime(Fields(2021, 13, 1, 23, 59, 60)), out));
    // The fields went in with year day 0, which would print as 001; 002 shows that the conversion
    // worked the year day out anew.
    EXPECT_EQ(platform::FormatTime("%Y-%m-%d %H:%M:%S %a %j", out), "2022-01-02 00:00:00 Sun 002");
}

TEST(CalendarTime, LocalTimeAndMakeLocalTimeRoundTrip) {
    const std::tm fields = Fields(2024, 7, 14, 10, 30, 15);
    const platform::CalendarTime t = platform::MakeLocalTime(fields);
    ASSERT_NE(t, platform::kInvalidTime);
    std::tm back{};
    ASSERT_TRUE(platform::LocalTime(t, back));
    EXPECT_EQ(platform::FormatTime("%Y-%m-%d %H:%M:%S %A", back), "2024-07-14 10:30:15 Sunday");
    // Fields that LocalTime filled in must lead back to the very same count, not just to the same
    // text.
    EXPECT_EQ(platform::MakeLocalTime(back), t);
}

TEST(CalendarTime, SixtyFourBitsWide) {
    // Past January 2038, where a 32-bit count ends.
    const platform::CalendarTime t = platform::MakeLocalTime(Fields(2040, 2, 29, 12, 0, 0));
    ASSERT_NE(t, platform::kInvalidTime);
    // 0x7FFFFFFF is the largest signed 32-bit count; a value that had wrapped round would be below
    // it.
    EXPECT_GT(t, platform::CalendarTime{0x7FFFFFFF});
    std::tm back{};
    ASSERT_TRUE(platform::LocalTime(t, back));
    EXPECT_EQ(platform::FormatTime("%d.%m.%Y", back), "29.02.2040");
}

#ifdef _WIN32
// The Windows runtime ends with the year 3000; a 64-bit glibc reaches every year an int holds.
TEST(CalendarTime, UnrepresentableDateIsInvalid) {
    // The second of January lies past the end of 3000 in UTC too, however far the local zone is
    // ahead.
    EXPECT_EQ(platform::MakeLocalTime(Fields(3001, 1, 2, 0, 0, 0)), platform::kInvalidTime);
}
#endif

// The tests' clock starts where it is set and goes on a second per second,
// so that code waiting for the next second gets it; cleared, the system's
// clock is back.
TEST(CalendarTime, TestClockStartsWhereSetAndGoesOn) {
    const platform::CalendarTime start = 1739613600;  // 2025-02-15 10:00:00 UTC
    platform::SetTestClock(start);
    const platform::CalendarTime first = platform::Now();
    EXPECT_GE(first, start);
    // The clock is already running, so a second may tick over between setting and reading it.
    EXPECT_LE(first, start + 1);
    while (platform::Now() == first) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop looks every 5 ms and so leaves shortly after the tick, while the clock still shows
    // the very next second.
    EXPECT_EQ(platform::Now(), first + 1);
    // Has to come before the comparison with the system's clock, and keeps the set time from
    // reaching later tests.
    platform::ClearTestClock();
    const platform::CalendarTime system = static_cast<platform::CalendarTime>(std::time(nullptr));
    EXPECT_GE(platform::Now(), system);
    EXPECT_LE(platform::Now(), system + 5);
}

TEST(CalendarTime, NowIsTheSystemClock) {
    // Read before Now(), so that Now() can be equal or later but not earlier; the 5 seconds leave
    // room for a slow machine.
    const platform::CalendarTime before = static_cast<platform::CalendarTime>(std::time(nullptr));
    const platform::CalendarTime now = platform::Now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
}

}  // namespace
