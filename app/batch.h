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
    // Of -C DIR and -C=DIR, in order: each is entered from the one before,
    // as git -C and make -C do.
    std::vector<std::string> Directories;
    // --compare NEW OLD, with --json and --code-page N.
    bool Compare = false;
    std::string CompareNew, CompareOld;
    bool Json = false;
    int CodePage = 0;   // 0: none given
    std::string Error;  // a usage error, empty when the line is fine
};

// Takes the program's own words out of arguments: -C DIR (-C=DIR), --help
// (-h, /?), --version, --batch and --check, and with --batch or --check also
// --description, --description-file and --split. Any other word that starts
// with two hyphens is a usage error, and so are those three without --batch
// or --check. What is left goes to the flag parser, which ignores the
// single-letter flags that mean nothing (/C among them).
// --compare NEW OLD takes the next two words after it that are no option
// (an option may stand before, between or after them); with it come
// --json and --code-page N (--code-page=N), and nothing else but -C, --help
// and --version: the flags and the words of a report are usage errors then.
BatchOptions ExtractBatchOptions(std::vector<std::string>& arguments);

// Enters the directories of -C in order. When one cannot be entered, returns
// false with the path as given in failed and the system's reason in reason.
bool EnterDirectories(const BatchOptions& options, std::string& failed, std::string& reason);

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

// The text of --version: "casewright <version>", the copyright and the licence.
std::string VersionText();

// The line after a usage error: where the usage is.
std::string UsageHint();
