#include "incident/incident_info.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "incident/machine_values.h"
#include "platform/time.h"
#include "platform/report_text_file.h"
#include "platform/registry.h"
#include "portable/registry_types.h"
#include "portable/time_format.h"

namespace incident {

namespace {

struct MachineValueField {
    const char* RegistryName;
    const char* Label;
};

// In MachineValueIndex order.
const MachineValueField kFields[kMachineValueCount] = {
    {"SerialNumber", "Serial Number: "}, {"PrintCounter", "Print Counter: "},
    {"MeterCounter", "Meter Counter: "}, {"WorkingHoursCounter", "Working Hours: "},
    {"OptionWord1", "Option Word 1: "},  {"OptionWord2", "Option Word 2: "},
    {"OptionWord3", "Option Word 3: "},  {"OptionWord4", "Option Word 4: "},
    {"OptionWord5", "Option Word 5: "},
};

const char* const kUnknown = "Unknown";
const char* const kSubKey = "\\SystemIntegration";

const std::string kRule(80, '-');
const std::string kTitleRule(20, '-');

// The counters are unsigned 32-bit numbers shown with "%d", so values of
// 2^31 and more come out negative, as readers of these files know them.
std::string FormatSigned(std::uint32_t number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(static_cast<std::int32_t>(number)));
    return buffer;
}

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

namespace detail {

int FindMachineValue(const std::string& name) {
    for (int i = 0; i < kMachineValueCount; ++i) {
        if (name == kFields[i].RegistryName) return i;
    }
    return -1;
}

MachineReadEnd StoreMachineValue(MachineValues& values, int index, std::uint32_t type,
                                 const std::vector<unsigned char>& data) {
    if (type != platform::kRegDword && type != platform::kRegDwordBigEndian) return MachineReadEnd::WrongType;
    // A 32-bit value with any other length is damaged; its number would be a guess.
    if (data.size() != 4) return MachineReadEnd::WrongSize;

    std::uint32_t number = 0;
    if (type == platform::kRegDword) {
        number = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                 std::uint32_t(data[3]) << 24;
    } else {
        number = std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 | std::uint32_t(data[2]) << 8 |
                 std::uint32_t(data[3]);
    }
    // The counter holds seconds; the file shows whole hours.
    if (index == kWorkingHoursCounter) number /= 3600u;
    values.Texts[index] = FormatSigned(number);
    return MachineReadEnd::Complete;
}

}  // namespace detail

const char* MachineValueName(int index) {
    return index >= 0 && index < kMachineValueCount ? kFields[index].RegistryName : "";
}

const char* MachineValueLabel(int index) {
    return index >= 0 && index < kMachineValueCount ? kFields[index].Label : "";
}

std::string MachineValuesKey(const std::string& registryPath) { return registryPath + kSubKey; }

MachineValues ReadMachineValues(const std::string& registryPath) {
    MachineValues values;
    values.Texts.fill(kUnknown);
    if (registryPath.empty()) return values;

    // Joined as text: the configured path is used as it stands.
    platform::RegistryKey key;
    if (!key.Open(MachineValuesKey(registryPath))) {
        values.End = MachineReadEnd::KeyNotOpened;
        return values;
    }
    values.End = detail::EnumerateMachineValues(key, values);
    key.Close();
    return values;
}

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
        for (int i = 0; i < kMachineValueCount; ++i) file.WriteLine(kFields[i].Label + machine.Texts[i]);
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
