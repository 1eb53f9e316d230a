// The settings check: what a report made in the working directory would read
// and take, shown without writing anything.
#pragma once

#include <iosfwd>

#include "app/casewright_app.h"
#include "report/report_types.h"

// Reads Report.ini and the registry as a report made for incident (only its
// Date and Time are used) would, and prints every setting, a line
// "! <problem>" for each thing that would make the report miss something
// configured, a "+" or "-" line with its reason for every file the AddDirs
// and AddFiles name, and a last line with the count of files packed, the
// bytes read from them and the free space of the reports directory.
// Writes nothing. Returns 0 when no "!" line was printed, 1 otherwise.
int CheckSettings(const IncidentData& incident, std::ostream& out);

// casewright --check: the incident time from the command line's /d= and
// /t= (now when they are absent). 2 for bad usage.
int RunCheck(const CCasewrightApp& app, std::ostream& out, std::ostream& err);
