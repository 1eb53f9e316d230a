#include "archive/build_archive.h"

#include <ctime>
#include <exception>

#include "archive/add_dir_entry.h"
#include "archive/zip_writer.h"

namespace archive {

namespace {

constexpr std::uint64_t kVolumeSize = 1440000;
constexpr int kLevel = 9;

const char* const kCreateFailed = "Create of incident report ZIP file failed";
const char* const kAddFailed = "Adding files to incident report ZIP file failed";
const char* const kFinishFailed = "Finishing incident report ZIP file failed";
const char* const kNotStored = " files could not be added to the incident report ZIP file";
const char* const kSyntaxMessage =
    "Following entry of \"Report.ini\" has been skipped because of wrong syntax:\nAddFileXX=";

class Reporter {
public:
    explicit Reporter(IReportFrontEnd* frontEnd) : frontEnd_(frontEnd) {}
    void Status(const std::string& text) {
        if (frontEnd_ != nullptr) frontEnd_->ShowStatus(text);
    }
    // Messages are shown outside the guarded steps; a front end that throws
    // here must not take the stage down.
    void Message(const std::string& text, MessageIcon icon) {
        try {
            if (frontEnd_ != nullptr) frontEnd_->ShowMessage(text, icon);
        } catch (...) {
        }
    }

private:
    IReportFrontEnd* frontEnd_;
};

std::string Join(const std::string& directory, const std::string& name) {
    return directory + std::string(1, platform::kPathSeparator) + name;
}

bool IsDotName(const std::string& name) { return name == "." || name == ".."; }

// The local date of incident.Date with the local time of day of incident.Time.
platform::CalendarTime MakeIncidentTime(const IncidentData& incident) {
    std::tm date{};
    std::tm time{};
    if (!platform::LocalTime(incident.Date, date) || !platform::LocalTime(incident.Time, time))
        return platform::kInvalidTime;
    std::tm fields{};
    fields.tm_year = date.tm_year;
    fields.tm_mon = date.tm_mon;
    fields.tm_mday = date.tm_mday;
    fields.tm_hour = time.tm_hour;
    fields.tm_min = time.tm_min;
    fields.tm_sec = time.tm_sec;
    fields.tm_isdst = -1;
    return platform::MakeLocalTime(fields);
}

// Adds the files of one AddDirs entry that lie in the time window.
void AddDirectoryFiles(ZipWriter& zip, const AddDirEntry& entry, const IncidentData& incident, Reporter& report) {
    const platform::CalendarTime incidentTime = MakeIncidentTime(incident);
    const platform::CalendarTime windowStart =
        entry.MinutesBefore >= 0 ? incidentTime - 60 * static_cast<std::int64_t>(entry.MinutesBefore) : incidentTime;
    const platform::CalendarTime windowEnd =
        entry.MinutesAfter >= 0 ? incidentTime + 60 * static_cast<std::int64_t>(entry.MinutesAfter) : incidentTime;
    std::string trailingFile;
    bool anySelected = false;

    platform::DirectorySearch search(Join(entry.Directory, entry.Pattern));
    platform::DirEntry found;
    while (search.Next(found)) {
        const platform::CalendarTime written = found.LastWriteTime;
        const platform::CalendarTime created = found.CreationTime;
        if (entry.MinutesBefore >= 0 && written <= windowStart) continue;
        if (written < windowEnd || created < windowEnd || entry.MinutesAfter < 0) {
            if (IsDotName(found.Name)) continue;
            report.Status("Adding " + found.Name + " to archive...");
            zip.AddFile(Join(entry.Directory, found.Name), kLevel, entry.StartOffset);
            anySelected = true;
        } else if (anySelected && !IsDotName(found.Name)) {
            // Created and written after the window: only the last of these,
            // after everything selected, goes in.
            trailingFile = found.Name;
        }
    }
    if (!trailingFile.empty()) {
        report.Status("Adding " + trailingFile + " to archive...");
        zip.AddFile(Join(entry.Directory, trailingFile), kLevel, entry.StartOffset);
    }
}

std::string LastPathPart(const std::string& path) {
    const std::size_t pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

void AddAllFiles(ZipWriter& zip, const ReportSettings& settings, const IncidentData& incident,
                 const std::vector<std::string>& textFiles, Reporter& report) {
    report.Status("Adding info text files to archive...");
    for (const std::string& name : textFiles) zip.AddFile(name, kLevel, 0);

    for (const std::string& value : settings.AddDirs) {
        const std::string text = RemoveBlanks(value);
        AddDirEntry entry;
        if (ParseAddDirEntry(text, entry) < 5) {
            report.Message(kSyntaxMessage + text, MessageIcon::None);
            continue;
        }
        AddDirectoryFiles(zip, entry, incident, report);
    }

    for (const std::string& value : settings.AddFiles) {
        if (!platform::PathExists(value)) continue;
        report.Status("Adding " + LastPathPart(value) + " to archive...");
        zip.AddFile(value, kLevel, 0);
    }
}

}  // namespace

bool BuildArchive(const ReportSettings& settings, const IncidentData* incident, bool splitArchive,
                  const std::string& archiveName, IReportFrontEnd* frontEnd, const JobFiles& job) {
    if (incident == nullptr) return false;
    Reporter report(frontEnd);
    bool failed = false;
    try {
        ZipWriter zip;
        const std::string archivePath =
            settings.ReportsDir.empty() ? archiveName : Join(settings.ReportsDir, archiveName);
        bool created = false;
        try {
            zip.Open(archivePath, splitArchive, kVolumeSize, job.Reservation);
            created = true;
        } catch (...) {
            failed = true;
        }
        if (!created) {
            report.Message(kCreateFailed, MessageIcon::Error);
        } else {
            bool addFailed = false;
            try {
                AddAllFiles(zip, settings, *incident, job.TextFiles, report);
            } catch (...) {
                addFailed = true;
            }
            if (addFailed) {
                failed = true;
                report.Message(kAddFailed, MessageIcon::Error);
            }
            // Nothing is left out without a word: told once, after the adding.
            if (zip.NotStoredCount() > 0) {
                failed = true;
                report.Message(std::to_string(zip.NotStoredCount()) + kNotStored, MessageIcon::Exclamation);
            }
        }
        bool finishFailed = false;
        try {
            zip.Close(failed);
        } catch (...) {
            finishFailed = true;
        }
        if (finishFailed) {
            failed = true;
            report.Message(kFinishFailed, MessageIcon::Error);
        }
    } catch (...) {
        // Nothing may leave the stage.
        failed = true;
    }
    return failed;
}

}  // namespace archive
