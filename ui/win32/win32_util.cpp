/*
 * Wraps Win32 resource strings, time conversion and Winsock start-up for the front end. The prompt
 * and name helpers both build on one string loader. The two time converters go through std::tm
 * and, on failure, return false with the output untouched. Winsock stays started for as long as
 * its owning object lives.
 */
#include "ui/win32/win32_util.h"

#include <winsock2.h>

#include <ctime>

namespace win32ui {

HINSTANCE ResourceInstance() { return GetModuleHandleA(nullptr); }

std::string LoadResourceString(UINT id) {
    // A string table entry is at most 4097 characters with its terminator.
    char buffer[4097];
    const int length = LoadStringA(ResourceInstance(), id, buffer, sizeof(buffer));
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string LoadPrompt(UINT id) {
    std::string text = LoadResourceString(id);
    // "Quit\nExit" gives "Quit"; a text without a newline is returned whole.
    const std::size_t end = text.find('\n');
    if (end != std::string::npos) text.erase(end);
    return text;
}

std::string ApplicationName() {
    std::string name = LoadResourceString(57344);
    return name.empty() ? std::string("Casewright") : name;
}

bool ToSystemTime(platform::CalendarTime t, SYSTEMTIME& st) {
    std::tm local{};
    if (!platform::LocalTime(t, local)) return false;
    st = SYSTEMTIME{};
    // std::tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    return true;
}

bool FromSystemTime(const SYSTEMTIME& st, platform::CalendarTime& t) {
    std::tm fields{};
    fields.tm_year = st.wYear - 1900;
    fields.tm_mon = st.wMonth - 1;
    fields.tm_mday = st.wDay;
    fields.tm_hour = st.wHour;
    fields.tm_min = st.wMinute;
    fields.tm_sec = st.wSecond;
    // Negative means daylight saving is undecided; the zero left by initialisation would claim
    // standard time.
    fields.tm_isdst = -1;
    const platform::CalendarTime value = platform::MakeLocalTime(fields);
    if (value == platform::kInvalidTime) return false;
    t = value;
    return true;
}

CSocketsStartup::CSocketsStartup() {
    WSADATA data{};
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return;
    if (!IsVersionAccepted(data.wVersion)) {
        // WSAStartup succeeded, so it is balanced here; Started stays false and the destructor
        // won't clean up twice.
        WSACleanup();
        return;
    }
    Started = true;
}

CSocketsStartup::~CSocketsStartup() {
    if (Started) WSACleanup();
}

}  // namespace win32ui
