// Small helpers of the Windows front end: resource strings, calendar times in
// the date and time pickers, Windows Sockets start-up.
#pragma once

#include <windows.h>

#include <string>

#include "platform/time.h"

namespace win32ui {

// The module whose resources the window uses (the executable).
HINSTANCE ResourceInstance();

// String resource id, or an empty text when there is none.
std::string LoadResourceString(UINT id);
// The first line of string resource id (a command's status-bar prompt).
std::string LoadPrompt(UINT id);
// The application's name, string 57344: the caption of every message box.
std::string ApplicationName();

// Calendar time <-> the local SYSTEMTIME that the pickers hold.
bool ToSystemTime(platform::CalendarTime t, SYSTEMTIME& st);
// False when the fields do not make a calendar time.
bool FromSystemTime(const SYSTEMTIME& st, platform::CalendarTime& t);

// Windows Sockets for the whole run, in version 1.1 exactly.
class CSocketsStartup {
public:
    CSocketsStartup();
    ~CSocketsStartup();
    CSocketsStartup(const CSocketsStartup&) = delete;
    CSocketsStartup& operator=(const CSocketsStartup&) = delete;
    bool IsStarted() const { return Started; }

    // Whether the version that WSAStartup confirmed is the one asked for.
    static bool IsVersionAccepted(WORD version) { return version == MAKEWORD(1, 1); }

private:
    bool Started = false;
};

}  // namespace win32ui
