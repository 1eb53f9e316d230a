// The one test against the real machine: SysInfo.txt as the report writes
// it, every collector on its real source, the real clock series included.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <thread>

#include "sysinfo/sys_info_file.h"
#include "tests/support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace sysinfo {
namespace {

using testsupport::ReadFile;
using testsupport::ScopedCwd;
using testsupport::TempDir;

// Cuts the text at each CR LF and drops the pair. A rest without CR LF becomes the last line and
// clears allCrLf: "a\r\nb" gives "a" and "b" with false. Empty text gives no lines and true, and a
// final CR LF adds no empty line. A lone LF does not split, so it stays inside its line.
std::vector<std::string> SplitCrLf(const std::string& bytes, bool& allCrLf) {
    std::vector<std::string> lines;
    allCrLf = true;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            allCrLf = false;
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A wrong label is recorded as a failure, but the test goes on with whatever follows the label's
// length. The size check is needed because substr throws std::out_of_range when the start lies
// beyond the end of the line.
std::string After(const std::string& line, const std::string& label) {
    EXPECT_EQ(line.compare(0, label.size(), label), 0) << "line \"" << line << "\" lacks \"" << label << "\"";
    return line.size() >= label.size() ? line.substr(label.size()) : std::string();
}

TEST(RealMachine, SysInfoFileFromEveryCollector) {
    TempDir dir;
    // The report is written under a relative name, so the working directory must be switched
    // before the write. Declared after dir, cwd is also destroyed before it.
    ScopedCwd cwd(dir.Path());
#ifdef _WIN32
    const DWORD priorityBefore = GetPriorityClass(GetCurrentProcess());
#else
    const int niceBefore = getpriority(PRIO_PROCESS, 0);
#endif
    // The time spans the whole write, collecting included. It is only printed and has no limit,
    // since it depends on the machine.
    const auto start = std::chrono::steady_clock::now();
    WriteSysInfoFile("SysInfo.txt");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The priority raised for the clock series is back where it was.
#ifdef _WIN32
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), priorityBefore);
#else
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), niceBefore);
#endif
    const std::string bytes = ReadFile(dir / "SysInfo.txt");
    std::cout << "---- SysInfo.txt of this machine (" << seconds << " s) ----\n" << bytes << "----\n";

    bool allCrLf = false;
    const std::vector<std::string> lines = SplitCrLf(bytes, allCrLf);
    EXPECT_TRUE(allCrLf);
    // Fatal on purpose: the checks below index the fixed part of the report directly. That part is
    // 60 lines long, index 0 to 59, and each drive adds one line after it.
    ASSERT_GE(lines.size(), 60u);
    EXPECT_EQ(lines[1], "PROCESSOR INFORMATION");
    EXPECT_EQ(lines[58], "HARD DRIVE INFORMATION");

    const std::regex number("[0-9]+");
    const std::regex unitText("[0-9]+\\.[0-9]{2} (bytes|KB|MB|GB|TB)");

    // Processor
    const std::string speed = After(lines[4], "CPU Speed:      ");
    EXPECT_TRUE(std::regex_match(speed, std::regex("[0-9]+ MHz|0"))) << speed;
    const std::string count = After(lines[5], "Number of CPUs: ");
#ifdef _WIN32
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    EXPECT_EQ(count, std::to_string(system.dwNumberOfProcessors));
#else
    EXPECT_EQ(count, std::to_string(sysconf(_SC_NPROCESSORS_ONLN)));
#endif
    // Family, model and stepping. Their values start at column 16, behind the padded label, and
    // must be plain digits.
    for (int i : {6, 7, 8}) EXPECT_TRUE(std::regex_match(lines[i].substr(16), number)) << lines[i];
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_FALSE(After(lines[3], "CPU String:     ").empty());  // every current x86 processor has a brand string
    // The digit of the left feature column stands at index 9, so the first ten characters hold the
    // label, its padding and the value.
    EXPECT_EQ(lines[13].substr(0, 10), "FPU:     1");
    EXPECT_EQ(lines[17].substr(0, 10), "TSC:     1");
    // A speed of "0" carries no unit and no measurement, so the range is checked only for other
    // values. std::stoi stops at the blank before "MHz".
    if (speed != "0") {
        // The clock lies somewhere between 100 MHz and 10 GHz.
        const int mhz = std::stoi(speed);
        EXPECT_GT(mhz, 100);
        EXPECT_LT(mhz, 10000);
    }
#endif

    // Operating system
    const std::string os = After(lines[33], "OS:            ");
#ifdef _WIN32
    EXPECT_NE(os.find("(Build "), std::string::npos) << os;
#else
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The kernel release is taken from uname at run time, so the check holds on whatever kernel
    // runs the test.
    EXPECT_NE(os.find(std::string("(Kernel ") + names.release + ")"), std::string::npos) << os;
#endif

    // Memory
    for (int i = 38; i <= 43; ++i) EXPECT_TRUE(std::regex_match(lines[i].substr(15), unitText)) << lines[i];

    // Sockets
    const std::string maxSockets = After(lines[52], "Max:           ");
    const std::string udpMax = After(lines[55], "UDP Max:       ");
#ifdef _WIN32
    EXPECT_EQ(After(lines[48], "Version:       "), "2.0");
    EXPECT_TRUE(std::regex_match(After(lines[49], "Highest Ver:   "), std::regex("[0-9]+\\.[0-9]+")));
#else
    EXPECT_EQ(After(lines[48], "Version:       "), "Unknown");
    EXPECT_EQ(After(lines[49], "Highest Ver:   "), "Unknown");
    EXPECT_EQ(udpMax, "65507");
#endif
    EXPECT_TRUE(std::regex_match(maxSockets, number)) << maxSockets;
    // The reported maximum has to fit into 16 bits.
    EXPECT_LE(std::stoul(maxSockets), 65535u);
    const std::string ip = After(lines[53], "IP Address:    ");
    // A machine whose host lookup yields nothing reports "Unknown", which is as valid here as four
    // dotted groups of digits.
    EXPECT_TRUE(ip == "Unknown" || std::regex_match(ip, std::regex("([0-9]{1,3}\\.){3}[0-9]{1,3}"))) << ip;
    EXPECT_FALSE(After(lines[54], "Domain Name:   ").empty());

    // Drives
    const std::regex driveLine("Name: (.+) Type: (Fixed drive|Network drive) Total: (.+) Free: (.+)");
    bool rootListed = false;
    // Drive lines begin at index 60, right behind the rule that closes the heading.
    for (std::size_t i = 60; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, driveLine)) << lines[i];
        const std::string total = match[3];
        // A drive can be listed with the total "0", which has no unit and therefore does not match
        // unitText.
        EXPECT_TRUE(total == "0" || std::regex_match(total, unitText)) << lines[i];
#ifdef _WIN32
        rootListed = rootListed || match[1] == "C:\\";
#else
        if (match[1] == "/") {
            rootListed = true;
            EXPECT_EQ(match[2], "Fixed drive");
        }
#endif
    }
    // The root drive may be absent only if no drive is listed at all, in which case the report
    // ends after its 60 fixed lines.
    EXPECT_TRUE(rootListed || lines.size() == 60u);
}

}  // namespace
}  // namespace sysinfo
