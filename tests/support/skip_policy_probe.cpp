// Cases that skip in every allowed and in some refused way, for
// skip_policy_test.cpp; not a test program of its own.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using testsupport::NotApplicable;
using testsupport::Reason;

TEST(Probe, OtherBuildOnly) { return NotApplicable(Reason::OtherBuildOnly, "probe"); }

TEST(Probe, OwnCodePageEntry) { return NotApplicable(Reason::OwnCodePageEntry, "probe"); }

TEST(Probe, LargeTest) {
    if (!testsupport::LargeTestsWanted()) return testsupport::SkipLargeTest();
}

TEST(Probe, BareSkip) { GTEST_SKIP() << "no German locale on this machine"; }

TEST(Probe, UnlistedReason) { GTEST_SKIP() << "not applicable: the moon is full (probe)"; }

class ProbeFixture : public ::testing::Test {
protected:
    void SetUp() override { GTEST_SKIP() << "needs a tool that is missing"; }
};

TEST_F(ProbeFixture, SkipInSetUp) {}

}  // namespace
