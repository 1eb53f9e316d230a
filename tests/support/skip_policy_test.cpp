// What the shared test main does with a skip: the listed reasons and the
// opt-in switch skip, anything else fails its test. Seen from outside, in the
// output and the exit status of a program of skipping cases.
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using namespace testsupport;

struct ProbeRun {
    int Status = -1;
    std::string Out;
};

ProbeRun RunProbe(const std::string& filter) {
    ProbeRun run;
#ifdef _WIN32
    // For cmd: backslashes, and no quotes (a build folder holds no blanks).
    std::string program = SKIP_POLICY_PROBE;
    for (char& c : program)
        if (c == '/') c = '\\';
#else
    const std::string program = ShQuote(SKIP_POLICY_PROBE);
#endif
    run.Status = Run(program + " --gtest_filter=" + filter, &run.Out);
    return run;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SkipPolicy, TheListOfReasons) {
#ifdef _WIN32
    const std::string otherBuild = "applies to the Linux build only";
#else
    const std::string otherBuild = "applies to the Windows build only";
#endif
    EXPECT_EQ(NotApplicableReasons(),
              (std::vector<std::string>{otherBuild, "runs in its code page's own CTest entry only"}));
}

TEST(SkipPolicy, ListedReasonsAndTheOptInSkip) {
    ScopedEnv large("CASEWRIGHT_LARGE_TESTS", nullptr);
    const struct {
        const char* Case;
        const char* Message;
    } cases[] = {
        {"Probe.OtherBuildOnly", "not applicable: applies to the "},
        {"Probe.OwnCodePageEntry", "not applicable: runs in its code page's own CTest entry only (probe)"},
        {"Probe.LargeTest", "opt-in: set CASEWRIGHT_LARGE_TESTS=1 to run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const ProbeRun run = RunProbe(c.Case);
        EXPECT_EQ(run.Status, 0) << run.Out;
        EXPECT_TRUE(Has(run.Out, "[  SKIPPED ] " + std::string(c.Case))) << run.Out;
        EXPECT_TRUE(Has(run.Out, c.Message)) << run.Out;
        EXPECT_FALSE(Has(run.Out, "[  FAILED  ]")) << run.Out;
    }
}

TEST(SkipPolicy, AnyOtherSkipFailsItsTest) {
    for (const char* name : {"Probe.BareSkip", "Probe.UnlistedReason", "ProbeFixture.SkipInSetUp"}) {
        SCOPED_TRACE(name);
        const ProbeRun run = RunProbe(name);
        EXPECT_EQ(run.Status, 1) << run.Out;
        EXPECT_TRUE(Has(run.Out, "[  FAILED  ] " + std::string(name))) << run.Out;
        EXPECT_TRUE(Has(run.Out, "a skip that is not allowed")) << run.Out;
        // CTest takes this text for a skip, whatever the exit status.
        EXPECT_FALSE(Has(run.Out, "[  SKIPPED ]")) << run.Out;
    }
    // Together with one that may skip: the program fails.
    const ProbeRun run = RunProbe("Probe.OtherBuildOnly:Probe.BareSkip");
    EXPECT_EQ(run.Status, 1) << run.Out;
}

}  // namespace
