// Packs one incident report into its ZIP archive.
#pragma once

#include <string>
#include <vector>

#include "platform/lock.h"
#include "report/report_files.h"
#include "report/report_types.h"

namespace archive {

// What became of the archive, for a caller that needs more than the failure flag.
struct ArchiveOutcome {
    bool Finished = false;    // a complete archive stands under the archive's name
    bool Incomplete = false;  // it lacks files: the adding failed, or files could not be added (operator told)
};

// What the report job hands the archive stage besides the settings.
struct JobFiles {
    // The report text files of the working directory that this run wrote,
    // in the order they are packed.
    std::vector<std::string> TextFiles = report::TextFileNames();
    // The archive name's reservation (the archive path + ".part"), taken over
    // by the writer; null when there is none.
    platform::HeldFile* Reservation = nullptr;
    // Filled in when given.
    ArchiveOutcome* Outcome = nullptr;
};

// Creates the archive in settings.ReportsDir: the report text files of the
// working directory, the AddDirs files of the time window around the
// incident and the AddFiles. Status texts and messages go to frontEnd (may be
// null). incident is the form's input, null when there is no form (then
// nothing is done). Returns true when creating, adding or finishing failed,
// or when files could not be stored (the operator is told how many).
bool BuildArchive(const ReportSettings& settings, const IncidentData* incident, bool splitArchive,
                  const std::string& archiveName, IReportFrontEnd* frontEnd, const JobFiles& job = JobFiles());

// The files of the finished report at archivePath, in volume order: the
// numbered volumes beside it ("000", "001", ...; none for a plain archive or
// a split one that fitted into one volume), then archivePath itself. Empty
// when there is no archive at archivePath.
std::vector<std::string> ReportFiles(const std::string& archivePath);

}  // namespace archive
