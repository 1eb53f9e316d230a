/*
 * Checks how memory figures turn into short texts: 640 KB is added to the reported bytes, and the
 * sum is shown with two decimals in a unit from KB to TB. MemoryInfo reads its source on
 * construction and again on Refresh, and offers six texts beside the raw status. The test keeps a
 * pointer to the shared fake so it can change a figure between two reads.
 */
#include <gtest/gtest.h>

#include "sysinfo/memory_info.h"
#include "tests/sysinfo/fake_sources.h"

namespace sysinfo {
namespace {

using testing::FakeMemory;

TEST(MemoryInfo, FigureTexts) {
    // 535691264 + 655360 = 536346624 bytes, which is 511.50 MB. 0xFFFFFFFF - 655359 + 655360 is
    // exactly 2^32, a sum that would wrap to 0 in 32 bits.
    const struct {
        std::uint64_t Reported;
        const char* Text;
    } cases[] = {
        {535691264, "511.50 MB"},
        {0, "640.00 KB"},
        {2147352576, "2.00 GB"},
        {344, "640.34 KB"},
        // 64-bit sums keep their carry: 4 GiB and more stay right.
        {0xFFFFFFFFull, "4.00 GB"},
        {0xFFFFFFFFull - 655359, "4.00 GB"},
        {17179869184ull, "16.00 GB"},
        {140737488355328ull, "128.00 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(MemoryInfo::FigureText(c.Reported), c.Text) << c.Reported;
}

TEST(MemoryInfo, SixTextsFromTheirFigures) {
    auto memory = std::make_shared<FakeMemory>();
    memory->Status.TotalPhys = 535691264;              // 511.50 MB
    memory->Status.AvailPhys = 0;                      // 640.00 KB
    memory->Status.TotalPageFile = 1048576 - 655360;   // 1.00 MB
    memory->Status.AvailPageFile = 344;                // 640.34 KB
    memory->Status.TotalVirtual = 2147352576;          // 2.00 GB
    memory->Status.AvailVirtual = 1024 * 1024 * 1024;  // 1.00 GB
    memory->Status.MemoryLoad = 42;
    MemoryInfo info(memory);
    EXPECT_EQ(info.GetTotalPhys(), "511.50 MB");
    EXPECT_EQ(info.GetAvailPhys(), "640.00 KB");
    EXPECT_EQ(info.GetTotalPageFile(), "1.00 MB");
    EXPECT_EQ(info.GetAvailPageFile(), "640.34 KB");
    EXPECT_EQ(info.GetTotalVirtual(), "2.00 GB");
    EXPECT_EQ(info.GetAvailVirtual(), "1.00 GB");
    EXPECT_EQ(info.GetStatus().MemoryLoad, 42u);

    memory->Status.AvailPhys = 535691264;
    info.Refresh();
    EXPECT_EQ(info.GetAvailPhys(), "511.50 MB");

    auto empty = std::make_shared<FakeMemory>();
    MemoryInfo target(empty);
    EXPECT_EQ(target.GetTotalPhys(), "640.00 KB");
    // The source behind target still reports zeros, so the new texts can only have come from info.
    target.Assign(info);
    EXPECT_EQ(target.GetTotalPhys(), "511.50 MB");
    EXPECT_EQ(target.GetAvailVirtual(), "1.00 GB");
    EXPECT_EQ(target.GetStatus().TotalVirtual, 2147352576u);
    target.Assign(target);
    EXPECT_EQ(target.GetTotalPhys(), "511.50 MB");
}

}  // namespace
}  // namespace sysinfo
