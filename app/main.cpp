#include <iostream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/casewright_app.h"
#include "app/command_line.h"
#include "app/settings_check.h"
#include "compare/run_compare.h"
#include "platform/files.h"
#include "platform/operator_text.h"
#include "ui/desktop.h"

namespace {
#ifdef _WIN32
const char* const kSiteHelp = "How to set one up: README.txt beside casewright.exe, \"Where it runs\".";
#else
const char* const kSiteHelp = "How to set one up: man casewright, section SETTING UP A SITE.";
#endif
}  // namespace

int main(int argc, char** argv) {
    CCasewrightApp app;  // first, so that the start values are the start time

    std::vector<std::string> arguments(argv + 1, argv + argc);
    const BatchOptions options = ExtractBatchOptions(arguments);
    if (!options.Error.empty()) {
        // Before any window: whoever wrote the line reads standard error.
        std::cerr << "casewright: " << platform::ShownName(options.Error) << "\n" << UsageHint();
        return options.Compare ? compare::kExitUsage : 2;
    }
    if (options.Help) {
        std::cout << UsageText("casewright");
        return 0;
    }
    if (options.Version) {
        std::cout << VersionText();
        return 0;
    }

    if (options.Compare) {
        if (options.CodePage != 0 && !compare::KnownCodePage(options.CodePage)) {
            std::cerr << "casewright: --code-page " << options.CodePage
                      << " is not a code page this program reads; it reads " << compare::KnownCodePages() << "\n"
                      << UsageHint();
            return compare::kExitUsage;
        }
        std::string directory, reason;
        if (!EnterDirectories(options, directory, reason)) {
            std::cerr << "casewright: cannot enter the directory of -C\ncasewright: " << platform::ShownName(directory)
                      << ": " << reason << std::endl;
            return compare::kExitUsage;
        }
        compare::CompareOptions compareOptions;
        compareOptions.Json = options.Json;
        if (options.CodePage != 0) compareOptions.CodePage = options.CodePage;
        return compare::RunCompare(options.CompareNew, options.CompareOld, compareOptions, std::cout, std::cerr);
    }

    std::string directory, reason;
    if (!EnterDirectories(options, directory, reason)) {
        std::cerr << "casewright: cannot enter the directory of -C\ncasewright: " << platform::ShownName(directory)
                  << ": " << reason << std::endl;
        // A menu entry's operator sees no standard error: the window names
        // the folder and where to read how a site is set up.
        if (!options.Batch && !options.Check) {
            const bool relative = !directory.empty() && !platform::IsPathSeparator(directory[0]) &&
                                  !(directory.size() >= 2 && directory[1] == ':');
            const std::string full =
                relative ? platform::CurrentDirectory(4096) + platform::kPathSeparator + directory : directory;
            std::string why = reason;
            while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
            ShowStartupMessage("The site folder \"" + full + "\" cannot be entered: " + why +
                                   ".\n\nCasewright makes its reports in the machine's site folder, with "
                                   "Report.ini from there. " +
                                   kSiteHelp,
                               argc, argv);
        }
        return 2;
    }

    CCasewrightCommandLineInfo commandLine(app);
    // Without a window nobody would see what a malformed date or time became.
    commandLine.RequireExactPresets(options.Check || options.Batch);
    commandLine.ParseCommandLine(arguments);
    if (!commandLine.PresetError().empty()) {
        std::cerr << "casewright: " << commandLine.PresetError() << std::endl;
        return 2;
    }

    if (options.Check) return RunCheck(app, std::cout, std::cerr);
    if (options.Batch) return RunBatch(app, options, std::cout, std::cerr);

    if (!app.DocumentArguments.empty()) {
        // As the class library does when it cannot open the document it was
        // given: the reason in a box, then the end. Standard error has it too,
        // for a control program that reads it.
        const std::string reason = "\"" + app.DocumentArguments.front() +
                                   "\": Casewright has no documents to open. Flags are written "
                                   "/d=DD.MM.YYYY /t=H:M:S /e=CODE; see casewright --help.";
        std::cerr << "casewright: cannot open " << platform::ShownName(reason) << std::endl;
        ShowStartupMessage("Cannot open " + reason, argc, argv);
        return 2;
    }
    return RunDesktop(app.GetStartValues(), argc, argv);
}
