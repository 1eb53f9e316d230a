#include "archive/build_archive.h"

#include <exception>
#include <utility>

#include "archive/archive_plan.h"
#include "archive/zip_writer.h"

namespace archive {

namespace {

constexpr std::uint64_t kVolumeSize = 1440000;
constexpr int kLevel = 9;

const char* const kCreateFailed = "Create of incident report ZIP file failed";
const char* const kAddFailed = "Adding files to incident report ZIP file failed";
const char* const kFinishFailed = "Finishing incident report ZIP file failed";
const char* const kNotStored = " files could not be added to the incident report ZIP file";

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
        } catch (...) {}
    }

private:
    IReportFrontEnd* frontEnd_;
};

void AddAllFiles(ZipWriter& zip, const ReportSettings& settings, const IncidentData& incident,
                 const std::vector<std::string>& textFiles, Reporter& report) {
    // Everything is queued in order and written at the end; each status text
    // and message comes at its entry's turn, while the entries before it may
    // still be compressed.
    zip.QueueCall([&report] { report.Status("Adding info text files to archive..."); });
    for (const std::string& name : textFiles) zip.QueueFile(name, kLevel, 0);

    const ArchivePlan plan = MakeArchivePlan(settings, incident);
    for (const PlanSection& section : plan.Sections) {
        if (section.Refused) {
            zip.QueueCall([&report, text = section.Text] { report.Message(SyntaxMessage(text), MessageIcon::None); });
            continue;
        }
        for (const PlannedFile& file : section.Files) {
            if (!file.Packed()) continue;
            zip.QueueFile(file.SourcePath, kLevel, file.StartOffset,
                          [&report, name = file.Name] { report.Status("Adding " + name + " to archive..."); });
        }
    }
    zip.WriteQueued();
}

}  // namespace

std::string MakeArchivePath(const std::string& reportsDir, const std::string& archiveName) {
    return reportsDir.empty() ? archiveName : JoinPath(reportsDir, archiveName);
}

std::vector<std::string> ReportFiles(const std::string& archivePath) {
    std::vector<std::string> files;
    if (!platform::PathExists(archivePath)) return files;
    const std::string base = ZipWriter::BasePath(archivePath);
    for (std::uint32_t volume = 0; volume < ZipWriter::kMaxVolumes; ++volume) {
        std::string path = ZipWriter::VolumePathOf(base, volume);
        if (!platform::PathExists(path)) break;
        files.push_back(std::move(path));
    }
    files.push_back(archivePath);
    return files;
}

bool BuildArchive(const ReportSettings& settings, const IncidentData* incident, bool splitArchive,
                  const std::string& archiveName, IReportFrontEnd* frontEnd, const JobFiles& job) {
    if (incident == nullptr) return false;
    Reporter report(frontEnd);
    bool failed = false;
    try {
        ZipWriter zip;
        zip.SetCompressionThreads(settings.CompressionThreads);
        const std::string archivePath = MakeArchivePath(settings.ReportsDir, archiveName);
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
            zip.Close();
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
