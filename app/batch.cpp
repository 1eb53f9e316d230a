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
#include "job/casewright_doc.h"
#include "platform/platform.h"
#include "ui/report_form.h"

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

class BatchFrontEnd : public IReportFrontEnd {
public:
    BatchFrontEnd(IncidentData incident, std::ostream& out, std::ostream& err)
        : Incident(std::move(incident)), Out(out), Err(err) {}

    void ShowStatus(const std::string& text) override {
        std::lock_guard<std::mutex> lock(Mutex);
        Out << platform::ShownName(text) << std::endl;
    }
    // Every line of a message on standard error starts with "casewright: ".
    void ShowMessage(const std::string& text, MessageIcon icon) override {
        std::lock_guard<std::mutex> lock(Mutex);
        const char* prefix = icon == MessageIcon::Error         ? "casewright: error: "
                             : icon == MessageIcon::Exclamation ? "casewright: warning: "
                                                                : "casewright: ";
        Err << prefix << Continued(text) << std::endl;
    }
    static std::string Continued(const std::string& message) {
        std::string text;
        for (char c : platform::ShownName(message, true))
            text += c == '\n' ? std::string("\ncasewright: ") : std::string(1, c);
        return text;
    }
    const IncidentData* GetIncidentData() override { return &Incident; }

private:
    IncidentData Incident;
    std::ostream& Out;
    std::ostream& Err;
    std::mutex Mutex;
};

// The form hands a description over with CR LF between its lines.
std::string ToFormLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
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

// The caller may stop reading standard output (| head -1, a logger that
// ended) or start the program with it closed. Neither may end the job: a
// write to a closed pipe fails quietly instead of raising SIGPIPE, and a
// standard stream that is not open is opened on /dev/null, so that its
// number is not handed to the next file opened (the lock file, a text file
// of the report), which would then receive the status lines.
void KeepStandardStreamsHarmless() {
#ifndef _WIN32
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
#endif
}

// path as an absolute path written with the platform's separator.
std::string AbsolutePath(const std::string& path) {
    const bool absolute = (!path.empty() && platform::IsPathSeparator(path[0])) ||
                          (platform::kPathSeparator == '\\' && path.size() >= 2 && path[1] == ':');
    std::string full = absolute ? path : platform::CurrentDirectory(4096) + platform::kPathSeparator + path;
    for (char& c : full)
        if (platform::IsPathSeparator(c)) c = platform::kPathSeparator;
    return full;
}

}  // namespace

BatchOptions ExtractBatchOptions(std::vector<std::string>& arguments) {
    BatchOptions options;
    std::vector<std::string> rest;
    // Without --batch or --check the window opens, and every other flag is
    // the command line's: one that means nothing there is ignored.
    const bool batchWords = std::find(arguments.begin(), arguments.end(), "--batch") != arguments.end() ||
                            std::find(arguments.begin(), arguments.end(), "--check") != arguments.end();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto takeValue = [&](const char* name, std::string& into) {
            const std::string prefix = std::string(name) + "=";
            if (arg.compare(0, prefix.size(), prefix) == 0) {
                into = arg.substr(prefix.size());
                return true;
            }
            if (arg != name) return false;
            if (i + 1 >= arguments.size()) {
                options.Error = std::string(name) + " needs a value";
                return true;
            }
            into = arguments[++i];
            return true;
        };
        if (arg == "--batch")
            options.Batch = true;
        else if (arg == "--check")
            options.Check = true;
        else if (arg == "--help" || arg == "-h" || arg == "/?")
            options.Help = true;
        else if (arg == "--version")
            options.Version = true;
        else if (!batchWords)
            rest.push_back(arg);
        else if (arg == "--split")
            options.Split = true;
        else if (takeValue("--description-file", options.DescriptionFile)) {
        } else if (takeValue("--description", options.Description))
            options.HaveDescription = true;
        else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0)
            options.Error = "unknown option " + arg;
        else
            rest.push_back(arg);
    }
    if (options.Error.empty() && options.HaveDescription && !options.DescriptionFile.empty())
        options.Error = "give either --description or --description-file, not both";
    arguments = std::move(rest);
    return options;
}

int RunBatch(const CCasewrightApp& app, const BatchOptions& options, std::ostream& out, std::ostream& err) {
    KeepStandardStreamsHarmless();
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
            text << std::cin.rdbuf();
        } else {
            std::ifstream in(options.DescriptionFile, std::ios::binary);
            if (!in) {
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
        err << (std::string(missing->Message) == ui::MessageEnterErrorCode
                    ? "casewright: no error code: pass it as /e=CODE"
                    : "casewright: no problem description: pass --description TEXT or --description-file FILE")
            << std::endl;
        return 2;
    }

    BatchFrontEnd frontEnd(std::move(incident), out, err);
    CCasewrightDoc document(&frontEnd);
    if (!document.StartReport(options.Split)) {
        err << "casewright: the report job could not be started" << std::endl;
        return 1;
    }
    while (!document.IsReportDone()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    document.StopReport();
    if (!document.GetSettingsProblem().empty())
        frontEnd.ShowMessage(document.GetSettingsProblem(), MessageIcon::Exclamation);
    const CCasewrightDoc::ReportOutcome outcome = document.GetLastOutcome();
    if (outcome == CCasewrightDoc::ReportOutcome::NotMade) return 1;
    // A control program reads the report's name here instead of listing the
    // reports directory.
    const std::string& archiveName = document.GetLastArchiveName();
    for (const std::string& file : archive::ReportFiles(archive::MakeArchivePath(document.ReportsDir, archiveName)))
        out << "Archive: " << platform::ShownName(AbsolutePath(file)) << "\n";
    out.flush();
    return outcome == CCasewrightDoc::ReportOutcome::Complete ? 0 : 3;
}

std::string UsageText(const std::string& programName) {
    std::ostringstream s;
    s << "Usage:\n"
      << "  " << programName << " [/d=DD.MM.YYYY] [/t=H:M:S] [/e=CODE]\n"
      << "      Opens the Casewright window with the incident's date, time and error\n"
      << "      code filled in; the operator types the description and presses\n"
      << "      \"Create Report\".\n"
      << "  " << programName << " --batch (--description TEXT | --description-file FILE)\n"
      << "      [/d=DD.MM.YYYY] [/t=H:M:S] [/e=CODE] [--split]\n"
      << "      Makes one incident report without a window, in the current directory,\n"
      << "      with Report.ini from there. Status texts go to standard output, messages\n"
      << "      to standard error. FILE \"-\" reads standard input. --split writes the\n"
      << "      archive in volumes of 1,440,000 bytes.\n"
      << "      After \"Ready\" one line \"Archive: PATH\" names each file of the report\n"
      << "      (one per volume of a split archive, in volume order).\n"
      << "      /d= takes exactly D.M.YYYY, a real date from 1970 to 2037, and /t=\n"
      << "      exactly H:M:S (0-23, 0-59, 0-59); anything else is bad usage.\n"
      << "      Exit status: 0 complete report made; 3 report made, but something is\n"
      << "      missing from it (a text file, a file that could not be read or\n"
      << "      stored, the settings of an unreadable Report.ini): standard error has\n"
      << "      a line for each; 1 no report made (the archive failed, another report\n"
      << "      is being made in the directory, its lock file cannot be used); 2 bad\n"
      << "      usage, nothing written.\n"
      << "  " << programName << " --check [/d=DD.MM.YYYY] [/t=H:M:S]\n"
      << "      Writes nothing: shows every setting of Report.ini in the current\n"
      << "      directory, each problem (\"! ...\"), and for every AddDir and AddFile\n"
      << "      which files a report for that incident time would take (\"+\") or\n"
      << "      leave out (\"-\") and why. Exit status: 0 no problem, 1 a problem,\n"
      << "      2 bad usage. Also \"--batch --check\".\n"
      << "  " << programName << " --help | --version\n"
      << "\nFlags may also be written with \"-\" (-d=15.03.2004). Without /d= and /t= the\n"
      << "report takes the current date and time.\n";
    return s.str();
}
