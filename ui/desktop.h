// The desktop front end: the Casewright window over the report job.
#pragma once

class CCasewrightApp;

// Runs the window until it is closed and returns the process exit status.
int RunDesktop(CCasewrightApp& app, int argc, char** argv);
