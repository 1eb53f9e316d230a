/*
 * Reads the program's own command-line words and makes one report without a window.
 * ExtractBatchOptions comes first and leaves the words it does not take for the flag parser;
 * EnterDirectories then changes the working directory, against which relative paths are resolved.
 * RunBatch expects the application object already filled by the flag parser. It builds the
 * incident, hands it to a document through BatchFrontEnd, waits for the job to finish and turns
 * the outcome into an exit status. Texts that come from outside pass through ShownName before they
 * are printed.
 */
#include "app/batch.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>

#include "archive/build_archive.h"
#include "casewright_version.h"
#include "job/casewright_doc.h"
#include "platform/files.h"
#include "platform/operator_text.h"
#include "platform/standard_streams.h"
#include "ui/report_form.h"

namespace {

// Stands in for the window: the document asks it for the incident and sends it status texts and
// messages. The streams are held by reference, so they must outlive the object. One mutex guards
// both streams, so lines arriving from different threads do not mix even when both streams lead to
// the same terminal.
class BatchFrontEnd : public IReportFrontEnd {
public:
    BatchFrontEnd(IncidentData incident, std::ostream& out, std::ostream& err)
        : Incident(std::move(incident)), Out(out), Err(err) {}

    void ShowStatus(const std::string& text) override {
        std::lock_guard<std::mutex> lock(Mutex);
        // The flush of std::endl lets a program reading a pipe see each status as it happens
        // instead of at the end of the run.
        Out << platform::ShownName(text) << std::endl;
    }
    // Every line of a message on standard error starts with "casewright: ".
    void ShowMessage(const std::string& text, MessageIcon icon) override {
        std::lock_guard<std::mutex> lock(Mutex);
        const char* prefix = icon == MessageIcon::Error         ? "casewright: error: "
                             : icon == MessageIcon::Exclamation ? "casewright: warning: "
                                                                : "casewright: ";
        // The prefix covers just the first line; Continued puts the plain one before those that
        // follow. An error "a\nb" is printed as "casewright: error: a" and then "casewright: b".
        Err << prefix << Continued(text) << std::endl;
    }
    static std::string Continued(const std::string& message) {
        std::string text;
        // With true as its second argument ShownName has to let line feeds through, because this
        // loop looks for them in its result.
        for (char c : platform::ShownName(message, true))
            text += c == '\n' ? std::string("\ncasewright: ") : std::string(1, c);
        return text;
    }
    // The pointer leads into this object, so it is good for as long as the front end lives.
    const IncidentData* GetIncidentData() override { return &Incident; }

private:
    IncidentData Incident;
    std::ostream& Out;
    std::ostream& Err;
    std::mutex Mutex;
};

// The form hands a description over with CR LF between its lines.
std::string ToFormLineEnds(const std::string& text) {
    // CR LF, a lone CR and a lone LF each become one CR LF, and line ends at the very end are
    // dropped: "a\rb\nc\n" gives "a\r\nb\r\nc". A text made of nothing but line ends comes out
    // empty, so RunBatch's input check sees no text in it.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // Steps over the LF of a pair, which would otherwise count as a second line end.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
    return out;
}

// path as an absolute path written with the platform's separator.
std::string AbsolutePath(const std::string& path) {
    // The drive test applies just where the separator is a backslash; elsewhere "a:b" is an
    // ordinary relative name.
    const bool absolute = (!path.empty() && platform::IsPathSeparator(path[0])) ||
                          (platform::kPathSeparator == '\\' && path.size() >= 2 && path[1] == ':');
    // The result depends on the working directory at the time of the call, so the directories of
    // -C must have been entered before.
    std::string full = absolute ? path : platform::CurrentDirectory(4096) + platform::kPathSeparator + path;
    for (char& c : full)
        if (platform::IsPathSeparator(c)) c = platform::kPathSeparator;
    return full;
}

}  // namespace

// Works in two passes. The first finds which modes are asked for and where NEW and OLD stand, so
// that the second can judge a word by what comes after it too: "--split --batch" is as good as
// "--batch --split". The second fills the options and collects the remaining words in rest.
BatchOptions ExtractBatchOptions(std::vector<std::string>& arguments) {
    BatchOptions options;
    std::vector<std::string> rest;
    // The value of an option is never a word of its own: "-C --batch" enters
    // the directory "--batch", "--description -C" describes "-C".
    auto takesNextWord = [](const std::string& word) {
        // Just the spellings with a separate value are listed; "-C=DIR" carries its value in the
        // same word, so nothing after it may be skipped.
        return word == "-C" || word == "--description" || word == "--description-file";
    };
    bool batchWords = false;
    bool compareWords = false;
    // NEW and OLD are the first two words after --compare that are no
    // option: "--compare --json NEW OLD" reads as "--compare NEW OLD --json".
    // A file whose name starts with "--" is named as ./--name.
    std::vector<std::size_t> compareFiles;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--batch" || word == "--check") batchWords = true;
        if (word == "--compare" && !compareWords) {
            compareWords = true;
            std::size_t next = i + 1;
            for (; next < arguments.size() && compareFiles.size() < 2; ++next) {
                const std::string& after = arguments[next];
                // Steps over the option's value as well, so that in "--compare -C site a b" the
                // files are a and b, not site.
                if (after == "-C" || after == "--code-page")
                    ++next;
                else if (after.compare(0, 2, "--") != 0 && after.compare(0, 3, "-C=") != 0)
                    compareFiles.push_back(next);
            }
            // Goes on after OLD, so a file name is not mistaken for a mode word. For "--compare
            // --json a b" compareFiles holds 2 and 3, and i becomes 3.
            if (compareFiles.size() == 2) i = compareFiles[1];
        } else if (takesNextWord(word)) {
            ++i;
        }
    }
    // Words of the batch report, which the window cannot take.
    auto batchOnly = [](const std::string& word) {
        // A description may be joined to its option with "=", so the name before it is compared.
        // --split has no value and must match as a whole: "--split=1" ends up as an unknown
        // option.
        const std::string name = word.substr(0, word.find('='));
        return word == "--split" || name == "--description" || name == "--description-file";
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto fail = [&](const std::string& error) {
            // The first error is kept. Later branches may therefore report a follow-up problem
            // without hiding the cause.
            if (options.Error.empty()) options.Error = error;
        };
        // Returns true when arg is this option, even if its value is missing, so that the chain
        // below stops there. "-C=site" and "-C site" both store "site"; the second form also moves
        // i past the value. Because the prefix ends in "=", "--description" does not match
        // "--description-file=x".
        auto takeValue = [&](const char* name, std::string& into) {
            const std::string prefix = std::string(name) + "=";
            if (arg.compare(0, prefix.size(), prefix) == 0) {
                into = arg.substr(prefix.size());
                return true;
            }
            if (arg != name) return false;
            if (i + 1 >= arguments.size()) {
                fail(std::string(name) + " needs a value");
                return true;
            }
            into = arguments[++i];
            return true;
        };
        std::string directory, codePage;
        if (std::find(compareFiles.begin(), compareFiles.end(), i) != compareFiles.end()) {
            continue;  // NEW or OLD, taken with --compare
        } else if (arg == "--compare") {
            if (options.Compare) fail("--compare is given twice");
            options.Compare = true;
            if (compareFiles.size() < 2) {
                fail("--compare needs two files: NEW OLD");
                // Ends the scan: the error is set, and the words that follow cannot be assigned to
                // a role.
                i = arguments.size();
                continue;
            }
            options.CompareNew = arguments[compareFiles[0]];
            options.CompareOld = arguments[compareFiles[1]];
        } else if (arg == "--json") {
            if (!compareWords) fail("--json goes with --compare");
            options.Json = true;
        } else if (takeValue("--code-page", codePage)) {
            if (!compareWords) fail("--code-page goes with --compare");
            // At most five digits are let through, so std::stoi meets neither a stray character
            // nor an overflow; the largest value is 99999. When the value is missing altogether,
            // codePage is empty and takeValue's error stands.
            const std::size_t digits = codePage.find_first_not_of("0123456789");
            if (codePage.empty() || digits != std::string::npos || codePage.size() > 5)
                fail("--code-page needs a number, not \"" + codePage + "\"");
            else
                options.CodePage = std::stoi(codePage);
        } else if (compareWords && (arg == "--batch" || arg == "--check" || batchOnly(arg))) {
            // Cut at "=", so that the message names the option without repeating a whole
            // description.
            fail(arg.substr(0, arg.find('=')) + " does not go with --compare");
        } else if (takeValue("-C", directory)) {
            // Reached with an empty string for "-C=" and also for a last word "-C", where
            // takeValue has already set the error.
            if (directory.empty())
                fail("-C needs a directory");
            else
                options.Directories.push_back(directory);
        } else if (arg == "--batch")
            options.Batch = true;
        else if (arg == "--check")
            options.Check = true;
        else if (arg == "--help" || arg == "-h" || arg == "/?")
            options.Help = true;
        else if (arg == "--version")
            options.Version = true;
        else if (!batchWords && batchOnly(arg)) {
            // The value of "--description TEXT" is not taken here, so TEXT goes to rest; the error
            // already set decides the outcome.
            fail(arg.substr(0, arg.find('=')) + " goes with --batch");
        } else if (arg == "--split")
            options.Split = true;
        else if (takeValue("--description-file", options.DescriptionFile)) {
        } else if (takeValue("--description", options.Description))
            options.HaveDescription = true;
        else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
            fail("unknown option " + arg);
        else
            rest.push_back(arg);
    }
    // In "--code-page --compare a b" the second pass takes --compare as the value, although the
    // first has counted it. Compare is still set then, and main ends with the usage status of a
    // comparison.
    options.Compare = options.Compare || compareWords;
    if (options.Error.empty() && options.Compare && !rest.empty())
        options.Error = "unexpected argument " + rest.front() + " (--compare takes NEW OLD and no flags)";
    // An empty file name counts as not given, whereas an empty --description still counts as given
    // through HaveDescription.
    if (options.Error.empty() && options.HaveDescription && !options.DescriptionFile.empty())
        options.Error = "give either --description or --description-file, not both";
    // The caller's vector now holds the flags and any words that are no option, a bare "--" among
    // them, in their old order.
    arguments = std::move(rest);
    return options;
}

// Each change starts from the directory entered before, so "-C a -C b" ends in a/b. After a
// failure the process stays in the last directory that could be entered.
bool EnterDirectories(const BatchOptions& options, std::string& failed, std::string& reason) {
    for (const std::string& directory : options.Directories) {
        const bool entered = platform::EnterDirectory(directory);
        if (!entered) {
            // Fetched straight after the failed call, since later work could replace the system's
            // last error.
            reason = platform::SystemErrorText();
            failed = directory;
            return false;
        }
    }
    return true;
}

int RunBatch(const CCasewrightApp& app, const BatchOptions& options, std::ostream& out, std::ostream& err) {
    platform::KeepStandardStreamsHarmless();
    // Words that the flag parser did not see as flags are refused before a job is started, so
    // nothing is written for them.
    if (!app.DocumentArguments.empty()) {
        err << "casewright: unexpected argument " << platform::ShownName(app.DocumentArguments.front())
            << " (flags are written /d=DD.MM.YYYY /t=H:M:S /e=CODE)" << std::endl;
        return 2;
    }
    IncidentData incident = ui::InitialIncident(app.GetStartValues());
    std::string description = options.Description;
    if (!options.DescriptionFile.empty()) {
        std::ostringstream text;
        if (options.DescriptionFile == "-") {
            // Reads standard input to its end. If there is nothing to read, the insertion merely
            // sets the fail state of text, and str() still gives an empty string.
            text << std::cin.rdbuf();
        } else {
            // Binary mode brings the bytes in unchanged; ToFormLineEnds alone settles the line
            // ends.
            std::ifstream in(options.DescriptionFile, std::ios::binary);
            if (!in) {
                // Taken before err is written to, because output may change the runtime's error
                // number.
                const std::string reason = platform::RuntimeErrorText();
                err << "casewright: cannot read the description file\ncasewright: "
                    << platform::ShownName(AbsolutePath(options.DescriptionFile)) << ": " << reason << std::endl;
                return 2;
            }
            text << in.rdbuf();
        }
        description = text.str();
    }
    incident.Description = ToFormLineEnds(description);

    // The form's own checks, in the words of the command line.
    if (const auto missing = ui::FindMissingInput(incident)) {
        // Wrapped in std::string to compare the characters, not the addresses. Any message other
        // than the one about the error code is reported as a missing description.
        err << (std::string(missing->Message) == ui::MessageEnterErrorCode
                    ? "casewright: no error code: pass it as /e=CODE"
                    : "casewright: no problem description: pass --description TEXT or --description-file FILE")
            << std::endl;
        return 2;
    }

    // Declared before document, which is given its address, so it is destroyed after it. The
    // incident is moved in and must not be used below.
    BatchFrontEnd frontEnd(std::move(incident), out, err);
    CCasewrightDoc document(&frontEnd);
    if (!document.StartReport(options.Split)) {
        err << "casewright: the report job could not be started" << std::endl;
        return 1;
    }
    while (!document.IsReportDone()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The problem text, the outcome and the archive name are read after this point, when the job
    // is done and has been stopped.
    document.StopReport();
    if (!document.GetSettingsProblem().empty())
        frontEnd.ShowMessage(document.GetSettingsProblem(), MessageIcon::Exclamation);
    const CCasewrightDoc::ReportOutcome outcome = document.GetLastOutcome();
    // Leaves before the loop below, so no "Archive:" line appears when there is no report.
    if (outcome == CCasewrightDoc::ReportOutcome::NotMade) return 1;
    // A control program reads the report's name here instead of listing the
    // reports directory.
    const std::string& archiveName = document.GetLastArchiveName();
    // A split report has several files, and each gets its own line.
    for (const std::string& file : archive::ReportFiles(report::ArchivePath(document.ReportsDir, archiveName)))
        out << "Archive: " << platform::ShownName(AbsolutePath(file)) << "\n";
    out.flush();
    // NotMade has already returned 1, so what is left besides Complete is a report with something
    // missing from it.
    return outcome == CCasewrightDoc::ReportOutcome::Complete ? 0 : 3;
}

// The rules and exit statuses in this text repeat what the code does, such as the 0, 1, 2 and 3 of
// RunBatch, and must be changed together with it. The chain of insertions runs into the #ifdef
// near its end, so each branch there has to close the statement with its own semicolon.
std::string UsageText(const std::string& programName) {
    const std::string p = programName;
    std::ostringstream s;
    s << "Usage: " << p << " [-C DIR] [/d=DD.MM.YYYY] [/t=H:M:S] [/e=CODE]\n"
      << "  or:  " << p << " [-C DIR] --batch [/d=DD.MM.YYYY] [/t=H:M:S] [/e=CODE]\n"
      << "           (--description TEXT | --description-file FILE) [--split]\n"
      << "  or:  " << p << " [-C DIR] --check [/d=DD.MM.YYYY] [/t=H:M:S]\n"
      << "  or:  " << p << " [-C DIR] --compare NEW OLD [--json] [--code-page N]\n"
      << "  or:  " << p << " --help | -h | /? | --version\n"
      << "Records a machine incident and builds its incident report, a ZIP archive,\n"
      << "in the current directory, the machine's site, with Report.ini from there.\n"
      << "\n"
      << "Without --batch or --check the Casewright window opens with the incident's\n"
      << "date, time and error code filled in; the operator types the description and\n"
      << "presses \"Create Report\".\n"
      << "\n"
      << "  -C DIR, -C=DIR     enter DIR first (the site folder), as git -C and make -C;\n"
      << "                     several are entered in turn; /C is no such option\n"
      << "  /d=DD.MM.YYYY      the incident's date\n"
      << "  /t=H:M:S           the incident's time of day\n"
      << "  /e=CODE            the error code\n"
      << "  --batch            make one report without a window; status texts go to\n"
      << "                     standard output, messages to standard error; after\n"
      << "                     \"Ready\" one line \"Archive: PATH\" names each file of\n"
      << "                     the report (one per volume, in volume order)\n"
      << "  --description TEXT, --description=TEXT\n"
      << "                     the problem description (--batch)\n"
      << "  --description-file FILE, --description-file=FILE\n"
      << "                     the description from FILE, \"-\" standard input (--batch)\n"
      << "  --split            the archive in volumes of 1,440,000 bytes (--batch)\n"
      << "  --check            write nothing: show every setting of Report.ini, each\n"
      << "                     problem (\"! ...\"), and for every AddDir and AddFile which\n"
      << "                     files a report for that incident time would take (\"+\")\n"
      << "                     or leave out (\"-\") and why; also \"--batch --check\"\n"
      << "  --compare NEW OLD  write nothing: compare the report NEW with the earlier\n"
      << "                     report or known-good listing OLD and print what differs:\n"
      << "                     a summary line, then the changed (C), possibly changed\n"
      << "                     (P), added (A), removed (R) and moved (M) files, the\n"
      << "                     system (S) and machine values (V). Each is a report\n"
      << "                     .zip (of a split set: its .zip, the volumes beside it)\n"
      << "                     or a bare DirInfo.txt\n"
      << "  --json             the comparison as one JSON document (--compare)\n"
      << "  --code-page N, --code-page=N\n"
      << "                     read listings of the Windows build in code page N\n"
      << "                     instead of 1252 (--compare)\n"
      << "  -h, /?, --help     print this help and exit\n"
      << "  --version          print the version, copyright and licence and exit\n"
      << "\n"
      << "Flags may also be written with \"-\" (-d=15.03.2004); they are case-sensitive,\n"
      << "and one that means nothing is ignored. Without /d= and /t= the report takes\n"
      << "the current date and time. With --batch or --check, /d= takes exactly\n"
      << "D.M.YYYY, a real date from 1970 to 2037, and /t= exactly H:M:S (0-23, 0-59,\n"
      << "0-59); anything else is bad usage. In every mode, any other word that\n"
      << "starts with \"--\" is bad usage, and so are --description,\n"
      << "--description-file and --split without --batch or --check.\n"
      << "\n"
      << "Exit status:\n"
      << "  window:   0 the window was closed; 2 bad usage, a word that is no flag,\n"
      << "            a directory of -C that cannot be entered, no display.\n"
      << "  --batch:  0 a complete report was made; 3 a report was made, but something\n"
      << "            is missing from it (a text file, a file that could not be read or\n"
      << "            stored, the settings of an unreadable Report.ini): standard error\n"
      << "            has a line for each; 1 no report was made (the archive failed,\n"
      << "            another report is being made in the directory, its lock file\n"
      << "            cannot be used); 2 bad usage or input, nothing written.\n"
      << "  --check:  0 no problem; 1 a problem (a \"!\" line); 2 bad usage.\n"
      << "  --compare: 0 nothing differs; else the sum of 1 files changed or possibly\n"
      << "            changed, 2 files added or moved, 4 files removed, 8 system or\n"
      << "            machine values differ (counters do not count); 16 NEW or OLD\n"
      << "            cannot be read as a report or listing; 64 bad usage (any\n"
      << "            unknown \"--\" word, a flag, a missing file name).\n"
      << "  --help, --version: 0.\n"
      << "\n"
#ifdef _WIN32
      << "Report.ini, the site folder and the registry values: see README.txt beside\n"
      << "casewright.exe.\n";
#else
      << "Report.ini, setting up a site and the registry file: see man casewright.\n";
#endif
    return s.str();
}

std::string VersionText() {
    // The compiler joins neighbouring literals, so CASEWRIGHT_VERSION has to be a string literal
    // and not a variable.
    return "casewright " CASEWRIGHT_VERSION
           "\n"
           "Copyright (C) 2026 The Casewright developers\n"
           "License MIT: <https://opensource.org/license/mit>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Ends its own line, so main adds no line break after it.
std::string UsageHint() { return "Try 'casewright --help' for more information.\n"; }
