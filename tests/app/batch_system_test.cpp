// The real casewright program in batch mode, on a copy of the sample site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "tests/support/test_support.h"

namespace {

using namespace testsupport;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class BatchSystem : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(CASEWRIGHT_SAMPLE_SITE, site_.Path(), fs::copy_options::recursive);
        registry_ = (site_.Path() / "machine-registry.reg").string();
    }

    int RunCasewright(const std::string& args, std::string* out, std::string* err) {
        const std::string errFile = (site_.Path() / "stderr.txt").string();
        // No display: a word the program cannot open would be shown in a box.
        const std::string cmd = "(cd '" + site_.Str() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                "TZ=Europe/Berlin CASEWRIGHT_REGISTRY='" + registry_ + "' '" + CASEWRIGHT_EXE + "' " +
                                args + " 2>'" + errFile + "')";
        std::string output;
        const int status = testsupport::Run(cmd, &output);
        *out = output;
        *err = ReadFile(errFile);
        fs::remove(errFile);
        return status;
    }

    fs::path Archive() {
        for (const auto& e : fs::directory_iterator(site_.Path() / "Reports"))
            if (e.path().extension() == ".zip") return e.path();
        return {};
    }

    TempDir site_;
    std::string registry_;
};

TEST_F(BatchSystem, MakesAValidReportAndCleansUp) {
    std::string out, err;
    ASSERT_EQ(RunCasewright("--batch /d=01.01.2026 /t=07:45:00 /e=E-4711 --description 'Head 3 too hot'", &out, &err), 0)
        << out << err;
    const auto lines = Lines(out);
    ASSERT_GE(lines.size(), 7u) << out;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"Creating report started...", "Creating IncidentInfo.txt...",
                                        "Creating DirInfo.txt...", "Creating SysInfo.txt..."}));
    EXPECT_EQ(lines[lines.size() - 2], "Cleanup...");
    EXPECT_EQ(lines.back(), "Ready");
    EXPECT_EQ(err, "");

    for (const char* f : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"})
        EXPECT_FALSE(fs::exists(site_.Path() / f)) << f << " was not cleaned up";

    const fs::path zip = Archive();
    ASSERT_FALSE(zip.empty()) << "no archive in Reports";
    EXPECT_TRUE(std::regex_match(zip.filename().string(), std::regex(R"(IncidentReport_\d{4}_\d{6}\.zip)")));
    const ArchiveCheck check = CheckArchive(zip);
    EXPECT_TRUE(check.Ok) << check.Log;
}

TEST_F(BatchSystem, MissingReportsDirectoryIsReportedAndTheJobStillEnds) {
    fs::remove_all(site_.Path() / "Reports");
    std::string out, err;
    EXPECT_EQ(RunCasewright("--batch /e=E-1 --description x", &out, &err), 1) << out << err;
    EXPECT_NE(err.find("Create of incident report ZIP file failed"), std::string::npos) << err;
    const auto lines = Lines(out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Ready");
    for (const char* f : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"})
        EXPECT_FALSE(fs::exists(site_.Path() / f)) << f;
}

TEST_F(BatchSystem, BadInputGivesStatusTwoAndAClearText) {
    struct Case {
        const char* Args;
        const char* Message;
    } cases[] = {
        {"--batch --description x", "Please enter an Error Code!"},
        {"--batch /e=E-1 --description ''", "Please enter a Problem Description!"},
        {"--batch /e=E-1 --description-file does-not-exist.txt", "cannot read the description file"},
        {"--batch /e=E-1 --description x extra.doc", "unexpected argument extra.doc"},
        {"--batch --bogus", "unknown option --bogus"},
        {"report.cwr", "has no documents to open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        std::string out, err;
        EXPECT_EQ(RunCasewright(c.Args, &out, &err), 2);
        EXPECT_NE(err.find(c.Message), std::string::npos) << err;
        EXPECT_TRUE(fs::is_empty(site_.Path() / "Reports") ||
                    (fs::directory_iterator(site_.Path() / "Reports")->path().filename() == ".keep"));
    }
}

TEST_F(BatchSystem, HelpAndVersion) {
    std::string out, err;
    EXPECT_EQ(RunCasewright("--version", &out, &err), 0);
    EXPECT_EQ(out, "Casewright Version 0.87.01\n");
    EXPECT_EQ(RunCasewright("--help", &out, &err), 0);
    EXPECT_NE(out.find("--batch"), std::string::npos);
    EXPECT_NE(out.find("/d=DD.MM.YYYY"), std::string::npos);
}

}  // namespace
