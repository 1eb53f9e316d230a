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

private:
    // What the class library's own parsing does: remember document arguments.
    void ParseStandard(const char* parameter, bool isFlag);

    CCasewrightApp& App;
};
