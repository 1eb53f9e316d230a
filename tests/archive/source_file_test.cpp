// A source as the writer opens it: the start-offset rule, directories, and
// what is skipped. (Links: source_links_test.cpp.)
#include "archive/source_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string LittleEndian(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

TEST(SourceFile, TheStartOffsetRuleDecidesWhereTheContentStarts) {
    testsupport::TempDir dir;
    const struct {
        const char* name;
        std::string content;
        std::int32_t startOffset;
        std::uint64_t start;
        bool tooShort, negative;
    } cases[] = {
        {"whole.log", "0123456789", 0, 0, false, false},
        {"offset.log", "0123456789", 4, 4, false, false},
        {"other.log", "0123456789", -2, 0, false, false},
        {"header.log", LittleEndian(6) + "abcdef", -1, 6, false, false},
        {"four.log", LittleEndian(2), -1, 0, true, false},
        {"negative.log", LittleEndian(0x80000000u) + "abcdef", -1, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(dir / c.name, c.content);
        archive::SourceFile source;
        ASSERT_EQ(archive::OpenSource((dir / c.name).string(), c.startOffset, source), archive::SourceOpen::Opened);
        EXPECT_FALSE(source.IsDirectory);
        EXPECT_EQ(source.ContentStart, c.start);
        EXPECT_EQ(source.ContentSize(), c.content.size() - c.start);
        EXPECT_EQ(source.HeaderTooShort, c.tooShort);
        EXPECT_EQ(source.HeaderNegative, c.negative);
        EXPECT_EQ(source.Status.Size, c.content.size());
        // Open and positioned at the content's start.
        ASSERT_TRUE(source.In);
        std::string rest(c.content.size(), '\0');
        const long long n = source.In->Read(rest.data(), rest.size());
        ASSERT_GE(n, 0);
        rest.resize(static_cast<std::size_t>(n));
        EXPECT_EQ(rest, c.content.substr(c.start));
        EXPECT_EQ(source.StoredName.substr(source.StoredName.rfind('/') + 1), c.name);
    }
}

TEST(SourceFile, ADirectoryIsNotOpenedAndWhatIsMissingIsSkipped) {
    testsupport::TempDir dir;
    fs::create_directories(dir / "Sub");
    archive::SourceFile directory;
    ASSERT_EQ(archive::OpenSource((dir / "Sub").string(), 0, directory), archive::SourceOpen::Opened);
    EXPECT_TRUE(directory.IsDirectory);
    EXPECT_FALSE(directory.In);
    EXPECT_EQ(directory.ContentSize(), 0u);
    ASSERT_FALSE(directory.StoredName.empty());
    EXPECT_EQ(directory.StoredName.back(), '/');

    archive::SourceFile missing;
    EXPECT_EQ(archive::OpenSource((dir / "missing.log").string(), 0, missing), archive::SourceOpen::Skipped);
}

}  // namespace
