/*
 * Turns the raw version answer of the system into a readable text and a family code. Refresh
 * queries the source into a fresh record, has Describe translate it and stores both results
 * together. Describe depends on its arguments alone, so answers of Windows and Linux can be
 * translated on either platform.
 */
#include "sysinfo/os_version_info.h"

namespace sysinfo {

namespace {

// The platform numbers GetVersionEx reports, repeated here because this file does not include
// windows.h.
constexpr std::uint32_t kPlatformWin32s = 0;
constexpr std::uint32_t kPlatformWin32Windows = 1;
constexpr std::uint32_t kPlatformWin32Nt = 2;

std::string BuildText(const OsVersionData& data) {
    // Only the low 16 bits count as the build number: 0x0A28 gives " (Build 2600)", whatever the
    // high word holds.
    return " (Build " + std::to_string(data.BuildNumber & 0xFFFF) + ")";
}

}  // namespace

OsVersionInfo::OsVersionInfo() : OsVersionInfo(MakeRealOsVersionSource()) {}

OsVersionInfo::OsVersionInfo(std::shared_ptr<OsVersionSource> source) : Source(std::move(source)) { Refresh(); }

OsVersionInfo& OsVersionInfo::operator=(const OsVersionInfo& other) {
    Assign(other);
    return *this;
}

void OsVersionInfo::Assign(const OsVersionInfo& other) {
    if (&other == this) return;
    Code = other.Code;
    // The source is not taken over; a later Refresh still asks this object's own.
    Text = other.Text;
}

void OsVersionInfo::Refresh() {
    OsVersionData data;
    if (!Source || !Source->Query(data)) return;
    // Describe appends to the text for Windows answers and leaves the code alone for versions it
    // does not list, so both must start out empty and OsUnknown.
    std::string text;
    int code = OsUnknown;
    Describe(data, text, code);
    Text = text;
    Code = code;
}

void OsVersionInfo::Describe(const OsVersionData& data, std::string& text, int& code) {
    if (data.Kind == OsVersionData::Family::Linux) {
        // "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)"
        text = data.Distribution;
        // The separating blank is added only after a distribution name, so a kernel release alone
        // gives "(Kernel 6.1.0)".
        if (!data.KernelRelease.empty()) {
            if (!text.empty()) text += " ";
            text += "(Kernel " + data.KernelRelease + ")";
        }
        code = OsLinux;
        return;
    }

    const std::string& csd = data.CsdVersion;
    const std::uint32_t major = data.MajorVersion;
    const std::uint32_t minor = data.MinorVersion;

    switch (data.PlatformId) {
    case kPlatformWin32s:
        text += "Microsoft Win32s ";
        code = OsWin32s;
        break;

    case kPlatformWin32Windows:
        if (major == 4 && minor == 0) {
            text += "Microsoft Windows 95 ";
            // The second character is the one that counts, as Windows 95 puts a blank before the
            // letter: " C" gives "OSR2 " and " B" gives "B ". The size check covers an empty or
            // one-character text.
            if (csd.size() >= 2) {
                if (csd[1] == 'C')
                    text += "OSR2 ";
                else
                    text += std::string(1, csd[1]) + " ";
            }
            code = OsWindows95;
        } else if (major == 4 && minor == 10) {
            text += "Microsoft Windows 98 ";
            if (csd.size() >= 2 && csd[1] == 'A') text += "SE ";
            code = OsWindows98;
        } else if (major == 4 && minor == 90) {
            text += "Microsoft Windows Me ";
            code = OsWindowsMe;
        }
        break;

    case kPlatformWin32Nt:
        // Version 4.0 with "Service Pack 6" and build 1381 reads "Microsoft Windows NT version 4.0
        // Service Pack 6 (Build 1381) ".
        if (major <= 4) {
            text += "Microsoft Windows NT ";
            text +=
                "version " + std::to_string(major) + "." + std::to_string(minor) + " " + csd + BuildText(data) + " ";
            // Versions below 4 other than 3.51 get the text, but the code stays as the caller set
            // it.
            if (major == 4)
                code = OsWindowsNt4;
            else if (major == 3 && minor == 51)
                code = OsWindowsNt351;
        } else if (major == 5 && minor == 0) {
            text += "Microsoft Windows 2000 " + csd + BuildText(data);
            code = OsWindows2000;
        } else if (major == 5 && minor == 1) {
            text += "Microsoft Windows XP " + csd + BuildText(data);
            code = OsWindowsXp;
        } else {
            // Versions after 5.1 have no name here: only service pack and build are written, and
            // the code stays as the caller set it.
            text += csd + BuildText(data);
        }
        break;

    default:
        break;
    }
}

}  // namespace sysinfo
