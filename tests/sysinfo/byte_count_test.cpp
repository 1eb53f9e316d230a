/*
 * Pins the text FormatByteCount gives at the edges of its units, for several precisions and under
 * a locale that writes a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "sysinfo/byte_count.h"

namespace sysinfo {
namespace {

TEST(FormatByteCount, Table) {
    const struct {
        std::uint64_t Value;
        const char* Text;
    } cases[] = {
        {0, "0.00 bytes"},
        {999, "999.00 bytes"},
        {1000, "1000.00 bytes"},
        {1001, "0.98 KB"},
        {1023, "1.00 KB"},
        {1024, "1.00 KB"},
        {1024000, "1000.00 KB"},
        {1024001, "0.98 MB"},
        {1048576, "1.00 MB"},
        {536346624, "511.50 MB"},
        {4294967295ull, "4.00 GB"},
        {40020664320ull, "37.27 GB"},
        {10737418240ull, "10.00 GB"},
        {1099511627776ull, "1.00 TB"},
        {1099511627776000ull, "1000.00 TB"},
        {1099511627776001ull, "0.98"},
        {0xFFFFFFFFFFFFFFFFull, "16.00"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatByteCount(c.Value, 2), c.Text) << c.Value;
}

TEST(FormatByteCount, Precision) {
    EXPECT_EQ(FormatByteCount(1536, 0), "2 KB");
    EXPECT_EQ(FormatByteCount(1536, 1), "1.5 KB");
    EXPECT_EQ(FormatByteCount(1536, 3), "1.500 KB");
    // A negative precision acts like 0, so 1.5 is rounded to 2.
    EXPECT_EQ(FormatByteCount(1536, -1), "2 KB");
}

TEST(FormatByteCount, PointStaysADotUnderAnotherLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string the returned pointer refers
    // to.
    const std::string saved = previous ? previous : "C";
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr || std::setlocale(LC_NUMERIC, "German") != nullptr)
        << "no German locale on this machine (script/setup generates de_DE.UTF-8)";
    const std::string text = FormatByteCount(536346624, 2);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "511.50 MB");
}

}  // namespace
}  // namespace sysinfo
