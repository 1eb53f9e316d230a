// The desktop front end: the Casewright window over the report job.
#pragma once

#include <string>

#include "ui/report_form.h"

// Runs the window, its form filled from start, until it is closed and
// returns the process exit status.
int RunDesktop(const ui::FormStartValues& start, int argc, char** argv);

// A reason of the start-up to end the program for, shown in a message box
// (caption "Casewright", OK) when a window can be shown; returns when the
// operator has closed it, or at once without a display.
void ShowStartupMessage(const std::string& text, int argc, char** argv);
