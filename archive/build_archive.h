// Packs one incident report into its ZIP archive.
#pragma once

#include <string>

#include "job/report_types.h"

namespace archive {

// Creates the archive in settings.ReportsDir: the three report text files of
// the working directory, the AddDirs files of the time window around the
// incident and the AddFiles. Status texts and messages go to frontEnd (may be
// null). incident is the form's input, null when there is no form (then
// nothing is done). Returns true when creating, adding or finishing failed.
bool BuildArchive(const ReportSettings& settings, const IncidentData* incident, bool splitArchive,
                  const std::string& archiveName, IReportFrontEnd* frontEnd);

}  // namespace archive
