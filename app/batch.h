// The batch front end: one report from the command line, with no window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/casewright_app.h"

struct BatchOptions {
    bool Batch = false;
    bool Help = false;
    bool Version = false;
    bool Split = false;
    bool Check = false;  // --check: the settings check instead of a report
    bool HaveDescription = false;
    std::string Description;
    std::string DescriptionFile;  // "-" is standard input
    std::string Error;            // a usage error, empty when the line is fine
};

// Takes the program's own words out of arguments: --help (-h, /?), --version
// and --check always, and with --batch or --check also --description,
// --description-file and --split (any other word of two hyphens is then an
// error). What is left goes to the flag parser.
BatchOptions ExtractBatchOptions(std::vector<std::string>& arguments);

// Runs one report in the current directory as the window would, printing every
// status text on out and every message on err (each line of it starting with
// "casewright: "); after "Ready" of a report made, one line
// "Archive: <absolute path>" for each of its files, in volume order. Names
// are written with their control characters as '?'.
// Exit status: 0 when a complete report was made; 3 when a report was made
// but something is missing from it (err says what); 1 when no report was
// made (the archive failed, another job holds the working directory, its
// lock file cannot be used); 2 for bad input.
int RunBatch(const CCasewrightApp& app, const BatchOptions& options, std::ostream& out, std::ostream& err);

// The text of --help.
std::string UsageText(const std::string& programName);
