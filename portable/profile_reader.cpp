#include "portable/profile_reader.h"

#include "portable/text.h"

namespace platform {

namespace {

// The blanks that GetPrivateProfileStringA skips around names and values.
constexpr std::string_view kBlanks = " \t\v\f\x1a";

std::string_view Trim(std::string_view s) { return TrimBlanks(s, kBlanks); }

// Finds the value; false when the section or the key is missing.
bool FindValue(std::string_view text, std::string_view section, std::string_view key, std::string_view& value) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    section = Trim(section);
    key = Trim(key);
    bool inSection = section.empty();  // the nameless section before the first header
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';') continue;
        const std::size_t close = line.rfind(']');
        if (line.front() == '[' && close != std::string_view::npos) {
            if (inSection) return false;  // only the first section of the name counts
            inSection = EqualsAsciiNoCase(CutAtNul(Trim(line.substr(1, close - 1))), section);
            continue;
        }
        if (!inSection) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            // A line that is only the key's name is the key's first line,
            // one without a value: the lines after it do not count.
            const std::string_view name = CutAtNul(line);
            if (!name.empty() && EqualsAsciiNoCase(name, key)) return false;
            continue;
        }
        if (EqualsAsciiNoCase(CutAtNul(Trim(line.substr(0, equals))), key)) {
            value = CutAtNul(Trim(line.substr(equals + 1)));
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ReadProfileString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize) {
    // A file saved as "Unicode" (UTF-16LE with its byte order mark), which the
    // Windows profile functions read as well.
    std::string decoded;
    if (text.substr(0, 2) == "\xFF\xFE") {
        decoded = Utf16LeToUtf8(text.substr(2));
        text = decoded;
    }
    std::string_view value;
    if (FindValue(text, section, key, value)) {
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
    } else {
        value = defaultValue;
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    }
    if (bufferSize == 0) return std::string();
    return std::string(value.substr(0, bufferSize - 1));
}

}  // namespace platform
