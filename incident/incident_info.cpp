#include "incident/incident_info.h"

#include <ctime>

#include "platform/time.h"
#include "platform/report_text_file.h"
#include "portable/time_format.h"

namespace incident {

namespace {

const std::string kRule(80, '-');
const std::string kTitleRule(20, '-');

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The same wall-clock time one calendar day earlier.
void StepBackOneDay(std::tm& t) {
    static const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    t.tm_wday = (t.tm_wday + 6) % 7;
    if (t.tm_mday > 1) {
        --t.tm_mday;
        --t.tm_yday;
        return;
    }
    if (t.tm_mon > 0) {
        --t.tm_mon;
        --t.tm_yday;
    } else {
        t.tm_mon = 11;
        --t.tm_year;
        t.tm_yday = IsLeapYear(t.tm_year + 1900) ? 365 : 364;
    }
    t.tm_mday = kMonthDays[t.tm_mon] + (t.tm_mon == 1 && IsLeapYear(t.tm_year + 1900) ? 1 : 0);
}

// Local broken-down time of t. The Windows runtime converts no time before
// 1970 UTC, and east of UTC the first hours of 1 January 1970 local lie
// there (the date flag's first day at midnight): a time less than a day
// before 1970 UTC is taken with the zone's offset of a day later, its own
// offset unless the zone changed its clock within that day.
bool LocalFields(platform::CalendarTime t, std::tm& local) {
    if (platform::LocalTime(t, local)) return true;
    constexpr platform::CalendarTime kDay = 24 * 60 * 60;
    if (t >= 0 || t < -kDay || !platform::LocalTime(t + kDay, local)) return false;
    StepBackOneDay(local);
    return true;
}

// Local time of t formatted with pattern; empty when t cannot be converted.
std::string FormatLocal(platform::CalendarTime t, const char* pattern) {
    std::tm local{};
    if (!LocalFields(t, local)) return std::string();
    return platform::FormatTime(pattern, local, 127);
}

}  // namespace

void WriteIncidentInfo(const std::string& fileName, const IncidentData* incident, const std::string& archiveName,
                       const std::string& registryPath) {
    if (incident == nullptr) return;

    const bool withMachine = !registryPath.empty();
    MachineValues machine;
    if (withMachine) machine = ReadMachineValues(registryPath);

    platform::ReportTextFile file(fileName);
    file.WriteLine(kTitleRule);
    file.WriteLine("KOVA Incident Report");
    file.WriteLine(kTitleRule);
    file.WriteLine("");
    file.WriteLine(kRule);
    file.WriteLine("Date:       " + FormatLocal(incident->Date, "%A, %B %d, %Y"));
    file.WriteLine("Time:       " + FormatLocal(incident->Time, "%H:%M:%S"));
    file.WriteLine("Error Code: " + incident->ErrorCode);
    file.WriteLine("File Name:  " + archiveName);
    file.WriteLine(kRule);
    file.WriteLine("");
    if (withMachine) {
        file.WriteLine(kRule);
        for (int i = 0; i < kMachineValueCount; ++i) file.WriteLine(MachineValueLabel(i) + machine.Texts[i]);
        file.WriteLine(kRule);
        file.WriteLine("");
    }
    file.WriteLine(kRule);
    file.WriteLine("Description:");
    file.WriteLine("");
    file.WriteLine(incident->Description);
    file.WriteLine(kRule);
    file.Close();
}

}  // namespace incident
