// strftime with the English names of the "C" locale, whatever locale the
// process runs in. No operating system is involved.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

namespace platform {

// strftime with the English names of the "C" locale, whatever locale the
// process runs in. Supports %a %A %b %B %d %H %I %j %m %M %p %S %y %Y %%.
// Anything else is copied as it stands. maxLength is the size of the caller's
// buffer minus its terminating zero: a result longer than that gives an empty
// text, as strftime does.
std::string FormatTime(const char* pattern, const std::tm& fields, std::size_t maxLength = 127);

}  // namespace platform
