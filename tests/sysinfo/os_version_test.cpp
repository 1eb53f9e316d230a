// Operating-system texts and codes with fed version data.
#include <gtest/gtest.h>

#include "sysinfo/os_version_info.h"
#include "tests/sysinfo/fake_sources.h"

namespace sysinfo {
namespace {

using testing::FakeOs;

// Rows are filled by position, so the field order must match the table below. Platform 0 is
// Win32s, 1 the Windows 95 to Me line and 2 the NT line.
struct OsCase {
    std::uint32_t Platform;
    std::uint32_t Major;
    std::uint32_t Minor;
    std::uint32_t Build;
    const char* Csd;
    const char* Expected;
    int Code;
};

class WindowsVersionTable : public ::testing::TestWithParam<OsCase> {};

// The fake is filled before OsVersionInfo is built, because the constructor already runs the
// query.
TEST_P(WindowsVersionTable, TextAndCode) {
    const OsCase& c = GetParam();
    auto os = std::make_shared<FakeOs>();
    os->Data.Kind = OsVersionData::Family::Windows;
    os->Data.PlatformId = c.Platform;
    os->Data.MajorVersion = c.Major;
    os->Data.MinorVersion = c.Minor;
    os->Data.BuildNumber = c.Build;
    os->Data.CsdVersion = c.Csd;
    const OsVersionInfo info(os);
    // Spaces are part of the text: Windows 95 to NT 4 end in one, 2000 and XP do not, and an empty
    // service pack leaves two in a row before the bracket. On platform 1 a C in the service pack
    // text means OSR2 whatever stands before it, as "xCy" shows. Only the low 16 bits of the build
    // are printed: 0x05010A28 gives 0x0A28 = 2600.
    EXPECT_EQ(info.GetOsText(), c.Expected);
    // Text and code are decided apart. NT 3.10 has a full text but no code of its own, and
    // versions 5.2, 6.1 and 10.0 on platform 2 lose the product name yet still print service pack
    // and build.
    EXPECT_EQ(info.GetOsCode(), c.Code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsVersionTable,
    ::testing::Values(
        OsCase{0, 3, 10, 0, "", "Microsoft Win32s ", OsWin32s},
        OsCase{1, 4, 0, 950, " C", "Microsoft Windows 95 OSR2 ", OsWindows95},
        OsCase{1, 4, 0, 950, " B", "Microsoft Windows 95 B ", OsWindows95},
        OsCase{1, 4, 0, 950, "", "Microsoft Windows 95 ", OsWindows95},
        OsCase{1, 4, 0, 950, " ", "Microsoft Windows 95 ", OsWindows95},
        OsCase{1, 4, 0, 950, "xCy", "Microsoft Windows 95 OSR2 ", OsWindows95},
        OsCase{1, 4, 10, 1998, " A", "Microsoft Windows 98 SE ", OsWindows98},
        OsCase{1, 4, 10, 1998, "", "Microsoft Windows 98 ", OsWindows98},
        OsCase{1, 4, 10, 1998, " B", "Microsoft Windows 98 ", OsWindows98},
        OsCase{1, 4, 90, 3000, " ", "Microsoft Windows Me ", OsWindowsMe}, OsCase{1, 4, 20, 0, "", "", OsUnknown},
        OsCase{1, 5, 0, 0, " A", "", OsUnknown},
        OsCase{2, 3, 51, 1057, "Service Pack 5", "Microsoft Windows NT version 3.51 Service Pack 5 (Build 1057) ",
               OsWindowsNt351},
        OsCase{2, 3, 10, 528, "", "Microsoft Windows NT version 3.10  (Build 528) ", OsUnknown},
        OsCase{2, 4, 0, 1381, "Service Pack 6", "Microsoft Windows NT version 4.0 Service Pack 6 (Build 1381) ",
               OsWindowsNt4},
        OsCase{2, 5, 0, 2195, "", "Microsoft Windows 2000  (Build 2195)", OsWindows2000},
        OsCase{2, 5, 0, 2195, "Service Pack 4", "Microsoft Windows 2000 Service Pack 4 (Build 2195)", OsWindows2000},
        OsCase{2, 5, 1, 2600, "Service Pack 1", "Microsoft Windows XP Service Pack 1 (Build 2600)", OsWindowsXp},
        OsCase{2, 5, 1, 2600, "", "Microsoft Windows XP  (Build 2600)", OsWindowsXp},
        OsCase{2, 5, 1, 0x05010A28, "Service Pack 3", "Microsoft Windows XP Service Pack 3 (Build 2600)", OsWindowsXp},
        OsCase{2, 5, 2, 3790, "Service Pack 1", "Service Pack 1 (Build 3790)", OsUnknown},
        OsCase{2, 6, 1, 7601, "Service Pack 1", "Service Pack 1 (Build 7601)", OsUnknown},
        OsCase{2, 10, 0, 19045, "", " (Build 19045)", OsUnknown},
        OsCase{3, 5, 1, 2600, "Service Pack 1", "", OsUnknown}));

TEST(OsVersion, QueryThatFailsLeavesTextEmpty) {
    auto os = std::make_shared<FakeOs>();
    os->Ok = false;
    const OsVersionInfo info(os);
    EXPECT_EQ(info.GetOsText(), "");
    EXPECT_EQ(info.GetOsCode(), OsUnknown);
    // The unknown code must stay outside 0 to 7, and so must the Linux code further down;
    // renumbering either into that range breaks these checks.
    EXPECT_TRUE(info.GetOsCode() < 0 || info.GetOsCode() > 7);
}

TEST(OsVersion, RefreshBuildsAfreshAndAFailureKeepsTheText) {
    // Kind is left at the default of the fake, which has to be Windows for the XP text to appear.
    auto os = std::make_shared<FakeOs>();
    os->Data.PlatformId = 2;
    os->Data.MajorVersion = 5;
    os->Data.MinorVersion = 1;
    os->Data.BuildNumber = 2600;
    OsVersionInfo info(os);
    // The constructor has already built the text once. Running it again on the same data shows
    // that the parts are not appended to the old text.
    info.Refresh();
    EXPECT_EQ(info.GetOsText(), "Microsoft Windows XP  (Build 2600)");
    os->Ok = false;
    info.Refresh();
    EXPECT_EQ(info.GetOsText(), "Microsoft Windows XP  (Build 2600)");
    EXPECT_EQ(info.GetOsCode(), OsWindowsXp);
    // One query from the constructor and one from each Refresh, the failed one included. The
    // getters answer from stored values and add none.
    EXPECT_EQ(os->Queries, 3);
}

TEST(OsVersion, Linux) {
    struct Case {
        const char* Distribution;
        const char* Kernel;
        const char* Expected;
    };
    // The kernel part brings its own brackets, and the joining space appears only when both parts
    // are there, so an empty part leaves neither "()" nor a stray space.
    const Case cases[] = {
        {"Debian GNU/Linux 12 (bookworm)", "6.1.0-18-amd64", "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)"},
        {"Debian GNU/Linux 12 (bookworm)", "", "Debian GNU/Linux 12 (bookworm)"},
        {"", "6.1.0-18-amd64", "(Kernel 6.1.0-18-amd64)"},
    };
    for (const Case& c : cases) {
        auto os = std::make_shared<FakeOs>();
        os->Data.Kind = OsVersionData::Family::Linux;
        os->Data.Distribution = c.Distribution;
        os->Data.KernelRelease = c.Kernel;
        const OsVersionInfo info(os);
        EXPECT_EQ(info.GetOsText(), c.Expected);
        EXPECT_EQ(info.GetOsCode(), OsLinux);
        EXPECT_TRUE(info.GetOsCode() < 0 || info.GetOsCode() > 7);
    }
}

TEST(OsVersion, AssignCopiesTextAndCode) {
    auto os = std::make_shared<FakeOs>();
    os->Data.PlatformId = 2;
    os->Data.MajorVersion = 4;
    os->Data.BuildNumber = 1381;
    const OsVersionInfo nt(os);
    auto failing = std::make_shared<FakeOs>();
    // With a failing source target starts out with an empty text and the unknown code, so what it
    // shows after Assign comes from nt alone.
    failing->Ok = false;
    OsVersionInfo target(failing);
    target.Assign(nt);
    EXPECT_EQ(target.GetOsText(), "Microsoft Windows NT version 4.0  (Build 1381) ");
    EXPECT_EQ(target.GetOsCode(), OsWindowsNt4);
    // Assigning an object to itself must not clear the values before they are copied.
    target.Assign(target);
    EXPECT_EQ(target.GetOsCode(), OsWindowsNt4);
}

}  // namespace
}  // namespace sysinfo
