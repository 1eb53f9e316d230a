// The main of every test program: Google Test's, with one listener more. A
// test may skip only as testsupport::NotApplicable or SkipLargeTest allow
// (tests/support/test_support.h); any other skip becomes a failure of that
// test, so that a case this machine could run is never left out unseen.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

class SkipPolicy : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const ::testing::TestResult& result = *info.result();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result.GetTestPartResult(i);
            if (!part.skipped() || testsupport::IsAllowedSkip(part.message())) continue;
            // Still the current test: the failure is its own.
            ADD_FAILURE_AT(part.file_name() != nullptr ? part.file_name() : "?", part.line_number())
                << "a skip that is not allowed: \"" << part.message()
                << "\"\nA case skips only as testsupport::NotApplicable(reason) with a listed reason or as "
                   "testsupport::SkipLargeTest(); make it run here instead.";
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkipPolicy);
    return RUN_ALL_TESTS();
}
