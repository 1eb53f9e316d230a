// Data the report stages share: the operator's input, the site settings, the
// names of the report text files and the way the stages talk to whatever
// front end runs them. Below the job and its stages: it includes nothing but
// the platform layer.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/time.h"

// The operator's input, held by the form and read by the stages while a job runs.
struct IncidentData {
    platform::CalendarTime Date = 0;  // only its local date part is used
    platform::CalendarTime Time = 0;  // only its local time of day is used
    std::string ErrorCode;
    std::string Description;  // lines separated by CR LF
};

// The settings of Report.ini, each declared once, in the order the job reads
// them and the settings check lists them:
//   X(kind, field of ReportSettings, key, default, rule)
// kind: how its keys are read (report::SettingKind); default: the value of
// a missing key as Report.ini would spell it (a list: none); rule: what
// counts as valid, as README.md's table of settings says it (a test compares
// that table with this one). Every value is read as at most 255 bytes.
#define CASEWRIGHT_REPORT_SETTINGS(X)                                                                            \
    X(List, InfoDirs, "InfoDir", "", "a directory that exists and can be read")                                  \
    X(List, AddDirs, "AddDir", "", "directory, pattern, minutes before, minutes after, start offset")            \
    X(List, AddFiles, "AddFile", "", "a file that exists (a directory is added as an empty entry)")              \
    X(Text, ReportsDir, "ReportsDir", "Reports", "a directory that exists and can be written")                   \
    X(Text, SystemIntegrationRegistryPath, "SystemIntegrationRegistryPath", "", "a key below HKEY_CURRENT_USER") \
    X(Number, AutoCloseAfterReportCompletion, "AutoCloseAfterReportCompletion", "0",                             \
      "non-zero: the window closes itself after a report")                                                       \
    X(Number, CompressionThreads, "CompressionThreads", "0",                                                     \
      "1 to 64 (a larger number counts as 64); missing, 0, negative or not a number: one per processor")

namespace report {
inline constexpr const char* kSettingsFileName = "Report.ini";  // in the working directory
inline constexpr const char* kSettingsSection = "ReportSettings";

enum class SettingKind {
    List,    // the keys <key>1, <key>2, ...: the list ends at the first one missing or empty
    Text,    // one value
    Number,  // one value read like atoi (platform::AsciiToInt): 0 when it is no number
};

// The type of a setting's field.
template <SettingKind Kind>
struct SettingValue;
template <>
struct SettingValue<SettingKind::List> {
    using Type = std::vector<std::string>;
};
template <>
struct SettingValue<SettingKind::Text> {
    using Type = std::string;
};
template <>
struct SettingValue<SettingKind::Number> {
    using Type = std::int32_t;
};
}  // namespace report

// What Report.ini says, read anew at the start of every report.
struct ReportSettings {
#define CASEWRIGHT_SETTING_FIELD(kind, field, key, fallback, rule) \
    report::SettingValue<report::SettingKind::kind>::Type field{};
    CASEWRIGHT_REPORT_SETTINGS(CASEWRIGHT_SETTING_FIELD)
#undef CASEWRIGHT_SETTING_FIELD
};

namespace report {
// One row of CASEWRIGHT_REPORT_SETTINGS, with the field it is read into:
// the one of List, Text and Number that matches Kind.
struct Setting {
    const char* Key;
    SettingKind Kind;
    std::vector<std::string> ReportSettings::*List;
    std::string ReportSettings::*Text;
    std::int32_t ReportSettings::*Number;
    const char* Default;
    const char* Rule;
};

constexpr Setting MakeSetting(const char* key, std::vector<std::string> ReportSettings::*field, const char* fallback,
                              const char* rule) {
    return {key, SettingKind::List, field, nullptr, nullptr, fallback, rule};
}
constexpr Setting MakeSetting(const char* key, std::string ReportSettings::*field, const char* fallback,
                              const char* rule) {
    return {key, SettingKind::Text, nullptr, field, nullptr, fallback, rule};
}
constexpr Setting MakeSetting(const char* key, std::int32_t ReportSettings::*field, const char* fallback,
                              const char* rule) {
    return {key, SettingKind::Number, nullptr, nullptr, field, fallback, rule};
}

inline constexpr Setting kSettings[] = {
#define CASEWRIGHT_SETTING_ROW(kind, field, key, fallback, rule) \
    MakeSetting(key, &ReportSettings::field, fallback, rule),
    CASEWRIGHT_REPORT_SETTINGS(CASEWRIGHT_SETTING_ROW)
#undef CASEWRIGHT_SETTING_ROW
};
}  // namespace report

// The report text files, written into the working directory by their stages,
// packed first in this order by the archive stage and deleted by the job.
namespace report {
inline constexpr const char* kIncidentInfoFile = "IncidentInfo.txt";
inline constexpr const char* kDirInfoFile = "DirInfo.txt";
inline constexpr const char* kSysInfoFile = "SysInfo.txt";
inline constexpr const char* kTextFiles[] = {kIncidentInfoFile, kDirInfoFile, kSysInfoFile};

// kTextFiles as a list.
inline std::vector<std::string> TextFileNames() {
    return std::vector<std::string>(std::begin(kTextFiles), std::end(kTextFiles));
}
}  // namespace report

enum class MessageIcon { None, Error, Exclamation };

// The front end (desktop window, batch run, test) as the job's worker thread
// sees it. Every call comes from the worker thread and is synchronous: it
// returns once the front end has shown the text (ShowStatus) or the operator
// has closed the box (ShowMessage). An implementation must never block for
// ever once its window is gone: it then drops the text and returns.
class IReportFrontEnd {
public:
    virtual ~IReportFrontEnd() = default;
    // Status text for the first pane of the status bar.
    virtual void ShowStatus(const std::string& text) = 0;
    // Modal message box, titled with the application's name, with an OK button.
    virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
    // The form's input, or nullptr when there is no form.
    virtual const IncidentData* GetIncidentData() = 0;
};
