/*
 * Meets the desktop interface without a toolkit: running fails with status 2, start-up messages
 * are dropped.
 */
#include <cstdio>

#include "ui/desktop.h"

int RunDesktop(const ui::FormStartValues&, int, char**) {
    std::fprintf(stderr, "casewright: the desktop window is not available in this build; use --batch\n");
    return 2;
}

void ShowStartupMessage(const std::string&, int, char**) {}
