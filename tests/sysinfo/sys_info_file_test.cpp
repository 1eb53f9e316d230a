// SysInfo.txt written from fed sources, compared byte for byte.
#include <gtest/gtest.h>

#include <sstream>

#include "sysinfo/sys_info_file.h"
#include "sysinfo/system_inventory.h"
#include "tests/support/test_support.h"
#include "tests/sysinfo/fake_sources.h"

namespace sysinfo {
namespace {

using testing::FakeDrive;
using testing::FakeDrives;
using testing::FakeSocket;
using testing::FakeSystem;
using testsupport::ReadFile;
using testsupport::ScopedCwd;
using testsupport::TempDir;

// An Intel Pentium III at 733 MHz on Windows XP with two drives.
FakeSystem PentiumThree() {
    FakeSystem system;
    auto& cpu = *system.Processor;
    cpu.SetVendor("GenuineIntel", 2);
    // Family 6, model 8, stepping 6, then the feature flags in the last argument. 0x0383FBFF has
    // bits 0 to 9, 11 to 17 and 23 to 25 set, which yields the ones in the feature block below;
    // SSE2 is bit 26 and stays 0.
    cpu.SetSignature(6, 8, 6, 0, 0x0383FBFF);
    cpu.Leaves[2] = CpuidLeaf{1, 0, 0, 0};
    cpu.SetMaxExtLeaf(0x80000001u);
    cpu.Leaves[0x80000001u] = CpuidLeaf{0, 0, 0, 0x80000000u};  // 3dNow! without 3dNow!Ex
    cpu.Count = 2;
    cpu.FeedMeasurements({733, 733});

    system.Os->Data.PlatformId = 2;
    system.Os->Data.MajorVersion = 5;
    system.Os->Data.MinorVersion = 1;
    system.Os->Data.BuildNumber = 2600;
    system.Os->Data.CsdVersion = "Service Pack 1";

    auto& memory = system.Memory->Status;
    // The report adds 640 KB (655360 bytes) to the physical and page file figures. 535691264 bytes
    // are 510.875 MB and become 511.50 MB; 0 available becomes 640.00 KB.
    memory.TotalPhys = 535691264;
    memory.AvailPhys = 0;
    // Chosen so that the added 655360 bytes make exactly 1048576, printed as 1.00 MB. The 344
    // bytes on the next line become 655704, which is 640.34 KB.
    memory.TotalPageFile = 1048576 - 655360;
    memory.AvailPageFile = 344;
    memory.TotalVirtual = 2147352576;
    memory.AvailVirtual = 1073741824;

    system.Socket->Data = FakeSocket::WinsockData();

    FakeDrive network = FakeDrives::Letter('Z', kDriveRemote);
    // The size query of this drive fails. It is still listed, with "0" for both total and free.
    network.SizeOk = false;
    // Of these four only C: and Z: reach the report, because the file lists fixed and network
    // drives and leaves out removable ones and CD-ROMs. 40020664320 bytes divided by 1024 three
    // times is 37.27 GB.
    system.Drives->Drives = {FakeDrives::Letter('A', kDriveRemovable, 1474560, 0),
                             FakeDrives::Letter('C', kDriveFixed, 40020664320ull, 10737418240ull),
                             FakeDrives::Letter('D', kDriveCdRom, 681574400, 0), network};
    return system;
}

// The expected lines without their line ends. The first 60 do not depend on the number of drives,
// and each listed drive adds one more. The tests below use zero-based indexes into this layout, so
// inserting a line here shifts all of them.
const char* const kPentiumThreeLines[] = {
    "---------------------",
    "PROCESSOR INFORMATION",
    "---------------------",
    "CPU String:     Intel Pentium(R) III Coppermine processor with MMX",
    "CPU Speed:      733 MHz",
    "Number of CPUs: 2",
    "Family:         6",
    "Model:          8",
    "Stepping:       6",
    "",
    "------------------",
    "PROCESSOR FEATURES",
    "------------------",
    "FPU:     1              CMOV:    1",
    "VME:     1              PAT:     1",
    "DE:      1              PSE36:   1",
    "PSE:     1              PSNUM:   0",
    "TSC:     1              CLFLUSH: 0",
    "MSR:     1              DTS:     0",
    "PAE:     1              ACPI:    0",
    "MCE:     1              MMX:     1",
    "CX8:     1              FXSR:    1",
    "APIC:    1              SSE:     1",
    "SEP:     1              SSE2:    0",
    "MTRR:    1              SS:      0",
    "PGE:     1              TM:      0",
    "MCA:     1",
    "3dNow!:  1              3dNow!Ex:0",
    "SSE MMX: 0",
    "",
    "--------------",
    "OS INFORMATION",
    "--------------",
    "OS:            Microsoft Windows XP Service Pack 1 (Build 2600)",
    "",
    "------------------",
    "MEMORY INFORMATION",
    "------------------",
    "Total:         511.50 MB",
    "Available:     640.00 KB",
    "Total Page:    1.00 MB",
    "Avail Page:    640.34 KB",
    "Total Virtual: 2.00 GB",
    "Avail Virtual: 1.00 GB",
    "",
    "------------------",
    "SOCKET INFORMATION",
    "------------------",
    "Version:       2.0",
    "Highest Ver:   2.2",
    "Description:   WinSock 2.0",
    "System Status: Running",
    "Max:           0",
    "IP Address:    192.168.1.7",
    "Domain Name:   machine-7",
    "UDP Max:       0",
    "",
    "----------------------",
    "HARD DRIVE INFORMATION",
    "----------------------",
    "Name: C:\\ Type: Fixed drive Total: 37.27 GB Free: 10.00 GB",
    "Name: Z:\\ Type: Network drive Total: 0 Free: 0",
};

// Adds CR LF after the last line too. Comparing the result with the raw bytes therefore catches a
// missing final line end, which SplitCrLf cannot show.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Returns the lines without their CR LF. "a\r\n" and "a" give the same single line, so a test that
// cares about the end of the file must look at the bytes as well.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));  // a last line without CR LF
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Runs the whole path from fed sources through the file on disk and back. The file is read into
// the return value before cwd and dir are destroyed, in that order.
std::string WriteAndRead(const FakeSystem& system) {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteSysInfoFile("SysInfo.txt", system.Sources());
    return ReadFile(dir / "SysInfo.txt");
}

TEST(SysInfoFile, FullLayoutLineByLine) {
    const std::string bytes = WriteAndRead(PentiumThree());
    const std::vector<std::string> expected(std::begin(kPentiumThreeLines), std::end(kPentiumThreeLines));
    const std::vector<std::string> lines = SplitCrLf(bytes);
    // Fatal, because the loop indexes both vectors with one counter. The line by line comparison
    // names the line that differs; the byte comparison after it covers the line ends.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    EXPECT_EQ(bytes, Joined(expected));
    // Line 28: nothing after the last digit.
    EXPECT_EQ(lines[27], std::string("3dNow!:  1") + std::string(14, ' ') + "3dNow!Ex:0");
}

TEST(SysInfoFile, EverythingDefaultAndNoDrives) {
    FakeSystem system;
    // Without the processor's ID flag there is no identification: the name stays empty, family,
    // model and stepping are 0 and all features read 0. The number of processors comes from
    // elsewhere and is still reported.
    system.Processor->IdFlag = false;
    system.Processor->Count = 1;
    system.Os->Ok = false;
    system.Socket->StartupOk = false;
    const std::string bytes = WriteAndRead(system);
    const std::vector<std::string> lines = SplitCrLf(bytes);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(lines[3], "CPU String:     ");
    // No unit follows when there is no speed to show.
    EXPECT_EQ(lines[4], "CPU Speed:      0");
    EXPECT_EQ(lines[5], "Number of CPUs: 1");
    EXPECT_EQ(lines[6], "Family:         0");
    EXPECT_EQ(lines[7], "Model:          0");
    EXPECT_EQ(lines[8], "Stepping:       0");
    EXPECT_EQ(lines[13], "FPU:     0              CMOV:    0");
    EXPECT_EQ(lines[26], "MCA:     0");
    EXPECT_EQ(lines[27], "3dNow!:  0              3dNow!Ex:0");
    EXPECT_EQ(lines[28], "SSE MMX: 0");
    EXPECT_EQ(lines[33], "OS:            ");
    // Even with no memory figures fed, the fixed 640 KB are added to the total.
    EXPECT_EQ(lines[38], "Total:         640.00 KB");
    // After a failed startup the version and the limits read "Unknown", while address and domain
    // name stay empty.
    EXPECT_EQ(lines[48], "Version:       Unknown");
    EXPECT_EQ(lines[52], "Max:           Unknown");
    EXPECT_EQ(lines[53], "IP Address:    ");
    EXPECT_EQ(lines[54], "Domain Name:   ");
    EXPECT_EQ(lines[55], "UDP Max:       Unknown");
    EXPECT_EQ(lines[59], "----------------------");
    // The file ends with the rule's line end: no empty line follows.
    ASSERT_GE(bytes.size(), 24u);
    // 24 bytes are the 22 dashes of the rule plus CR LF.
    EXPECT_EQ(bytes.substr(bytes.size() - 24), "----------------------\r\n");
}

// Sets one flag bit at a time and expects exactly one "1" in the feature block, at the place given
// in the table. This catches two labels sharing a bit as well as two labels swapped.
TEST(SysInfoFile, FeatureBitsEachOnItsOwnLabel) {
    const struct {
        bool Extended;
        int Bit;
        int Line;  // 1-based
        bool Right;
    } features[] = {
        {false, 0, 14, false},  {false, 15, 14, true}, {false, 1, 15, false},  {false, 16, 15, true},
        {false, 2, 16, false},  {false, 17, 16, true}, {false, 3, 17, false},  {false, 18, 17, true},
        {false, 4, 18, false},  {false, 19, 18, true}, {false, 5, 19, false},  {false, 21, 19, true},
        {false, 6, 20, false},  {false, 22, 20, true}, {false, 7, 21, false},  {false, 23, 21, true},
        {false, 8, 22, false},  {false, 24, 22, true}, {false, 9, 23, false},  {false, 25, 23, true},
        {false, 11, 24, false}, {false, 26, 24, true}, {false, 12, 25, false}, {false, 27, 25, true},
        {false, 13, 26, false}, {false, 29, 26, true}, {false, 14, 27, false}, {true, 31, 28, false},
        {true, 30, 28, true},   {true, 22, 29, false},
    };
    for (const auto& feature : features) {
        FakeSystem system;
        system.Processor->SetVendor("AuthenticAMD", 1);
        // The extended flags count only if the processor reports that leaf 0x80000001 exists. For
        // the standard bits that leaf is left unset, so its labels must stay 0.
        system.Processor->SetMaxExtLeaf(0x80000001u);
        if (feature.Extended)
            system.Processor->Leaves[0x80000001u] = CpuidLeaf{0, 0, 0, std::uint32_t{1} << feature.Bit};
        else
            system.Processor->SetSignature(5, 0, 0, 0, std::uint32_t{1} << feature.Bit);
        // With false the clock is not measured, so no measurements need to be fed. The lines come
        // straight from the inventory, without a file.
        const SystemInventory inventory(false, 3, 2, 0, system.Sources());
        const std::vector<std::string> lines = SysInfoLines(inventory);
        int ones = 0;
        for (std::size_t i = 13; i <= 28; ++i)
            for (char c : lines[i]) ones += c == '1';
        EXPECT_EQ(ones, 1) << feature.Bit;
        const std::string& line = lines[feature.Line - 1];
        // A left value stands at index 9, a right value at the end of its line.
        EXPECT_EQ(line[feature.Right ? line.size() - 1 : 9], '1') << line;
    }
    // Bits 10, 20, 28, 30 and 31 of the standard flags are not reported.
    FakeSystem system;
    system.Processor->SetVendor("AuthenticAMD", 1);
    // 0xD gives bits 31, 30 and 28, the 1 gives bit 20 and the 4 gives bit 10. No label may react
    // to them.
    system.Processor->SetSignature(5, 0, 0, 0, 0xD0100400u);
    const SystemInventory inventory(false, 3, 2, 0, system.Sources());
    const std::vector<std::string> lines = SysInfoLines(inventory);
    for (std::size_t i = 13; i <= 28; ++i) EXPECT_EQ(lines[i].find('1'), std::string::npos) << lines[i];
}

TEST(SysInfoFile, NulCutAndEmptyTexts) {
    FakeSystem system = PentiumThree();
    // The explicit lengths, 9 here and 8 below, are needed: built from the literal alone, the
    // string would already end at the NUL and the report would have nothing to cut.
    system.Socket->Name = std::string("host\0junk", 9);
    system.Socket->Data.Description = std::string("Win\0Sock", 8);
    FakeDrive unnamed = FakeDrives::Letter('C', kDriveFixed, 1024, 1024);
    // A drive with neither root text nor letter still gets its line; the empty name leaves two
    // blanks in a row.
    unnamed.Root = "";
    unnamed.LetterIndex = -1;
    system.Drives->Drives = {unnamed};
    const std::vector<std::string> lines = SplitCrLf(WriteAndRead(system));
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(lines[50], "Description:   Win");
    EXPECT_EQ(lines[54], "Domain Name:   host");
    EXPECT_EQ(lines[60], "Name:  Type: Fixed drive Total: 1.00 KB Free: 1.00 KB");
}

// A Linux mount point may hold a line feed (\012 in mountinfo): it must not
// start a line of its own that reads like another drive.
TEST(SysInfoFile, ControlCharactersInARootAreShownAsQuestionMarks) {
    FakeSystem system = PentiumThree();
    FakeDrive odd = FakeDrives::Letter('C', kDriveFixed, 1024, 1024);
    // Line feed, tab and 0x7F are each replaced by one question mark, and the remaining text stays
    // as it is. The count of 61 lines, 60 plus one drive, shows that the line feed split nothing.
    odd.Root = "/mnt/x\nName: /forged Type: Fixed drive\t\x7f";
    odd.LetterIndex = -1;
    system.Drives->Drives = {odd};
    const std::vector<std::string> lines = SplitCrLf(WriteAndRead(system));
    ASSERT_EQ(lines.size(), 61u);
    EXPECT_EQ(lines[60],
              "Name: /mnt/x?Name: /forged Type: Fixed drive?? Type: Fixed drive Total: 1.00 KB Free: 1.00 KB");
}

TEST(SysInfoFile, FileExistsEmptyWhileCollectingAndIsReplaced) {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    // The old content is longer than the report, so any part of it that survived would show up in
    // the final comparison.
    testsupport::WriteFile(dir / "SysInfo.txt", std::string(10000, 'x'));
    FakeSystem system = PentiumThree();
    bool seenEmpty = false;
    // Runs in the middle of collecting, when memory is queried. At that moment the file must
    // already exist with size 0, which means it is opened and emptied before the collectors run
    // and filled only afterwards.
    system.Memory->OnQuery = [&] {
        std::error_code ec;
        seenEmpty =
            std::filesystem::exists(dir / "SysInfo.txt") && std::filesystem::file_size(dir / "SysInfo.txt", ec) == 0;
    };
    WriteSysInfoFile("SysInfo.txt", system.Sources());
    EXPECT_TRUE(seenEmpty);
    const std::vector<std::string> expected(std::begin(kPentiumThreeLines), std::end(kPentiumThreeLines));
    EXPECT_EQ(ReadFile(dir / "SysInfo.txt"), Joined(expected));

    FakeSystem second = PentiumThree();
    second.Drives->Drives.clear();
    WriteSysInfoFile("SysInfo.txt", second.Sources());
    // The second report is shorter by its two drive lines. Equality with the first 60 lines shows
    // that the file is replaced, not appended to or partly overwritten.
    EXPECT_EQ(ReadFile(dir / "SysInfo.txt"), Joined(std::vector<std::string>(expected.begin(), expected.begin() + 60)));
}

TEST(SysInfoFile, UnwritableFileIsSilent) {
    TempDir dir;
    // The parent directory does not exist, so the file cannot be opened. The call has to return
    // normally, since an exception would fail the test, and it must not create the directory.
    WriteSysInfoFile((dir / "missing" / "SysInfo.txt").string(), PentiumThree().Sources());
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// ---------------------------------------------------------------------------
// The aggregate
// ---------------------------------------------------------------------------
TEST(SystemInventory, ForwardsEveryValue) {
    const FakeSystem system = PentiumThree();
    const SystemInventory inventory(true, 3, 2, 0, system.Sources());
    EXPECT_EQ(inventory.GetCpuName(), "Intel Pentium(R) III Coppermine processor with MMX");
    EXPECT_EQ(inventory.GetCpuVendor(), "GenuineIntel");
    int speed = 0;
    // The speed is delivered twice, as the return value and through the reference; the processor
    // count below works the same way.
    EXPECT_EQ(inventory.GetCpuSpeed(speed), 733);
    EXPECT_EQ(speed, 733);
    int count = 0;
    EXPECT_EQ(inventory.GetCpuCount(count), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(inventory.GetCpuCountText(), "2");
    // 0x00800001 is bits 23 and 0, both present in the fed flags 0x0383FBFF. 0x04000000 is bit 26,
    // which is not.
    EXPECT_TRUE(inventory.HasCpuFeature(0x00800001));
    EXPECT_FALSE(inventory.HasCpuFeature(0x04000000));
    EXPECT_TRUE(inventory.HasCpuExtFeature(0x80000000u));
    EXPECT_FALSE(inventory.HasCpuExtFeature(0x40000000u));
    EXPECT_EQ(inventory.GetOsCode(), OsWindowsXp);
    EXPECT_EQ(inventory.GetTotalVirtual(), "2.00 GB");
    EXPECT_EQ(inventory.GetHostName(), "machine-7");
    EXPECT_EQ(system.Socket->Requested, 0x0002);
    // The 3 passed above selects fixed and network drives, so C: and Z: remain of the four fed.
    ASSERT_EQ(inventory.GetDrives().size(), 2u);
    EXPECT_EQ(inventory.GetDrives()[0].GetRoot(), "C:\\");
}

TEST(SystemInventory, RefreshRunsAllButTheOsCollector) {
    // The fakes are changed after the inventory is built, and Refresh must pick the new values up
    // from the same sources.
    FakeSystem system = PentiumThree();
    SystemInventory inventory(true, 3, 2, 0, system.Sources());
    system.Processor->Count = 8;
    // This measurement is not used by the first refresh, which passes false. The second one passes
    // true and turns it into "866 MHz".
    system.Processor->FeedMeasurements({866, 866});
    system.Memory->Status.TotalPhys = 0;
    system.Socket->Name = "renamed";
    system.Drives->Drives.pop_back();
    // A new query of the system version would now give a different result. The unchanged code and
    // the single recorded query below show that Refresh leaves this collector out.
    system.Os->Data.MinorVersion = 0;

    // No clock measurement, all drive types, sockets 1.1. Z: was removed above, so 15 lets A:, C:
    // and D: through.
    inventory.Refresh(false, 15, 1, 1);
    EXPECT_EQ(inventory.GetCpuCountText(), "8");
    EXPECT_EQ(inventory.GetCpuSpeedText(), "733 MHz");  // not measured again
    EXPECT_EQ(inventory.GetTotalPhys(), "640.00 KB");
    EXPECT_EQ(inventory.GetHostName(), "renamed");
    EXPECT_EQ(system.Socket->Requested, 0x0101);
    EXPECT_EQ(inventory.GetDrives().size(), 3u);  // A:, C:, D: with all types
    EXPECT_EQ(system.Os->Queries, 1);
    EXPECT_EQ(inventory.GetOsCode(), OsWindowsXp);

    inventory.Refresh(true, 3, 2, 0);
    EXPECT_EQ(inventory.GetCpuSpeedText(), "866 MHz");
}

TEST(SystemInventory, CopyAndAssign) {
    const FakeSystem system = PentiumThree();
    const SystemInventory source(true, 3, 2, 0, system.Sources());

    FakeSystem empty;
    empty.Processor->IdFlag = false;
    empty.Os->Ok = false;
    empty.Socket->StartupOk = false;
    // The target is filled from failing sources, so its report differs from the source's in every
    // section until Assign has copied the values. Comparing the finished lines covers all that the
    // report shows.
    SystemInventory target(true, 3, 2, 0, empty.Sources());
    target.Assign(source);
    EXPECT_EQ(SysInfoLines(target), SysInfoLines(source));
    target.Assign(target);
    EXPECT_EQ(SysInfoLines(target), SysInfoLines(source));
    const SystemInventory copy(source);
    EXPECT_EQ(SysInfoLines(copy), SysInfoLines(source));
}

}  // namespace
}  // namespace sysinfo
