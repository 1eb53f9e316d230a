// The application object: the start values that the command line hands over.
#pragma once

#include <string>
#include <vector>

#include "platform/time.h"
#include "ui/report_form.h"

class CCasewrightApp {
public:
    // Without command-line values the form shows the time the program started.
    CCasewrightApp() : InitialTime(platform::Now()), InitialDate(InitialTime) {}

    platform::CalendarTime InitialTime;
    platform::CalendarTime InitialDate;
    std::string InitialErrorCode;

    // The start values as the form takes them.
    ui::FormStartValues GetStartValues() const { return {InitialDate, InitialTime, InitialErrorCode}; }

    // Arguments that are not flags: the class library would take the first as
    // a document to open. This program has no documents.
    std::vector<std::string> DocumentArguments;
};

extern const char* const kVersionText;  // "Casewright Version <project version>"
