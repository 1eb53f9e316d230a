#include "archive/build_archive.h"

#include <exception>
#include <utility>

#include "archive/archive_plan.h"
#include "archive/zip_writer.h"
#include "report/report_files.h"

namespace archive {

namespace {

constexpr std::uint64_t kVolumeSize = 1440000;
constexpr int kLevel = 9;

const char* const kCreateFailed = "Create of incident report ZIP file failed";
const char* const kAddFailed = "Adding files to incident report ZIP file failed";
const char* const kFinishFailed = "Finishing incident report ZIP file failed";
const char* const kNotStored = " files could not be added to the incident report ZIP file";

// path as the operator finds it, from wherever the program was started.
std::string AbsolutePath(const std::string& path) {
    const bool absolute = (!path.empty() && platform::IsPathSeparator(path[0])) ||
                          (platform::kPathSeparator == '\\' && path.size() >= 2 && path[1] == ':');
    const std::string cwd = platform::CurrentDirectory(4096);
    return absolute || cwd.empty() ? path : JoinPath(cwd, path);
}

// The failure of the exception being handled, for the line under a message:
// the file and the system's reason.
std::string FailureDetail() {
    try {
        throw;
    } catch (const FileException& e) {
        return platform::ShownName(AbsolutePath(e.Path)) + ": " + (e.Reason.empty() ? std::string(e.what()) : e.Reason);
    } catch (const std::exception& e) {
        return platform::ShownName(e.what());
    } catch (...) {}
    return std::string();
}

// A message of the stage with the detail of its failure on a line of its own.
std::string WithDetail(const char* message, const std::string& detail) {
    return detail.empty() ? std::string(message) : message + ("\n" + detail);
}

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
            zip.QueueCall([&report, message = SyntaxMessage(section.Number, section.Text)] {
                report.Message(message, MessageIcon::None);
            });
            continue;
        }
        for (const PlannedFile& file : section.Files) {
            if (!file.Packed()) continue;
            zip.QueueFile(
                file.SourcePath, kLevel, file.StartOffset,
                [&report, name = file.Name] { report.Status("Adding " + name + " to archive..."); }, file.RealPath);
        }
    }
    zip.WriteQueued();
}

}  // namespace

std::vector<std::string> ReportFiles(const std::string& archivePath) {
    std::vector<std::string> files;
    if (!platform::PathExists(archivePath)) return files;
    const std::string base = report::BasePath(archivePath);
    for (std::uint32_t volume = 0; volume < report::kMaxVolumes; ++volume) {
        std::string path = report::VolumePath(base, volume);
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
        const std::string archivePath = report::ArchivePath(settings.ReportsDir, archiveName);
        bool created = false;
        std::string detail;
        try {
            zip.Open(archivePath, splitArchive, kVolumeSize, job.Reservation);
            created = true;
        } catch (...) {
            failed = true;
            detail = FailureDetail();
        }
        bool incomplete = false;
        if (!created) {
            report.Message(WithDetail(kCreateFailed, detail), MessageIcon::Error);
        } else {
            bool addFailed = false;
            try {
                AddAllFiles(zip, settings, *incident, job.TextFiles, report);
            } catch (...) {
                addFailed = true;
                detail = FailureDetail();
            }
            if (addFailed) {
                failed = incomplete = true;
                report.Message(WithDetail(kAddFailed, detail), MessageIcon::Error);
            }
            // Nothing is left out without a word: told once, after the adding.
            if (zip.NotStoredCount() > 0) {
                failed = incomplete = true;
                // Each file whose reading failed on a line of its own, with the system's reason.
                std::string text = std::to_string(zip.NotStoredCount()) + kNotStored;
                for (const ZipWriter::FailedSource& source : zip.FailedSources())
                    text += "\n" + platform::ShownName(source.SourcePath) + ": " + source.Reason;
                report.Message(text, MessageIcon::Exclamation);
            }
        }
        bool finishFailed = false;
        try {
            zip.Close();
        } catch (...) {
            finishFailed = true;
            detail = FailureDetail();
        }
        if (finishFailed) {
            failed = true;
            report.Message(WithDetail(kFinishFailed, detail), MessageIcon::Error);
        }
        if (job.Outcome != nullptr) {
            job.Outcome->Finished = created && !finishFailed;
            job.Outcome->Incomplete = incomplete;
        }
    } catch (...) {
        // Nothing may leave the stage.
        failed = true;
    }
    return failed;
}

}  // namespace archive
