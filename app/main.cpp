#include <iostream>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/casewright_app.h"
#include "app/command_line.h"
#include "app/settings_check.h"
#include "platform/platform.h"
#include "ui/desktop.h"

int main(int argc, char** argv) {
    CCasewrightApp app;  // first, so that the start values are the start time

    std::vector<std::string> arguments(argv + 1, argv + argc);
    const BatchOptions options = ExtractBatchOptions(arguments);
    if (!options.Error.empty()) {
        std::cerr << "casewright: " << platform::ShownName(options.Error) << "\n\n" << UsageText("casewright");
        return 2;
    }
    if (options.Help) {
        std::cout << UsageText("casewright");
        return 0;
    }
    if (options.Version) {
        std::cout << kVersionText << std::endl;
        return 0;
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
