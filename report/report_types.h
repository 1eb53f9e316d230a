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

// What Report.ini says, read anew at the start of every report.
struct ReportSettings {
    std::vector<std::string> InfoDirs;
    std::vector<std::string> AddDirs;
    std::vector<std::string> AddFiles;
    std::string ReportsDir;
    std::string SystemIntegrationRegistryPath;
    std::int32_t AutoCloseAfterReportCompletion = 0;
    // Threads that compress the archive: 1 to 64; 0, negative or missing: one per processor.
    std::int32_t CompressionThreads = 0;
};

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
