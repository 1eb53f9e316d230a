// Byte counts as short texts with a unit ("511.50 MB", "37.27 GB").
#pragma once

#include <cstdint>
#include <string>

namespace sysinfo {

// Divides by 1024 while the value is above 1000 and writes it in fixed-point
// notation with precision decimals ('.' as the point, whatever the process
// locale), followed by " bytes", " KB", " MB", " GB" or " TB"; past TB no unit
// is written.
std::string FormatByteCount(std::uint64_t value, int precision);

}  // namespace sysinfo
