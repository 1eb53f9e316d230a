// Operating-system version on Windows: GetVersionExA, first with the extended
// record, then with the plain one.
#include <windows.h>

#include <cstring>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

// Leaves the caller's record untouched when both calls fail, and replaces it as a whole otherwise.
class WindowsOsVersionSource : public OsVersionSource {
public:
    bool Query(OsVersionData& data) override {
        OSVERSIONINFOEXA info;
        std::memset(&info, 0, sizeof info);
        // The size tells the system which record it may fill, so it has to be set before the call.
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);  // 156 bytes
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
        // The cast works because the extended record begins with the same fields as the plain one.
        BOOL ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
        if (!ok) {
            // Systems that do not know the extended record reject its size; the same buffer then
            // serves as the plain one.
            info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);  // 148 bytes
            ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
        }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
        if (!ok) return false;

        data = OsVersionData{};
        data.Kind = OsVersionData::Family::Windows;
        data.MajorVersion = info.dwMajorVersion;
        data.MinorVersion = info.dwMinorVersion;
        data.BuildNumber = info.dwBuildNumber;
        data.PlatformId = info.dwPlatformId;
        // The length is bounded by the array, so a text that fills it without a closing NUL is not
        // read past its end.
        data.CsdVersion.assign(info.szCSDVersion, strnlen(info.szCSDVersion, sizeof info.szCSDVersion));
        return true;
    }
};

}  // namespace

std::shared_ptr<OsVersionSource> MakeRealOsVersionSource() { return std::make_shared<WindowsOsVersionSource>(); }

}  // namespace sysinfo
