// Operating-system version on Linux: the distribution of os-release and the
// kernel release of uname.
#include <sys/utsname.h>

#include <sstream>

#include "platform/files.h"
#include "sysinfo/linux_sources.h"
#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace linuxsrc {

namespace {

// One value of an os-release assignment: shell-like quotes and backslash
// escapes removed.
std::string UnquoteValue(const std::string& raw) {
    std::string value;
    // 0 outside quotes, otherwise the quote character that is open; only the same character closes
    // it, so "it's" in double quotes keeps its apostrophe.
    char quote = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
        } else if (c == '\\' && quote != '\'' && i + 1 < raw.size()) {
            // Takes the character after the backslash literally, outside quotes and inside double
            // ones. Inside single quotes, or at the very end of the text, the backslash itself is
            // kept.
            value.push_back(raw[++i]);
        } else if (quote == 0 && (c == ' ' || c == '\t' || c == '#')) {
            // Outside quotes a blank or # ends the value; inside quotes both belong to it.
            break;
        } else {
            value.push_back(c);
        }
    }
    return value;
}

}  // namespace

std::string PrettyNameFromOsRelease(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string pretty;
    bool found = false;
    while (std::getline(lines, line)) {
        // Files with CR LF line ends would otherwise carry the CR into an unquoted name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::string key = "PRETTY_NAME=";
        if (line.compare(start, key.size(), key) == 0) {
            // The scan goes on after a match, so the last assignment wins, as it would in a shell.
            pretty = UnquoteValue(line.substr(start + key.size()));
            found = true;
        }
    }
    return found && !pretty.empty() ? pretty : std::string("Linux");
}

}  // namespace linuxsrc

namespace {

class LinuxOsVersionSource : public OsVersionSource {
public:
    bool Query(OsVersionData& data) override {
        data = OsVersionData{};
        data.Kind = OsVersionData::Family::Linux;

        std::string osRelease;
        // The second path is tried only when the first cannot be read. A readable file without a
        // name yields "Linux" and ends the search.
        if (platform::ReadWholeFile("/etc/os-release", osRelease) ||
            platform::ReadWholeFile("/usr/lib/os-release", osRelease))
            data.Distribution = linuxsrc::PrettyNameFromOsRelease(osRelease);

        utsname names{};
        if (uname(&names) == 0) data.KernelRelease = names.release;

        // One of the two answers is enough; with neither, OsVersionInfo::Refresh keeps its earlier
        // text and code.
        return !data.Distribution.empty() || !data.KernelRelease.empty();
    }
};

}  // namespace

std::shared_ptr<OsVersionSource> MakeRealOsVersionSource() { return std::make_shared<LinuxOsVersionSource>(); }

}  // namespace sysinfo
