#include "sysinfo/byte_count.h"

#include <charconv>

namespace sysinfo {

std::string FormatByteCount(std::uint64_t value, int precision) {
    static const char* const kUnits[] = {" bytes", " KB", " MB", " GB", " TB"};

    if (precision < 0) precision = 0;
    if (precision > 60) precision = 60;

    double x = static_cast<double>(value);
    int unit = 0;
    while (x > 1000.0) {
        x /= 1024.0;
        ++unit;
    }

    // to_chars rounds the exact binary value like printf's %f does, but never
    // looks at the locale, so the point stays '.' even under a German locale.
    char buffer[128];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, precision);
    std::string text(buffer, result.ptr);
    if (unit < static_cast<int>(sizeof kUnits / sizeof kUnits[0])) text += kUnits[unit];
    return text;
}

}  // namespace sysinfo
