// The form's rules without a window: start values, focus, the input it
// refuses, the bar's look and the end of a job on the timer's tick.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "job/casewright_doc.h"
#include "tests/support/test_support.h"
#include "ui/report_form.h"
#include "ui/resources.h"

namespace {

// Drives the form's free functions and the bar model with plain data and compares the results
// field by field. The start-value, missing-input and tick tests each loop over a table of cases,
// with objects built afresh for each case. The tick test runs a job through EmptyJobDoc: it starts
// the report, polls until the job is done, then expects one OnReportTick call both to stop the job
// and to say whether the window closes.
TEST(ReportFormTest, StartValuesFillTheFormAndChooseTheFocus) {
    struct Case {
        const char* ErrorCode;
        int Focus;
    };
    for (const Case& c :
         {Case{"", ui::IDC_ERRORCODE}, Case{"E-4711", ui::IDC_DESCRIPTION}, Case{" ", ui::IDC_DESCRIPTION}}) {
        const ui::FormStartValues start{1079305200, 946731909, c.ErrorCode};
        const IncidentData incident = ui::InitialIncident(start);
        EXPECT_EQ(incident.Date, start.Date);
        EXPECT_EQ(incident.Time, start.Time);
        EXPECT_EQ(incident.ErrorCode, c.ErrorCode);
        EXPECT_EQ(incident.Description, "");
        EXPECT_EQ(ui::InitialFocusControl(incident), c.Focus) << '"' << c.ErrorCode << '"';
    }
}

TEST(ReportFormTest, MissingInputNamesTheFieldAndTheMessage) {
    struct Case {
        const char* ErrorCode;
        const char* Description;
        bool Missing;
        // Focus and Message are read only when Missing is true; 0 and nullptr fill the other rows.
        int Focus;
        const char* Message;
    };
    // The first row has both fields empty and expects the error code, so that field is checked
    // before the description.
    const Case cases[] = {
        {"", "", true, ui::IDC_ERRORCODE, "Please enter an Error Code!"},
        {"", "Belt stopped", true, ui::IDC_ERRORCODE, "Please enter an Error Code!"},
        {"E-1", "", true, ui::IDC_DESCRIPTION, "Please enter a Problem Description!"},
        {"   ", "", true, ui::IDC_DESCRIPTION, "Please enter a Problem Description!"},  // blanks are text
        {"E-1", " ", false, 0, nullptr},
        {"E-1", "Belt stopped\r\nat once", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        IncidentData incident;
        incident.ErrorCode = c.ErrorCode;
        incident.Description = c.Description;
        const auto missing = ui::FindMissingInput(incident);
        // ASSERT leaves the test on a mismatch, so an empty optional is not dereferenced below.
        ASSERT_EQ(missing.has_value(), c.Missing) << '"' << c.ErrorCode << "\" \"" << c.Description << '"';
        if (!c.Missing) continue;
        EXPECT_EQ(missing->FocusControl, c.Focus);
        EXPECT_STREQ(missing->Message, c.Message);
    }
}

TEST(ReportFormTest, ReportBarIsARedBandFadingIntoGrey) {
    // These colours and the text style and label set next differ from what is expected later, so
    // the checks show that SetUpReportBar replaces them.
    ui::CActivityBarModel bar(ui::MakeRgb(0, 0, 128), ui::MakeRgb(212, 208, 200));
    bar.ModifyStyle(0, ui::CActivityBarModel::TextBits);
    bar.SetLabelFormat("%d", 1);
    ui::SetUpReportBar(bar);
    EXPECT_EQ(bar.BackgroundColor, ui::MakeRgb(192, 192, 192));
    EXPECT_EQ(bar.GetBandColors(),
              (std::vector<ui::Rgb>{ui::MakeRgb(192, 192, 192), ui::MakeRgb(200, 0, 0), ui::MakeRgb(192, 192, 192)}));
    EXPECT_TRUE(bar.HasStyle(ui::CActivityBarModel::BandStyle | ui::CActivityBarModel::StretchStyle));
    EXPECT_FALSE(bar.GetStyle() & ui::CActivityBarModel::MirrorStyle);
    EXPECT_EQ(bar.GetStyle() & ui::CActivityBarModel::TextBits, 0u);
    EXPECT_EQ(bar.GetText(), "");
    // Set up again for the next job, the band keeps its place and its direction.
    for (int i = 0; i < 16; ++i) bar.StepIt();
    // Sixteen steps take the band past its turn at the far end, so the head is on the mirrored way
    // back when the set-up runs again.
    const int head = bar.GetHead();
    ui::SetUpReportBar(bar);
    EXPECT_EQ(bar.GetHead(), head);
    EXPECT_TRUE(bar.GetStyle() & ui::CActivityBarModel::MirrorStyle);
}

// A job whose stages write nothing, with the auto-close setting given.
class EmptyJobDoc : public CCasewrightDoc {
public:
    explicit EmptyJobDoc(int autoClose) : AutoClose(autoClose) {}
    // Stops the job while the overrides and AutoClose still exist; once this destructor is done,
    // virtual calls would reach the base class. It also covers a test left early by a failed
    // ASSERT.
    ~EmptyJobDoc() override { StopReport(); }
    void ReadSettings() override { AutoCloseAfterReportCompletion = AutoClose; }
    std::string MakeArchiveName() override { return "IncidentReport_test.zip"; }
    void WriteIncidentInfo(const std::string&) override {}
    void WriteDirInfo() override {}
    void WriteSysInfoFile() override {}
    bool BuildArchive(bool, const std::string&) override { return true; }

private:
    int AutoClose;
};

TEST(ReportFormTest, TickEndsTheJobOnceItIsDoneAndSaysWhetherTheWindowCloses) {
    struct Case {
        int AutoClose;
        bool CloseRequested;
        ui::ReportTick End;
    };
    // Either reason is enough to close: a non-zero AutoClose or a close request. Only 0 with false
    // gives plain Ended.
    const Case cases[] = {
        {0, false, ui::ReportTick::Ended},
        {1, false, ui::ReportTick::EndedAndClose},
        {-1, false, ui::ReportTick::EndedAndClose},  // any value but 0
        {0, true, ui::ReportTick::EndedAndClose},    // closed by the operator during the job
    };
    for (const Case& c : cases) {
        // Destruction runs in reverse order, so the document stops its job before the working
        // directory and the folder objects go.
        testsupport::TempDir dir;
        testsupport::ScopedCwd cwd(dir.Path());
        // With no job the first tick must give Running even in the last case, where CloseRequested
        // is already true.
        EmptyJobDoc document(c.AutoClose);
        // No job: the tick waits.
        EXPECT_EQ(ui::OnReportTick(document, c.CloseRequested), ui::ReportTick::Running);
        ASSERT_TRUE(document.StartReport(false));
        // The deadline turns a job that hangs into a failure at the ASSERT after the loop instead
        // of an endless wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!document.IsReportDone() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(document.IsReportDone());
        EXPECT_TRUE(document.IsJobRunning());  // done, waiting to be stopped
        EXPECT_EQ(ui::OnReportTick(document, c.CloseRequested), c.End) << c.AutoClose << " " << c.CloseRequested;
        // Nothing but the tick has run since the job was last seen running, so the tick itself
        // must have stopped it.
        EXPECT_FALSE(document.IsJobRunning());
    }
}

}  // namespace
