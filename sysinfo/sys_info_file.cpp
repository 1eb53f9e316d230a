/*
 * Writes the system inventory as a sectioned text report. Both WriteSysInfoFile functions go
 * through WriteLines, which constructs the inventory, has SysInfoLines turn it into lines and
 * writes them one by one. SysInfoLines only reads the inventory and touches no file, so the layout
 * can be checked without writing one. Exceptions stop at the two public functions and do not reach
 * the caller.
 */
#include "sysinfo/sys_info_file.h"

#include <cstdint>

#include "platform/report_text_file.h"
#include "portable/text.h"
#include "sysinfo/system_inventory.h"

namespace sysinfo {

namespace {

// The inventory the report asks for.
constexpr bool kMeasureSpeed = true;
// The selection is a set of bit flags; further drive kinds are added with another |.
constexpr int kDriveSelection = IncludeFixed | IncludeNetwork;
constexpr int kSocketVersionMajor = 2;
constexpr int kSocketVersionMinor = 0;

// One processor flag to print. Bit is a position from 0 to 31, in the leaf 0x80000001 EDX flags
// when Extended is set and in the leaf 1 EDX flags otherwise.
struct FeatureTest {
    const char* Label;  // nine characters
    bool Extended;
    int Bit;
};

struct FeatureLine {
    FeatureTest Left;
    FeatureTest Right;  // Label nullptr: a line with one feature
};

// The order here is the order in the report. Standard bits run down the left column from 0 to 14
// and go on in the right one from 15; bits 10, 20, 28, 30 and 31 have no entry. Labels are padded
// to nine characters so that the digits line up.
const FeatureLine kFeatureLines[] = {
    {{"FPU:     ", false, 0}, {"CMOV:    ", false, 15}},  {{"VME:     ", false, 1}, {"PAT:     ", false, 16}},
    {{"DE:      ", false, 2}, {"PSE36:   ", false, 17}},  {{"PSE:     ", false, 3}, {"PSNUM:   ", false, 18}},
    {{"TSC:     ", false, 4}, {"CLFLUSH: ", false, 19}},  {{"MSR:     ", false, 5}, {"DTS:     ", false, 21}},
    {{"PAE:     ", false, 6}, {"ACPI:    ", false, 22}},  {{"MCE:     ", false, 7}, {"MMX:     ", false, 23}},
    {{"CX8:     ", false, 8}, {"FXSR:    ", false, 24}},  {{"APIC:    ", false, 9}, {"SSE:     ", false, 25}},
    {{"SEP:     ", false, 11}, {"SSE2:    ", false, 26}}, {{"MTRR:    ", false, 12}, {"SS:      ", false, 27}},
    {{"PGE:     ", false, 13}, {"TM:      ", false, 29}}, {{"MCA:     ", false, 14}, {nullptr, false, 0}},
    {{"3dNow!:  ", true, 31}, {"3dNow!Ex:", true, 30}},   {{"SSE MMX: ", true, 22}, {nullptr, false, 0}},
};

const char* const kFeatureGap = "              ";  // fourteen blanks

std::string Text(const std::string& value) { return std::string(platform::CutAtNul(value)); }

// A text that must stay on its line: control characters (a line feed in a
// Linux mount point) are shown as '?', as DirInfo.txt shows them.
std::string OneLine(const std::string& value) {
    // Cut first, then mask: a NUL already replaced by '?' would no longer end the text.
    std::string text = Text(value);
    platform::MaskControlBytes(text);
    return text;
}

std::string Number(std::uint32_t value) { return std::to_string(value); }

std::string FeatureDigit(const SystemInventory& inventory, const FeatureTest& test) {
    // The one is unsigned 32-bit so that bit 31, used by the 3dNow! entry, can be shifted to
    // 0x80000000 without signed overflow. Bit 23 gives 0x00800000.
    const std::uint32_t mask = std::uint32_t{1} << test.Bit;
    const bool present = test.Extended ? inventory.HasCpuExtFeature(mask) : inventory.HasCpuFeature(mask);
    return present ? "1" : "0";
}

// The rules follow the length of the title: "OS INFORMATION" gets fourteen dashes above and below.
void AddSection(std::vector<std::string>& lines, const std::string& title) {
    const std::string rule(title.size(), '-');
    lines.push_back(rule);
    lines.push_back(title);
    lines.push_back(rule);
}

// A null sources means the real machine. One clock measurement alone takes a little more than 500
// ms, so the caller can be held up noticeably here.
void WriteLines(const std::string& fileName, const SystemSources* sources) {
    platform::ReportTextFile file(fileName);
    const SystemInventory inventory =
        sources ? SystemInventory(kMeasureSpeed, kDriveSelection, kSocketVersionMajor, kSocketVersionMinor, *sources)
                : SystemInventory(kMeasureSpeed, kDriveSelection, kSocketVersionMajor, kSocketVersionMinor);
    for (const std::string& line : SysInfoLines(inventory)) file.WriteLine(line);
    file.Close();
}

}  // namespace

// Values start in column 17 in the processor section and in column 16 in the operating system,
// memory and socket sections; a new label must be padded to match its section.
std::vector<std::string> SysInfoLines(const SystemInventory& inventory) {
    std::vector<std::string> lines;

    AddSection(lines, "PROCESSOR INFORMATION");
    lines.push_back("CPU String:     " + Text(inventory.GetCpuName()));
    lines.push_back("CPU Speed:      " + Text(inventory.GetCpuSpeedText()));
    lines.push_back("Number of CPUs: " + Text(inventory.GetCpuCountText()));
    lines.push_back("Family:         " + Number(inventory.GetCpuFamily()));
    lines.push_back("Model:          " + Number(inventory.GetCpuModel()));
    lines.push_back("Stepping:       " + Number(inventory.GetCpuStepping()));
    lines.push_back("");

    AddSection(lines, "PROCESSOR FEATURES");
    for (const FeatureLine& feature : kFeatureLines) {
        std::string line = feature.Left.Label + FeatureDigit(inventory, feature.Left);
        // The test must come before the label is used, since building a std::string from a null
        // pointer is undefined.
        if (feature.Right.Label != nullptr)
            line += kFeatureGap + std::string(feature.Right.Label) + FeatureDigit(inventory, feature.Right);
        lines.push_back(line);
    }
    lines.push_back("");

    AddSection(lines, "OS INFORMATION");
    lines.push_back("OS:            " + Text(inventory.GetOsText()));
    lines.push_back("");

    AddSection(lines, "MEMORY INFORMATION");
    lines.push_back("Total:         " + Text(inventory.GetTotalPhys()));
    lines.push_back("Available:     " + Text(inventory.GetAvailPhys()));
    lines.push_back("Total Page:    " + Text(inventory.GetTotalPageFile()));
    lines.push_back("Avail Page:    " + Text(inventory.GetAvailPageFile()));
    lines.push_back("Total Virtual: " + Text(inventory.GetTotalVirtual()));
    lines.push_back("Avail Virtual: " + Text(inventory.GetAvailVirtual()));
    lines.push_back("");

    AddSection(lines, "SOCKET INFORMATION");
    lines.push_back("Version:       " + Text(inventory.GetVersion()));
    lines.push_back("Highest Ver:   " + Text(inventory.GetHighVersion()));
    lines.push_back("Description:   " + Text(inventory.GetDescription()));
    lines.push_back("System Status: " + Text(inventory.GetSystemStatus()));
    lines.push_back("Max:           " + Text(inventory.GetMaxSockets()));
    lines.push_back("IP Address:    " + Text(inventory.GetIpAddress()));
    // Despite its label, this line carries the host name found by the socket collector.
    lines.push_back("Domain Name:   " + Text(inventory.GetHostName()));
    lines.push_back("UDP Max:       " + Text(inventory.GetMaxUdpDatagram()));
    lines.push_back("");

    AddSection(lines, "HARD DRIVE INFORMATION");
    // One line for each selected drive; with none, the section consists of its heading alone. Only
    // the root goes through OneLine, as it can hold a mount point with control characters.
    for (const DriveEntry& drive : inventory.GetDrives()) {
        lines.push_back("Name: " + OneLine(drive.GetRoot()) + " Type: " + Text(drive.GetTypeName()) +
                        " Total: " + Text(drive.GetTotal()) + " Free: " + Text(drive.GetFree()));
    }
    return lines;
}

// Failures while collecting or formatting are swallowed as well as those while writing, so the
// file may be missing or incomplete and the caller gets no sign of it.
void WriteSysInfoFile(const std::string& fileName) {
    try {
        WriteLines(fileName, nullptr);
    } catch (...) {
        // The report goes on without the rest of this file.
    }
}

// The address of sources is used only during the call.
void WriteSysInfoFile(const std::string& fileName, const SystemSources& sources) {
    try {
        WriteLines(fileName, &sources);
    } catch (...) {}
}

}  // namespace sysinfo
