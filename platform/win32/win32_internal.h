// Helpers shared by the Win32 implementation files.
#pragma once

#include <windows.h>

#include <ctime>
#include <string>
#include <string_view>

#include "platform/common/internal.h"

namespace platform::detail {

// text of codePage as UTF-16, and UTF-16 text in codePage (no replacement
// character asked for); empty when text is empty or cannot be converted.
std::wstring Widen(std::string_view text, UINT codePage = CP_ACP);
std::string Narrow(std::wstring_view text, UINT codePage = CP_ACP);
// text in codePage with '?' for each character it lacks, never a near one
// (no best-fit mapping); false when a character was so replaced or the
// conversion fails.
bool NarrowExactly(std::wstring_view text, UINT codePage, std::string& narrow);

// A file time (UTC) as calendar time of the local wall clock: the local time
// of that instant under the time zone's rules for its date, then mktime with
// the daylight-saving flag -1. 0 when a conversion fails or the year lies
// before 1900, kInvalidTime when mktime cannot represent it.
CalendarTime WallClockTime(const FILETIME& time);

// A file time as whole seconds since 1970-01-01 00:00 UTC (rounded down), no
// time zone involved.
std::int64_t UnixSeconds(const FILETIME& time);

// Whether the open file is a reparse point (a symbolic link or junction
// opened as itself); true as well when that cannot be read.
bool IsReparsePoint(HANDLE file);

// Sets or clears the delete-on-close mark of an open file (which must have
// DELETE access).
bool SetDeleteMark(HANDLE file, bool remove);

// Renames the open file (which must have DELETE access) to path, never
// replacing an existing file.
bool RenameOpenFile(HANDLE file, const std::string& path);

// The normalized path of an open file or directory (GetFinalPathNameByHandle,
// "\\?\C:\..." form, no separator at its end); empty when it cannot be had.
std::wstring FinalPath(HANDLE file);

// A file time (UTC) as local broken-down time under the time zone's rules for
// its date, with the Win32 conversions (any year they reach, before 1970
// too); false when a conversion fails.
bool LocalFields(const FILETIME& time, std::tm& fields);

}  // namespace platform::detail
