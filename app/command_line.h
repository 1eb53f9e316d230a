// The command line: /d=DD.MM.YYYY, /t=H:M:S and /e=text (also with "-").
#pragma once

#include <string>
#include <vector>

#include "app/casewright_app.h"

class CCasewrightCommandLineInfo {
public:
    explicit CCasewrightCommandLineInfo(CCasewrightApp& app) : App(app) {}

    // One argument; isFlag when it began with "-" or "/" (that character
    // already removed).
    void ParseParam(const char* parameter, bool isFlag, bool isLast);

    // Hands every argument to ParseParam, in order.
    void ParseCommandLine(const std::vector<std::string>& arguments);

    // Without a window nobody sees the date and time a malformed /d= or /t=
    // turns into: with exact presets, /d= must be D.M.YYYY naming a real date
    // from 1970 to 2037 and /t= H:M:S within 0-23, 0-59, 0-59 (one or two
    // digits for each but the year). A flag that is not is still parsed as
    // the window parses it, and PresetError says what is wrong with the
    // first such flag (empty while all are right).
    void RequireExactPresets(bool exact) { ExactPresets = exact; }
    const std::string& PresetError() const { return FirstPresetError; }

private:
    // What the class library's own parsing does: remember document arguments.
    void ParseStandard(const char* parameter, bool isFlag);

    CCasewrightApp& App;
    bool ExactPresets = false;
    std::string FirstPresetError;
};
