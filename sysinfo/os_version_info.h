// The operating-system version text and family code.
#pragma once

#include <memory>
#include <string>

#include "sysinfo/system_sources.h"

namespace sysinfo {

enum OsKind : int {
    OsUnknown = -1,  // not a version of the table (also before the first query)
    OsWindows95 = 0,
    OsWindows98 = 1,
    OsWindowsMe = 2,
    OsWin32s = 3,
    OsWindowsNt351 = 4,
    OsWindowsNt4 = 5,
    OsWindows2000 = 6,
    OsWindowsXp = 7,
    OsLinux = 8
};

class OsVersionInfo {
public:
    OsVersionInfo();
    explicit OsVersionInfo(std::shared_ptr<OsVersionSource> source);
    OsVersionInfo(const OsVersionInfo&) = default;
    OsVersionInfo& operator=(const OsVersionInfo& other);
    virtual ~OsVersionInfo() = default;

    virtual int GetOsCode() const { return Code; }
    virtual std::string GetOsText() const { return Text; }
    virtual void Assign(const OsVersionInfo& other);
    // Asks the system and builds text and code; when the system cannot be
    // asked both stay as they are.
    virtual void Refresh();

    // The text and code for one answer of the system.
    static void Describe(const OsVersionData& data, std::string& text, int& code);

private:
    int Code = OsUnknown;
    std::string Text;
    std::shared_ptr<OsVersionSource> Source;
};

}  // namespace sysinfo
