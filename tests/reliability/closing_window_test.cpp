// The window closed, or the program ended, while each stage of a report runs
// (and while one of its messages is open): nothing hangs, the job runs to
// its end, cleans up, and its archive is whole.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <random>

#include "tests/reliability/quick_doc.h"
#include "tests/support/test_support.h"
#include "ui/qt/casewright_view.h"
#include "ui/qt/desktop_session.h"
#include "ui/qt/main_frame.h"

namespace fs = std::filesystem;
using testsupport::ScopedCwd;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Milliseconds for each single wait, not for a whole test; a wait ends as soon as its condition
// holds.
constexpr int kTimeoutMs = 60000;
const char* const kTextFiles[] = {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"};

// The program's own session over the quick document, shown as RunDesktop shows it.
struct Desktop {
    Desktop()
        : Session(ui::FormStartValues{platform::Now(), platform::Now(), std::string()},
                  std::make_unique<reliability::QuickDoc>()),
          Document(Session.Document()),
          Frame(&Session.Frame()) {
        Session.Show();
    }
    // Enters the form values and clicks the button as an operator would. ClosedAtEveryStage later
    // looks for E-CLOSED in the packed IncidentInfo.txt, so the two texts must stay the same.
    void StartReport() {
        Frame->View()->ErrorCodeEdit()->setText(QStringLiteral("E-CLOSED"));
        Frame->View()->DescriptionEdit()->setPlainText(QStringLiteral("window closed during the report"));
        Frame->View()->CreateReportButton()->click();
    }

    // Must stay the first member: members are built in this order, and Document and Frame are
    // taken from Session.
    CDesktopSession Session;
    CCasewrightDoc& Document;
    CMainFrame* Frame;
};

// Looks only at the directory's own entries. The iterator throws if dir does not exist, so callers
// need a directory that is there, even when they expect no archives.
std::vector<fs::path> Archives(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".zip") found.push_back(e.path());
    return found;
}

// reportsDir goes only into Report.ini. The directory Reports is made in either case, so passing
// "Missing" names a directory that does not exist, while Reports can still be searched for stray
// archives.
void WriteSite(const fs::path& dir, const std::string& reportsDir) {
    fs::create_directories(dir / "Reports");
    // The fixed seed gives the same bytes on every run. A mebibyte of noise hardly compresses, so
    // packing big.log is real work.
    std::mt19937 random(11);
    std::string noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    WriteFile(dir / "Logs" / "big.log", noise);
    WriteFile(dir / "Logs" / "small.log", "small");
    WriteFile(dir / "Report.ini",
              "[ReportSettings]\nInfoDir1=Logs\nAddDir1=Logs,*.log,-1,-1,0\nReportsDir=" + reportsDir + "\n");
}

}  // namespace

class ClosingWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with ClosedAtEveryStage by the _data suffix. The column names and
    // types set here must match the QFETCH lines there.
    void ClosedAtEveryStage_data();
    void ClosedAtEveryStage();
    void EndedWhileAMessageIsOpen();
};

void ClosingWindowTest::ClosedAtEveryStage_data() {
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("how");
    const char* stages[] = {"Creating report started...",
                            "Creating IncidentInfo.txt...",
                            "Creating DirInfo.txt...",
                            "Creating SysInfo.txt...",
                            "Adding info text files to archive...",
                            "Adding big.log to archive...",
                            "Adding small.log to archive...",
                            "Cleanup...",
                            "Ready"};
    const char* ways[] = {"close", "exit", "end of program"};
    // Nine stages times three ways make 27 rows, each named after both, such as "Cleanup... exit".
    // The number how is an index into ways and selects the action in the test.
    for (const char* stage : stages)
        for (int how = 0; how < 3; ++how)
            QTest::newRow((std::string(stage) + " " + ways[how]).c_str()) << QString::fromLatin1(stage) << how;
}

void ClosingWindowTest::ClosedAtEveryStage() {
    QFETCH(QString, stage);
    QFETCH(int, how);
    TempDir dir;
    // Nothing hands the site's path to Desktop; the working directory is what leads the program to
    // Report.ini and Logs.
    ScopedCwd cwd(dir.Path());
    WriteSite(dir.Path(), "Reports");
    {
        Desktop d;
        bool acted = false;
        // Acts while the worker waits for the window to take the stage's text.
        connect(d.Frame, &CMainFrame::MessageTextChanged, d.Frame, [&](const QString& text) {
            // Acts once per row, on an exact match of the text. The flag is set before the action,
            // so a text that arrives during the action cannot start it again.
            if (acted || text != stage) return;
            acted = true;
            if (how == 0) d.Frame->close();                  // Alt+F4, the system menu
            if (how == 1) d.Frame->ExitAction()->trigger();  // "E&xit"
            if (how == 2) d.Frame->ShutDown();               // the event loop has ended
        });
        d.StartReport();
        QTRY_VERIFY_WITH_TIMEOUT(acted, kTimeoutMs);
        // Only the first two ways are expected to close the window; after ShutDown neither this
        // nor the hidden window below is required.
        if (how < 2) QTRY_VERIFY_WITH_TIMEOUT(d.Frame->IsClosed(), kTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!d.Document.IsJobRunning(), kTimeoutMs);
        QVERIFY(!d.Frame->isVisible() || how == 2);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(QWidget::mouseGrabber() == nullptr);
    }
    // The job ran to its end: text files gone, the archive whole.
    for (const char* name : kTextFiles) QVERIFY2(!fs::exists(dir / name), name);
    QVERIFY(!fs::exists(dir / CCasewrightDoc::kLockFileName));
    const auto archives = Archives(dir / "Reports");
    // Stops the row unless there is exactly one archive, which also makes archives[0] below valid.
    QCOMPARE(archives.size(), std::size_t(1));
    const testsupport::ArchiveCheck check = testsupport::CheckArchive(archives[0]);
    QVERIFY2(check.Ok, check.Log.c_str());
    QCOMPARE(
        testsupport::ArchiveNames(archives[0]),
        (std::vector<std::string>{"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt", "Logs/big.log", "Logs/small.log"}));
    QVERIFY(testsupport::ArchiveEntry(archives[0], "IncidentInfo.txt").find("E-CLOSED") != std::string::npos);
}

void ClosingWindowTest::EndedWhileAMessageIsOpen() {
    // The reports directory is missing: the job's message box is open when
    // the program ends.
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteSite(dir.Path(), "Missing");
    Desktop d;
    bool ended = false;
    // The box opens at a moment the test does not control. A timer also fires inside the box's own
    // event loop, so it can act while the box is open.
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        if (!ended) {
            ended = true;
            d.Frame->ShutDown();  // returns once the job has ended
        }
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(10);
    d.StartReport();
    QTRY_VERIFY_WITH_TIMEOUT(ended, kTimeoutMs);
    // No wait is needed here: the callback that sets ended has also been through ShutDown by the
    // time the test goes on.
    QVERIFY(!d.Document.IsJobRunning());
    for (const char* name : kTextFiles) QVERIFY2(!fs::exists(dir / name), name);
    QVERIFY(Archives(dir / "Reports").empty());
}

QTEST_MAIN(ClosingWindowTest)
#include "closing_window_test.moc"
#include "platform/time.h"
