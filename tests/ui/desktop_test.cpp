// The real Casewright window, driven through Qt Test on the offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

#include "job/casewright_doc.h"
#include "platform/time.h"
#include "tests/support/test_support.h"
#include "ui/qt/about_dlg.h"
#include "ui/qt/activity_bar.h"
#include "ui/qt/casewright_view.h"
#include "ui/qt/desktop_front_end.h"
#include "ui/qt/desktop_session.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/main_frame.h"
#include "ui/resources.h"

namespace fs = std::filesystem;
using testsupport::ScopedCwd;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The job may measure the processor clock for some seconds.
constexpr int kJobTimeoutMs = 60000;

// Answers the modal boxes that come up while a test runs and notes what they said.
class ModalAnswerer : public QObject {
public:
    // A copy of what a message box showed, taken while it was open. The tests compare these copies
    // after the box has been closed, so they need no pointer to the box itself.
    struct Box {
        QString Title;
        QString Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons Buttons;
        Qt::TextFormat Format = Qt::AutoText;
        QWidget* FrameFocus = nullptr;  // the main window's focus widget under the box
        QWidget* Parent = nullptr;
    };

    // The test code that opens a modal box is blocked until the box closes, but the box runs its
    // own event loop, and this timer keeps firing inside it. Create the answerer before the action
    // that raises the box, otherwise nothing presses Ok and the test hangs. The frame may be null;
    // then no focus is noted.
    explicit ModalAnswerer(QWidget* frame) : Frame(frame) {
        connect(&Timer, &QTimer::timeout, this, &ModalAnswerer::Poll);
        Timer.start(10);
    }

    // In the order the boxes were answered, so a test that raises two can tell them apart by
    // index.
    std::vector<Box> Boxes;
    QStringList AboutTexts;

private:
    // One tick deals with one modal window at most. With no modal window the pointer is null, both
    // casts give null and the tick does nothing.
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // A box can already be the active modal widget before it is on the screen. Leaving it
            // for the next tick, 10 ms later, makes sure that what is recorded is what was shown.
            if (!box->isVisible()) return;
            Box b;
            b.Title = box->windowTitle();
            b.Text = box->text();
            b.Icon = box->icon();
            b.Buttons = box->standardButtons();
            b.Format = box->textFormat();
            // This asks the window for its own focus child, not the application, because the
            // application's focus is in the box at this moment. It shows where the form put the
            // focus before it raised the box.
            b.FrameFocus = Frame != nullptr ? Frame->focusWidget() : nullptr;
            b.Parent = box->parentWidget();
            Boxes.push_back(b);
            // Closes the box through its button, as an operator would. The lookup gives null for a
            // box without an Ok button, so this class suits boxes that have one.
            box->button(QMessageBox::Ok)->click();
        } else if (auto* about = dynamic_cast<CAboutDlg*>(modal)) {
            if (!about->isVisible()) return;
            // Five strings are added for one dialog, in a fixed order: title, version line, button
            // text, default marker, size as width x height. AboutBox compares the whole list, so a
            // change here needs the same change there.
            AboutTexts << about->windowTitle() << about->VersionLabel()->text() << about->OkButton()->text();
            AboutTexts << (about->OkButton()->isDefault() ? QStringLiteral("default") : QStringLiteral("-"));
            AboutTexts << QStringLiteral("%1x%2").arg(about->width()).arg(about->height());
            about->OkButton()->click();
        }
    }

    // Not owned; it has to outlive the answerer, because Poll reads it on later ticks. Tests
    // declare the answerer after the window, so it is destroyed first.
    QWidget* Frame;
    QTimer Timer;
};

// The form's start date and time unless a test gives its own: 15 February
// 2025, 10:00:00 (whose month lacks the days 29 to 31), never today.
platform::CalendarTime DefaultStart() { return testsupport::LocalCalendarTime(2025, 2, 15, 10, 0, 0); }

// One calendar time fills both the date and the time value, so a single argument such as 15
// February 2025, 10:00:00 sets both pickers.
ui::FormStartValues StartValues(const std::string& errorCode, platform::CalendarTime date) {
    return {date, date, errorCode};
}

// The program's own session, shown as RunDesktop shows it.
struct Desktop {
    // The arguments stand for what the program gets at its start: an empty error code is a start
    // without one. Tests that type the date pass their own start time, so that the result does not
    // depend on the default.
    explicit Desktop(const std::string& errorCode = std::string(), platform::CalendarTime date = DefaultStart())
        : Session(StartValues(errorCode, date)),
          Document(Session.Document()),
          FrontEnd(Session.FrontEnd()),
          Frame(&Session.Frame()) {
        Session.Show();
        // Qt reports a focus widget only while one of the application's windows is active. Without
        // this line the focus checks and the keys sent through KeyTarget could find no widget.
        QApplication::setActiveWindow(Frame);
    }
    CCasewrightView* View() const { return Frame->View(); }

    // Must stay the first member. The two references and the frame pointer below are taken from
    // it, and members are initialised in the order of their declaration.
    CDesktopSession Session;
    CCasewrightDoc& Document;
    CDesktopFrontEnd& FrontEnd;
    CMainFrame* Frame;
};

// The files are found by the start of their name and come in no particular order, so callers check
// the count before they use the first one.
std::vector<fs::path> Archives(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    // With the error code argument a directory that does not exist gives an empty range instead of
    // an exception. A test can therefore ask for archives where no report folder was ever made.
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("IncidentReport_", 0) == 0) found.push_back(e.path());
    return found;
}

// The report folder in the settings is a relative path. Callers switch the working directory to
// the same dir first and later look for the archive in dir/Reports. The flag decides whether the
// window closes by itself after the report.
void WriteReportIni(const fs::path& dir, bool autoClose) {
    WriteFile(dir / "Report.ini", std::string("[ReportSettings]\r\nReportsDir=Reports\r\n") +
                                      "AutoCloseAfterReportCompletion=" + (autoClose ? "1" : "0") + "\r\n");
    fs::create_directories(dir / "Reports");
}

// Keys as an operator types them: each one goes where the window system
// would send it at that moment (an open popup, else the widget that has the
// focus), so that a key that moves the focus shows in the result.
QWidget* KeyTarget() {
    // A menu has no child with the focus, so it receives the key itself, while the calendar's
    // popup passes it to its focused child. Sending keys to the focus widget of the main window
    // would miss both.
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // The target is looked up for each key, since the key before may have moved the focus or
    // opened a popup. A failed check here leaves just this function; the test is marked as failed
    // but runs on.
    QWidget* target = KeyTarget();
    QVERIFY2(target != nullptr, "no widget has the focus");
    QTest::keyClick(target, key, modifiers);
}

// '\t' is Tab, '\b' is Shift+Tab, '\n' is Enter; any other character is typed.
void Type(const QString& keys) {
    // Characters go out one by one to whatever has the focus then. In "Belt stopped\t\t" the text
    // lands in the description, the first Tab moves to the button and the second to the date.
    for (const QChar c : keys) {
        if (c == QLatin1Char('\t')) {
            Key(Qt::Key_Tab);
        } else if (c == QLatin1Char('\b')) {
            // Qt delivers Shift+Tab as a key of its own, Backtab, with the Shift modifier still
            // set. A plain Tab key with Shift would not be the event a real keyboard produces.
            Key(Qt::Key_Backtab, Qt::ShiftModifier);
        } else if (c == QLatin1Char('\n')) {
            Key(Qt::Key_Return);
        } else {
            QWidget* target = KeyTarget();
            QVERIFY2(target != nullptr, "no widget has the focus");
            // The conversion gives 0 for a character outside Latin-1, so the strings passed to
            // Type have to keep to plain characters.
            QTest::keyClick(target, c.toLatin1());
        }
    }
}

// The local date and time fields of a calendar time.
QDateTime LocalFields(platform::CalendarTime t) {
    std::tm f{};
    // A time that cannot be converted gives an invalid QDateTime, whose date and time differ from
    // any valid expected value, so the comparison in the test fails instead of passing by chance.
    if (!platform::LocalTime(t, f)) return QDateTime();
    // The C structure counts years from 1900 and months from 0: 3 April 2026 arrives as year 126
    // and month 3, and becomes 2026 and 4 here.
    return QDateTime(QDate(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday), QTime(f.tm_hour, f.tm_min, f.tm_sec));
}

// Sets the locale Qt formats with for the object's lifetime.
class ScopedLocale {
public:
    // Saved is initialised before this body runs, and a default-made QLocale takes the current
    // default. It therefore holds the old locale by the time the new one is set.
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(Saved); }
    // A copy would put the locale back a second time, possibly after another scope has set its
    // own.
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale Saved;
};

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order of their
// declaration; a slot with a matching _data function runs once per row. The tests share no
// fixture: those that need the window build a session of their own, so one test's input cannot
// reach the next.
class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void FormLayoutFollowsTheResource();
    void FrameMenuAndStatusBar();
    void InitialFocus_data();
    void InitialFocus();
    void MissingInputIsRefused_data();
    void MissingInputIsRefused();
    void KeyboardReportShowsTheStatusTexts();
    void ReportWithAutoCloseLeavesTheArchiveAndClosesTheWindow();
    void ClosingDuringAJobNeitherHangsNorCrashes();
    void JobThatCannotStartReleasesTheForm();
    void FrontEndHandsWorkerCallsToTheWindow();
    void ShutDownDuringAJobEndsIt();
    void MenuPromptsAndReady();
    void AboutBox();
    void ActivityBarPaintsTheBand();
    void StatusTextsAreShownAsPlainText();
    void ClicksDuringAJobAreSwallowedWithoutAGrab();
    void CalendarOpensByKeyboardAlignedRight_data();
    void CalendarOpensByKeyboardAlignedRight();
    void DateFormatFollowsTheLocale_data();
    void DateFormatFollowsTheLocale();
    void TypedDateAndTimeAreRecorded_data();
    void TypedDateAndTimeAreRecorded();
    void DayItsMonthLacksBecomesTheLastDayWhenTheFocusLeaves_data();
    void DayItsMonthLacksBecomesTheLastDayWhenTheFocusLeaves();
    void EscapeInTheCalendarPutsTheDateBack_data();
    void EscapeInTheCalendarPutsTheDateBack();
    void LongPastedDescriptionIsKeptWhole();
    void DateThatCannotBeConvertedIsReported();
    void RunEndsOnceTheFrameHasClosedForGood_data();
    void RunEndsOnceTheFrameHasClosedForGood();
};

void DesktopTest::FormLayoutFollowsTheResource() {
    Desktop d;
    CCasewrightView* view = d.View();
    // The resource gives places in dialog units, which depend on the font. Mapping them with the
    // view's own font yields the expected pixels on any machine, so no pixel numbers appear in
    // this test.
    const CDialogUnits du(view->font());
    QVERIFY(du.BaseX() > 0 && du.BaseY() > 0);
    QCOMPARE(view->size(), du.Map(ui::FormWidth, ui::FormHeight));

    // This array and the ids below run in parallel: entry i of one belongs to entry i of the
    // other. A control added to one must be added at the same place in the other, and the loop's
    // count changed.
    QWidget* byId[] = {view->ErrorCodeEdit(), view->DescriptionEdit(),   view->CreateReportButton(), view->DateEdit(),
                       view->TimeEdit(),      view->SplitArchiveCheck(), view->ActivityBar()};
    const int ids[] = {ui::IDC_ERRORCODE, ui::IDC_DESCRIPTION,   ui::IDC_CREATE_REPORT, ui::IDC_DATE,
                       ui::IDC_TIME,      ui::IDC_SPLIT_ARCHIVE, ui::IDC_ACTIVITY_BAR};
    for (int i = 0; i < 7; ++i) {
        const ui::FormControl* c = ui::FindFormControl(ids[i]);
        QVERIFY(c != nullptr);
        QCOMPARE(byId[i]->geometry(), du.Map(c->Rect));
        QCOMPARE(byId[i]->isVisible(), c->Visible);
    }
    // The labels, with their texts and places.
    QStringList labels;
    // Direct children only, because the calendar and other composite widgets may hold labels of
    // their own. A label whose text is not in the resource stays unplaced and fails under its own
    // text.
    for (QLabel* label : view->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        labels << label->text();
        bool placed = false;
        for (const ui::FormControl& c : ui::ReportFormControls)
            if (c.Kind == ui::ControlKind::Label && label->text() == QLatin1String(c.Text))
                placed = label->geometry() == du.Map(c.Rect);
        QVERIFY2(placed, qPrintable(label->text()));
    }
    QCOMPARE(labels, (QStringList{"Error Code:", "Problem Description:", "Date:", "Time:"}));
    QCOMPARE(view->CreateReportButton()->text(), QStringLiteral("Create Report"));
    QCOMPARE(view->SplitArchiveCheck()->text(), QStringLiteral("Enable archive splitting"));
    QVERIFY(!view->SplitArchiveCheck()->isChecked());
    QVERIFY(view->DateEdit()->calendarPopup());
    QVERIFY(view->TimeEdit()->displayFormat().contains(QLatin1Char('s')));

    // Tab order: error code, description, button, date, time, and round again.
    QWidget* order[] = {view->ErrorCodeEdit(), view->DescriptionEdit(), view->CreateReportButton(),
                        view->DateEdit(),      view->TimeEdit(),        view->ErrorCodeEdit()};
    view->ErrorCodeEdit()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), view->ErrorCodeEdit());
    // Starts at 1, since entry 0 has the focus already. The last entry is the error code again,
    // which proves that the ring closes without stopping at the check box or the activity bar.
    for (int i = 1; i < 6; ++i) {
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    // Enter in the description starts a new line instead of leaving the box.
    view->DescriptionEdit()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));
    Type(QStringLiteral("a\nb"));
    QCOMPARE(view->DescriptionEdit()->toPlainText(), QStringLiteral("a\nb"));
}

// Checks the frame around the form: fixed size, one menu with its items and prompts, and a status
// bar of four panes.
void DesktopTest::FrameMenuAndStatusBar() {
    Desktop d;
    CMainFrame* f = d.Frame;
    QCOMPARE(f->windowTitle(), QStringLiteral("Casewright"));
    // No sizing border, no maximise box.
    QCOMPARE(f->minimumSize(), f->maximumSize());
    QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!f->windowIcon().isNull());
    // The client area holds the form and the status bar exactly.
    QCOMPARE(f->centralWidget()->size(), d.View()->size());
    // An exact sum: any gap or margin between the menu bar, the form and the status bar would make
    // the window taller than its three parts.
    QCOMPARE(f->height(), f->menuBar()->height() + d.View()->height() + f->statusBar()->height());

    const QList<QAction*> top = f->menuBar()->actions();
    QCOMPARE(top.size(), 1);
    QCOMPARE(top[0]->text(), QStringLiteral("&File"));
    const QList<QAction*> items = f->FileMenu()->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->text(), QStringLiteral("&About Casewright..."));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QStringLiteral("E&xit"));
    QCOMPARE(items[2]->statusTip(), QStringLiteral("Quit the application; prompts to save documents"));

    QCOMPARE(f->MessageText(), QStringLiteral("Ready"));
    // Pane 0 shows the messages and panes 1 to 3 the indicators. The index 3 is checked here
    // because the loop below uses the panes without asking for null.
    QLabel* message = f->Pane(0);
    QVERIFY(message != nullptr && f->Pane(3) != nullptr);
    // The message pane takes the width the three indicator panes leave.
    for (int i = 1; i < 4; ++i) {
        QVERIFY(f->Pane(i)->width() < message->width());
        QVERIFY(f->Pane(i)->x() > message->x());
        QVERIFY(f->Pane(i)->text().isEmpty());  // no lock states on the offscreen platform
    }
    QVERIFY(f->Pane(1)->x() < f->Pane(2)->x() && f->Pane(2)->x() < f->Pane(3)->x());
}

void DesktopTest::InitialFocus_data() {
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<bool>("descriptionFocused");
    QTest::newRow("no error code") << QString() << false;
    QTest::newRow("error code from the command line") << QStringLiteral("E-4711") << true;
}

// With an error code given at the start, that field is filled and the focus goes on to the
// description; without one it stays in the error code.
void DesktopTest::InitialFocus() {
    QFETCH(QString, errorCode);
    QFETCH(bool, descriptionFocused);
    Desktop d(errorCode.toStdString());
    // The focus is settled only when the window has become active, so this wait has to come before
    // the focus check.
    QVERIFY(QTest::qWaitForWindowActive(d.Frame));
    QCOMPARE(d.View()->ErrorCodeEdit()->text(), errorCode);
    QWidget* expected = descriptionFocused ? static_cast<QWidget*>(d.View()->DescriptionEdit())
                                           : static_cast<QWidget*>(d.View()->ErrorCodeEdit());
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

void DesktopTest::MissingInputIsRefused_data() {
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("focusOnErrorCode");
    // With both fields empty the message names the error code, which fixes the order of the two
    // checks: error code first, then description.
    QTest::newRow("both empty") << QString() << QString() << "Please enter an Error Code!" << true;
    QTest::newRow("error code empty") << QString() << "Belt stopped"
                                      << "Please enter an Error Code!" << true;
    QTest::newRow("description empty") << "E-1" << QString() << "Please enter a Problem Description!" << false;
    // Blanks are text: only the description is missing.
    QTest::newRow("blank error code") << "   " << QString() << "Please enter a Problem Description!" << false;
}

void DesktopTest::MissingInputIsRefused() {
    QFETCH(QString, errorCode);
    QFETCH(QString, description);
    QFETCH(QString, message);
    QFETCH(bool, focusOnErrorCode);

    // Locals are destroyed in reverse order. The window goes first, while the working directory is
    // still the temporary one, and the directory object outlives both. The other tests that make a
    // report declare theirs in the same order.
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    Desktop d;
    CCasewrightView* view = d.View();
    view->ErrorCodeEdit()->setText(errorCode);
    view->DescriptionEdit()->setPlainText(description);
    // Start with the focus elsewhere, so that the form must move it.
    view->TimeEdit()->setFocus();

    ModalAnswerer answerer(d.Frame);
    // The click returns only after the box it raises has been answered, so the results can be
    // compared at once, without waiting.
    QTest::mouseClick(view->CreateReportButton(), Qt::LeftButton);

    QCOMPARE(answerer.Boxes.size(), std::size_t(1));
    const ModalAnswerer::Box& box = answerer.Boxes[0];
    QCOMPARE(box.Title, QStringLiteral("Casewright"));
    QCOMPARE(box.Text, message);
    QCOMPARE(box.Icon, QMessageBox::NoIcon);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.Parent, static_cast<QWidget*>(d.Frame));
    QWidget* field = focusOnErrorCode ? static_cast<QWidget*>(view->ErrorCodeEdit())
                                      : static_cast<QWidget*>(view->DescriptionEdit());
    // The focus was noted while the box was still open. The form must therefore move it to the
    // empty field before it shows the message, not afterwards.
    QCOMPARE(box.FrameFocus, field);

    // No job, and the form is free again.
    QVERIFY(!view->IsJobActive());
    QVERIFY(!d.Document.IsJobRunning());
    QVERIFY(!view->IsMouseCaptured());
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(view->ActivityBar()->isHidden());
    QCOMPARE(d.Frame->MessageText(), QStringLiteral("Ready"));
    // No job was started, so nothing can come later either.
    QCOMPARE(d.Document.IsReportDone(), false);
    QVERIFY(Archives(dir.Path()).empty());
    // This test writes no Report.ini and makes no report folder, so a folder found here could only
    // come from a job that should not have run.
    QVERIFY(!fs::exists(dir / "Reports"));
}

// Follows a whole report made by keyboard: the state while the job runs, the sequence of status
// texts, and the return to idle with the window still open.
void DesktopTest::KeyboardReportShowsTheStatusTexts() {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);

    // As started with /e=E-4711: type the description, then Tab and Space.
    Desktop d("E-4711");
    CCasewrightView* view = d.View();
    QVERIFY(QTest::qWaitForWindowActive(d.Frame));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));
    // Attached after the window has started up, so that the first text it records is the job's own
    // and the list can be compared from index 0.
    QSignalSpy texts(d.Frame, &CMainFrame::MessageTextChanged);
    Type(QStringLiteral("Conveyor stopped\nafter the jam\t"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->CreateReportButton()));
    Key(Qt::Key_Space);

    // The job runs: mouse captured, wait cursor, band shown.
    QVERIFY(view->IsJobActive());
    QVERIFY(view->IsMouseCaptured());
    // Captured inside the application only: the pointer is not grabbed.
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QVERIFY(view->ActivityBar()->isVisible());
    QCOMPARE(view->GetIncidentData().ErrorCode, std::string("E-4711"));
    // The edit box separates lines with a single line feed, while the recorded description has
    // carriage return and line feed. The text therefore differs from what toPlainText returns
    // further down.
    QCOMPARE(view->GetIncidentData().Description, std::string("Conveyor stopped\r\nafter the jam"));

    // A second press during the job changes nothing the job reads and starts nothing.
    view->ErrorCodeEdit()->setText(QStringLiteral("changed"));
    // A press from code reaches the button even though the mouse is captured, so it tests the
    // form's own refusal. The count of start texts below confirms that no second job began.
    view->CreateReportButton()->click();
    QCOMPARE(view->GetIncidentData().ErrorCode, std::string("E-4711"));

    QTRY_VERIFY_WITH_TIMEOUT(!view->IsJobActive(), kJobTimeoutMs);

    QStringList shown;
    for (const QList<QVariant>& args : texts) shown << args.at(0).toString();
    // Six is the least a complete run shows: four texts at the start, then "Cleanup..." and
    // "Ready". The checks that follow rely on this minimum.
    QVERIFY2(shown.size() >= 6, qPrintable(shown.join(QLatin1String(" | "))));
    QCOMPARE(shown.mid(0, 4), (QStringList{"Creating report started...", "Creating IncidentInfo.txt...",
                                           "Creating DirInfo.txt...", "Creating SysInfo.txt..."}));
    QCOMPARE(shown.mid(shown.size() - 2), (QStringList{"Cleanup...", "Ready"}));
    // Takes what lies between the four first and the two last texts. With 9 texts that is mid(4,
    // 3), the entries 4 to 6; with exactly 6 it is an empty list and the loop does nothing.
    for (const QString& s : shown.mid(4, shown.size() - 6))
        QVERIFY2(s.startsWith(QLatin1String("Adding ")), qPrintable(s));
    QCOMPARE(shown.count(QStringLiteral("Creating report started...")), 1);

    // Idle again, the input kept, the window still there (no auto-close).
    QVERIFY(!d.Document.IsJobRunning());
    QVERIFY(!view->IsMouseCaptured());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(view->ActivityBar()->isHidden());
    QVERIFY(d.Frame->isVisible());
    QCOMPARE(view->DescriptionEdit()->toPlainText(), QStringLiteral("Conveyor stopped\nafter the jam"));
    QCOMPARE(d.Frame->MessageText(), QStringLiteral("Ready"));
    for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) QVERIFY(!fs::exists(dir / name));

    // The band kept its place: the next job continues the sweep.
    const int head = view->ActivityBar()->Model().GetHead();
    // The position is read after the job has ended. A value above 0 shows that the band moved
    // during the job and was not put back to the start.
    QVERIFY(head > 0);
}

// Runs a report with the settings' auto-close flag on, waits for the window to close by itself,
// then opens the archive and looks for the entered values in it.
void DesktopTest::ReportWithAutoCloseLeavesTheArchiveAndClosesTheWindow() {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), true);

    Desktop d;
    CCasewrightView* view = d.View();
    QSignalSpy texts(d.Frame, &CMainFrame::MessageTextChanged);
    QSignalSpy closed(d.Frame, &CMainFrame::FrameClosed);
    view->DateEdit()->setDate(QDate(2004, 3, 15));
    view->TimeEdit()->setTime(QTime(14, 5, 9));
    view->ErrorCodeEdit()->setText(QStringLiteral("E-4711"));
    view->DescriptionEdit()->setPlainText(QStringLiteral("Conveyor stopped"));
    QTest::mouseClick(view->CreateReportButton(), Qt::LeftButton);
    QVERIFY(view->IsJobActive());

    // Waits for IsClosed, not for the window to disappear, because hiding and being closed for
    // good are separate steps: a window closed during a job hides first.
    QTRY_VERIFY_WITH_TIMEOUT(d.Frame->IsClosed(), kJobTimeoutMs);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!d.Frame->isVisible());
    QVERIFY(!d.Document.IsJobRunning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(texts.last().at(0).toString(), QStringLiteral("Ready"));

    const std::vector<fs::path> archives = Archives(dir / "Reports");
    QCOMPARE(archives.size(), std::size_t(1));
    const std::string name = archives[0].filename().string();
    // The length is tested first, as substr throws when the position lies beyond the end. The 30
    // characters are the 15 of "IncidentReport_", 11 that vary and the 4 of ".zip".
    QVERIFY2(name.size() == 30 && name.substr(26) == ".zip", name.c_str());
    const testsupport::ArchiveCheck check = testsupport::CheckArchive(archives[0]);
    QVERIFY2(check.Ok, check.Log.c_str());
    const std::vector<std::string> entries = testsupport::ArchiveNames(archives[0]);
    QVERIFY(std::find(entries.begin(), entries.end(), "IncidentInfo.txt") != entries.end());
    const std::string incident = testsupport::ArchiveEntry(archives[0], "IncidentInfo.txt");
    // The pickers' date and time, written in English whatever the window's locale.
    for (const char* part : {"E-4711", "Monday, March 15, 2004", "14:05:09", "Conveyor stopped"})
        QVERIFY2(incident.find(part) != std::string::npos, incident.c_str());
    for (const char* file : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) QVERIFY(!fs::exists(dir / file));
}

// Closes the window right after the job has started, once through the window itself and once
// through the menu's action. Both ways have to end in the same state.
void DesktopTest::ClosingDuringAJobNeitherHangsNorCrashes() {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);

    for (int how = 0; how < 2; ++how) {
        Desktop d;
        CCasewrightView* view = d.View();
        QSignalSpy closed(d.Frame, &CMainFrame::FrameClosed);
        view->ErrorCodeEdit()->setText(QStringLiteral("E-1"));
        view->DescriptionEdit()->setPlainText(QStringLiteral("closing at once"));
        view->CreateReportButton()->click();
        QVERIFY(view->IsJobActive());
        if (how == 0)
            d.Frame->close();  // Alt+F4 or the system menu
        else
            d.Frame->ExitAction()->trigger();  // "E&xit"
        // The window may vanish at once, but the job still has to finish, so IsClosed is awaited
        // separately and with the long timeout.
        QTRY_VERIFY(!d.Frame->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(d.Frame->IsClosed(), kJobTimeoutMs);
        // Exactly one signal: the frame announces its close a single time although the close was
        // asked for while the job still ran.
        QCOMPARE(closed.size(), 1);
        QVERIFY(!d.Document.IsJobRunning());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(QWidget::mouseGrabber() == nullptr);
        // The job cleaned up after itself as in a normal run.
        for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) QVERIFY(!fs::exists(dir / name));
    }
}

void DesktopTest::JobThatCannotStartReleasesTheForm() {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    Desktop d;
    CCasewrightView* view = d.View();

    // A job the form does not know of holds the document, so StartReport refuses.
    d.Document.SetFrontEnd(nullptr);
    // Started past the form, which therefore goes on believing that no job is active and lets the
    // button through to the document.
    QVERIFY(d.Document.StartReport(false));
    // The work is finished now, but StopReport has not been called yet. Until then the document
    // refuses another start, which is the state the press below needs.
    QTRY_VERIFY_WITH_TIMEOUT(d.Document.IsReportDone(), kJobTimeoutMs);
    d.Document.SetFrontEnd(&d.FrontEnd);

    view->ErrorCodeEdit()->setText(QStringLiteral("E-2"));
    view->DescriptionEdit()->setPlainText(QStringLiteral("refused"));
    ModalAnswerer answerer(d.Frame);
    view->CreateReportButton()->click();

    QCOMPARE(answerer.Boxes.size(), std::size_t(1));
    QCOMPARE(answerer.Boxes[0].Title, QStringLiteral("Casewright"));
    QCOMPARE(answerer.Boxes[0].Icon, QMessageBox::Critical);
    QVERIFY(!view->IsJobActive());
    QVERIFY(!view->IsMouseCaptured());
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(view->ActivityBar()->isHidden());
    // Ends the first job, which the form never started and so does not stop itself. The true
    // result shows that the refused press left it alone.
    QVERIFY(d.Document.StopReport());
}

// Plays the job's worker with plain threads to check how calls cross over to the window's thread:
// shown while attached, released by Detach, ignored afterwards.
void DesktopTest::FrontEndHandsWorkerCallsToTheWindow() {
    Desktop d;
    QSignalSpy texts(d.Frame, &CMainFrame::MessageTextChanged);

    // Attached: the worker's text is shown before ShowStatus returns.
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        d.FrontEnd.ShowStatus("Creating DirInfo.txt...");
        returned = true;
    });
    // This wait runs the event loop, and the worker's call is carried out there. Joining the
    // thread first would deadlock: the worker would wait for this thread and this thread for the
    // worker.
    QTRY_VERIFY(returned.load());
    worker.join();
    QCOMPARE(d.Frame->MessageText(), QStringLiteral("Creating DirInfo.txt..."));

    // The archive stage's messages: modal boxes owned by the main window,
    // answered before ShowMessage returns.
    {
        // Lives in a block of its own, so that its timer is gone before the part below, where this
        // thread must not handle events.
        ModalAnswerer answerer(d.Frame);
        returned = false;
        std::thread stage([&] {
            d.FrontEnd.ShowMessage("Cannot create archive", MessageIcon::Error);
            d.FrontEnd.ShowMessage("Note", MessageIcon::None);
            returned = true;
        });
        QTRY_VERIFY(returned.load());
        stage.join();
        QCOMPARE(answerer.Boxes.size(), std::size_t(2));
        QCOMPARE(answerer.Boxes[0].Title, QStringLiteral("Casewright"));
        QCOMPARE(answerer.Boxes[0].Text, QStringLiteral("Cannot create archive"));
        QCOMPARE(answerer.Boxes[0].Icon, QMessageBox::Critical);
        QCOMPARE(answerer.Boxes[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(answerer.Boxes[0].Parent, static_cast<QWidget*>(d.Frame));
        QCOMPARE(answerer.Boxes[1].Icon, QMessageBox::NoIcon);
    }

    // A worker waiting for this thread, which handles no events, is released
    // by Detach; the text it sent is never shown.
    returned = false;
    std::thread waiting([&] {
        d.FrontEnd.ShowStatus("Creating SysInfo.txt...");
        returned = true;
    });
    // A plain wait instead of QTRY_VERIFY, which would run the event loop and show the text. One
    // waiting call means the worker has entered the front end and is blocked there.
    QVERIFY(testsupport::WaitFor([&] { return d.FrontEnd.WaitingCalls() == 1; }, std::chrono::seconds(30)));
    QVERIFY(!returned.load());
    // Has to come before the join, because the blocked worker can return only once the front end
    // lets it go.
    d.FrontEnd.Detach();
    waiting.join();

    // Detached: texts and messages return at once.
    std::thread late([&] {
        d.FrontEnd.ShowStatus("Cleanup...");
        d.FrontEnd.ShowMessage("lost", MessageIcon::Error);
    });
    late.join();
    // Gives anything still queued its chance to arrive. The message and the single recorded signal
    // then prove that neither the released call nor the late ones reached the window.
    QCoreApplication::processEvents();
    QCOMPARE(d.Frame->MessageText(), QStringLiteral("Creating DirInfo.txt..."));
    QCOMPARE(texts.size(), 1);
}

// Ends the program's window while a job runs and no event loop is active.
void DesktopTest::ShutDownDuringAJobEndsIt() {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);
    Desktop d;
    CCasewrightView* view = d.View();
    view->ErrorCodeEdit()->setText(QStringLiteral("E-3"));
    view->DescriptionEdit()->setPlainText(QStringLiteral("event loop ended from outside"));
    view->CreateReportButton()->click();
    QVERIFY(view->IsJobActive());
    // As at the end of the program: no event is handled any more.
    d.Frame->ShutDown();
    QVERIFY(!view->IsJobActive());
    QVERIFY(!d.Document.IsJobRunning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) QVERIFY(!fs::exists(dir / name));
    QCOMPARE(Archives(dir / "Reports").size(), std::size_t(1));
}

void DesktopTest::MenuPromptsAndReady() {
    Desktop d;
    CMainFrame* f = d.Frame;
    QVERIFY(QTest::qWaitForWindowActive(f));
    // A text other than "Ready" is set first. Otherwise the last check after the menu closes would
    // pass even if nothing had put the message back.
    f->SetMessageText(QStringLiteral("Creating SysInfo.txt..."));

    // Alt+F opens the menu with its first item highlighted; the arrow keys
    // move over the separator.
    QMenu* menu = f->FileMenu();
    Key(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    const QString about = QStringLiteral("Display program information, version number and copyright");
    const QString exit = QStringLiteral("Quit the application; prompts to save documents");
    QTRY_COMPARE(f->MessageText(), about);
    QCOMPARE(KeyTarget(), static_cast<QWidget*>(menu));
    // The menu holds the About item, a separator and the Exit item. One press therefore goes from
    // entry 0 to entry 2, and the prompt changes straight from one text to the other.
    Key(Qt::Key_Down);
    QTRY_COMPARE(f->MessageText(), exit);
    Key(Qt::Key_Up);
    QTRY_COMPARE(f->MessageText(), about);
    Key(Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(f->MessageText(), QStringLiteral("Ready"));
    // Tool tips of other widgets never reach the message pane.
    QStatusTipEvent tip(QStringLiteral("tip"));
    QApplication::sendEvent(f, &tip);
    QCOMPARE(f->MessageText(), QStringLiteral("Ready"));
}

void DesktopTest::AboutBox() {
    Desktop d;
    ModalAnswerer answerer(d.Frame);
    // Blocks until the answerer has pressed the dialog's button, so AboutTexts is complete on the
    // next line.
    d.Frame->AboutAction()->trigger();
    // The expected size comes from the same resource units as the dialog, mapped with the dialog
    // font, so the test holds for whichever font the platform supplies.
    const CDialogUnits du{DialogFont()};
    const QSize size = du.Map(ui::AboutWidth, ui::AboutHeight);
    QCOMPARE(answerer.AboutTexts, (QStringList{"About Casewright", "Casewright Version 0.87.01", "OK", "default",
                                               QStringLiteral("%1x%2").arg(size.width()).arg(size.height())}));
}

// Paints the bar into an image without a window and reads single pixels, so that the position and
// the colours of the band are checked as drawn.
void DesktopTest::ActivityBarPaintsTheBand() {
    CActivityBar bar;
    bar.resize(202, 22);
    QVERIFY(bar.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(bar.testAttribute(Qt::WA_NoSystemBackground));
    bar.SetBackgroundColor(ui::MakeRgb(192, 192, 192));
    const ui::Rgb colors[] = {ui::MakeRgb(192, 192, 192), ui::MakeRgb(200, 0, 0), ui::MakeRgb(192, 192, 192)};
    bar.SetBandColors(3, colors);
    // The first argument removes styles and the second adds them. The mirrored part below again
    // removes none, so the band and stretch styles stay in force there.
    bar.ModifyStyle(0, ui::CActivityBarModel::BandStyle | ui::CActivityBarModel::StretchStyle);
    bar.SetPos(100);  // head 100, tail 60: the last 40 %
    const QImage image = bar.grab().toImage();
    const QRect client = bar.ClientRect();
    // 202 pixels of width less one on either side leave 200, so 1 % of the range is 2 pixels and
    // the positions below are easy to work out.
    QCOMPARE(client.width(), 200);
    auto at = [&](int x) { return QColor(image.pixel(client.left() + x, client.top() + client.height() / 2)); };
    // The band covers the pixels 120 to 200. Pixel 119 is the last one before it, 160 its middle
    // with the pure second colour, and 140 lies halfway between grey and red, where green is about
    // 96, between 192 and 0.
    QCOMPARE(at(50), QColor(192, 192, 192));
    QCOMPARE(at(119), QColor(192, 192, 192));
    QCOMPARE(at(160), QColor(200, 0, 0));
    QVERIFY(at(140).green() > 0 && at(140).green() < 192);
    // Mirrored, the band lies at the other end.
    bar.ModifyStyle(0, ui::CActivityBarModel::MirrorStyle);
    const QImage mirrored = bar.grab().toImage();
    // Mirroring turns x into 199 - x, so the middle of the band moves from 160 to 39. Pixel 150
    // corresponds to 49 before, which is background.
    QCOMPARE(QColor(mirrored.pixel(client.left() + 39, client.top() + 5)), QColor(200, 0, 0));
    QCOMPARE(QColor(mirrored.pixel(client.left() + 150, client.top() + 5)), QColor(192, 192, 192));
}

void DesktopTest::StatusTextsAreShownAsPlainText() {
    Desktop d;
    // A log's name that rich text would draw as a picture of 2000 x 2000 pixels.
    const QString name = QStringLiteral("Adding <img width=2000 height=2000 src=a>.log to archive...");
    d.Frame->SetMessageText(name);
    QLabel* pane = d.Frame->Pane(0);
    QCOMPARE(pane->text(), name);
    QCOMPARE(pane->textFormat(), Qt::PlainText);
    // Drawn as rich text the label would ask for about 2000 pixels of height; as plain text it
    // needs one line, far below 100.
    QVERIFY2(pane->sizeHint().height() < 100, qPrintable(QString::number(pane->sizeHint().height())));
    for (int i = 1; i < 4; ++i) QCOMPARE(d.Frame->Pane(i)->textFormat(), Qt::PlainText);

    // The job's messages name files too.
    ModalAnswerer answerer(d.Frame);
    std::thread stage([&] { d.FrontEnd.ShowMessage("<b>Logs</b> could not be read", MessageIcon::Error); });
    // The box runs inside this wait's event handling. When the condition is next looked at, the
    // box has been answered and the worker released, so the join cannot block.
    QTRY_VERIFY(!answerer.Boxes.empty());
    stage.join();
    QCOMPARE(answerer.Boxes[0].Text, QStringLiteral("<b>Logs</b> could not be read"));
    QCOMPARE(answerer.Boxes[0].Format, Qt::PlainText);
}

// Sends clicks through the window while a job runs and checks that the focus, button, menu and
// calendar ignore them, then repeats one of them when the form is idle.
void DesktopTest::ClicksDuringAJobAreSwallowedWithoutAGrab() {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);
    Desktop d("E-5");
    CCasewrightView* view = d.View();
    view->DescriptionEdit()->setPlainText(QStringLiteral("clicks while the report runs"));
    // Sets a known focus. Pressing the button from code does not move it, so any change seen later
    // would come from one of the clicks.
    view->DescriptionEdit()->setFocus();
    view->CreateReportButton()->click();
    QVERIFY(view->IsJobActive());

    // The pointer stays free for the rest of the desktop; Casewright's own
    // windows show the wait cursor.
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // Clicks anywhere in the window, as the window system delivers them,
    // reach the form and do nothing.
    QWindow* window = d.Frame->windowHandle();
    auto click = [&](QWidget* widget, QPoint at) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, widget->mapTo(d.Frame, at));
    };
    click(view->ErrorCodeEdit(), QPoint(5, 5));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));
    QSignalSpy pressed(view->CreateReportButton(), &QPushButton::pressed);
    click(view->CreateReportButton(), QPoint(5, 5));
    QCOMPARE(pressed.size(), 0);
    QMenuBar* menuBar = d.Frame->menuBar();
    click(menuBar, menuBar->actionGeometry(menuBar->actions()[0]).center());
    QVERIFY(!d.Frame->FileMenu()->isVisible());
    const QDate date = view->DateEdit()->date();
    // Four pixels from the right edge is where the picker's drop-down arrow lies, the place that
    // would open the calendar on an idle form.
    click(view->DateEdit(), QPoint(view->DateEdit()->width() - 4, view->DateEdit()->height() / 2));
    QVERIFY(!view->DateEdit()->calendarWidget()->isVisible());
    QCOMPARE(view->DateEdit()->date(), date);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));

    QTRY_VERIFY_WITH_TIMEOUT(!view->IsJobActive(), kJobTimeoutMs);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Idle again, clicks work as usual.
    click(view->ErrorCodeEdit(), QPoint(5, 5));
    // The same click at the same point did nothing during the job. That it moves the focus now
    // shows that the coordinates were right and the job was what held it back.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->ErrorCodeEdit()));
}

void DesktopTest::CalendarOpensByKeyboardAlignedRight_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
}

void DesktopTest::CalendarOpensByKeyboardAlignedRight() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Desktop d;
    // Room on the left for a calendar wider than the picker: at the screen's
    // edge it would be kept on the screen instead.
    d.Frame->move(400, 100);
    QVERIFY(QTest::qWaitForWindowActive(d.Frame));
    QDateEdit* picker = d.View()->DateEdit();
    picker->setDate(QDate(2004, 3, 15));
    picker->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker));

    // The row carries the key and modifiers as plain integers, which need no registered type in
    // the data table; they are turned back into Qt's types here.
    Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The calendar sits inside a top-level popup. Visibility and geometry are asked of that
    // window, as the calendar's own geometry is relative to its parent.
    QWidget* popup = picker->calendarWidget()->window();
    QTRY_VERIFY(popup->isVisible());
    // Alt+Down opens the calendar instead of lowering the selected field.
    QCOMPARE(picker->date(), QDate(2004, 3, 15));
    // Aligned right: the drop-down's right edge under the picker's.
    const QPoint pickerBottomRight = picker->mapToGlobal(QPoint(picker->width(), picker->height()));
    // QRect::right() is the last pixel inside, left + width - 1, so 1 is added to get the edge
    // that the picker's mapped corner describes.
    QCOMPARE(popup->frameGeometry().right() + 1, pickerBottomRight.x());
    QVERIFY(popup->frameGeometry().top() >= pickerBottomRight.y() - 1);

    QCOMPARE(KeyTarget()->window(), popup);
    Key(Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(picker->date(), QDate(2004, 3, 15));
}

void DesktopTest::DateFormatFollowsTheLocale_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("timeFormat");
    // The C and POSIX locale name no date format: the d= flag's digits.
    QTest::newRow("C") << QLocale::c() << "dd.MM.yyyy"
                       << "HH:mm:ss";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "M/d/yyyy"
                           << "h:mm:ss AP";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "dd.MM.yyyy"
                           << "HH:mm:ss";
    QTest::newRow("ja_JP") << QLocale(QLocale::Japanese, QLocale::Japan) << "yyyy/MM/dd"
                           << "H:mm:ss";
}

void DesktopTest::DateFormatFollowsTheLocale() {
    QFETCH(QLocale, locale);
    QFETCH(QString, dateFormat);
    QFETCH(QString, timeFormat);
    // Has to come before the window is made, because the pickers get their formats while the form
    // is built.
    ScopedLocale scoped(locale);
    Desktop d;
    QCOMPARE(d.View()->DateEdit()->displayFormat(), dateFormat);
    QCOMPARE(d.View()->TimeEdit()->displayFormat(), timeFormat);
}

void DesktopTest::TypedDateAndTimeAreRecorded_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<bool>("fromBehind");  // into the date with Shift+Tab from the time
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDate>("expectedDate");
    QTest::addColumn<QTime>("expectedTime");
    const QLocale c = QLocale::c();
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    const QDate feb15(2025, 2, 15);
    // November has 30 days, so a 31 typed first meets a month that lacks it, just as a 30 does in
    // February.
    const QDate nov15(2025, 11, 15);
    // Differs from the start time of 10:00:00 in all three fields, so a field that was skipped
    // while typing would show in the result.
    const QTime t(7, 15, 9);
    // Each start date's month lacks the day typed, and every part changes.
    QTest::newRow("C, separators") << c << feb15 << false << "03.04.2026"
                                   << "07:15:09" << QDate(2026, 4, 3) << t;
    QTest::newRow("C, one-digit parts") << c << feb15 << false << "3.4.2026"
                                        << "7:15:9" << QDate(2026, 4, 3) << t;
    QTest::newRow("C, digits only") << c << feb15 << false << "30062026"
                                    << "071509" << QDate(2026, 6, 30) << t;
    QTest::newRow("C, from behind") << c << feb15 << true << "30062026"
                                    << "07:15:09" << QDate(2026, 6, 30) << t;
    QTest::newRow("de_DE, 31 December") << de << nov15 << false << "31122026"
                                        << "07:15:09" << QDate(2026, 12, 31) << t;
    // The 29 is typed while the picker still says February 2025, which has 28 days. It becomes
    // valid only with the year 2024 at the end, so the picker must hold it until then instead of
    // cutting it to 28.
    QTest::newRow("de_DE, leap day") << de << feb15 << false << "29022024"
                                     << "07:15:09" << QDate(2024, 2, 29) << t;
    QTest::newRow("de_DE, separators") << de << feb15 << false << "30.06.2026"
                                       << "07:15:09" << QDate(2026, 6, 30) << t;
    QTest::newRow("de_DE, from behind") << de << feb15 << true << "31.03.2026"
                                        << "071509" << QDate(2026, 3, 31) << t;
    QTest::newRow("en_US, separators") << us << feb15 << false << "6/30/2026"
                                       << "7:15:09" << QDate(2026, 6, 30) << t;
    QTest::newRow("en_US, digits only") << us << feb15 << false << "06302026"
                                        << "071509" << QDate(2026, 6, 30) << t;
    QTest::newRow("en_US, leap day") << us << feb15 << false << "2/29/2024"
                                     << "7:15:09" << QDate(2024, 2, 29) << t;
    QTest::newRow("en_US, from behind") << us << nov15 << true << "12/31/2026"
                                        << "7:15:09" << QDate(2026, 12, 31) << t;
    QTest::newRow("ja_JP, separators") << ja << feb15 << false << "2026/06/30"
                                       << "7:15:09" << QDate(2026, 6, 30) << t;
    // With the year first, 2024 is already in place when the 29 arrives, so the date is valid at
    // each step. This is the opposite order to the German leap day row.
    QTest::newRow("ja_JP, digits only") << ja << feb15 << false << "20240229"
                                        << "071509" << QDate(2024, 2, 29) << t;
}

// The operator's way: the form as started with /e=E-1, the description typed,
// Tab Tab to the date, the date, Tab, the time, Tab, and the report made by
// keyboard. What the report records is what was typed.
void DesktopTest::TypedDateAndTimeAreRecorded() {
    QFETCH(QLocale, locale);
    QFETCH(QDate, start);
    QFETCH(bool, fromBehind);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDate, expectedDate);
    QFETCH(QTime, expectedTime);
    ScopedLocale scoped(locale);
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);
    const platform::CalendarTime at =
        testsupport::LocalCalendarTime(start.year(), start.month(), start.day(), 10, 0, 0);
    testsupport::ScopedClock clock(at);

    Desktop d("E-1", at);
    CCasewrightView* view = d.View();
    QVERIFY(QTest::qWaitForWindowActive(d.Frame));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));
    Type(QStringLiteral("Belt stopped\t\t"));
    // Tab goes on to the time and Shift+Tab comes back into the date. Entered from behind, the
    // picker must still take the typed digits from its first field on.
    if (fromBehind) Type(QStringLiteral("\t\b"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DateEdit()));
    Type(date);
    // Filling the last field must not push the focus on to the time; the Tab sent further down
    // would then land one control too far.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DateEdit()));
    QCOMPARE(view->DateEdit()->date(), expectedDate);
    Type(QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->TimeEdit()));
    Type(time);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->TimeEdit()));
    Type(QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->ErrorCodeEdit()));
    QCOMPARE(view->ErrorCodeEdit()->text(), QStringLiteral("E-1"));
    // Read again after the focus has left both pickers, since leaving is the moment when a picker
    // may correct its value.
    QCOMPARE(view->DateEdit()->date(), expectedDate);
    QCOMPARE(view->TimeEdit()->time(), expectedTime);

    // Tab Tab to the button, Space.
    Type(QStringLiteral("\t\t"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->CreateReportButton()));
    Key(Qt::Key_Space);
    QVERIFY(view->IsJobActive());
    QTRY_VERIFY_WITH_TIMEOUT(!view->IsJobActive(), kJobTimeoutMs);

    const IncidentData& recorded = view->GetIncidentData();
    // Date and time are recorded as two separate calendar times. Just the date of the first and
    // the time of the second are compared, as the other halves are not what was typed.
    QCOMPARE(LocalFields(recorded.Date).date(), expectedDate);
    QCOMPARE(LocalFields(recorded.Time).time(), expectedTime);
    QCOMPARE(recorded.ErrorCode, std::string("E-1"));
    QCOMPARE(recorded.Description, std::string("Belt stopped"));
    const std::vector<fs::path> archives = Archives(dir / "Reports");
    QCOMPARE(archives.size(), std::size_t(1));
    const std::string incident = testsupport::ArchiveEntry(archives[0], "IncidentInfo.txt");
    // The report is in English for any locale of the window, so the expected line is made with the
    // C locale. 3 April 2026 gives "Friday, April 03, 2026".
    const QString dateLine =
        QStringLiteral("Date:       ") + QLocale::c().toString(expectedDate, "dddd, MMMM dd, yyyy");
    const QString timeLine = QStringLiteral("Time:       ") + expectedTime.toString("HH:mm:ss");
    for (const QString& line : {dateLine, timeLine, QStringLiteral("E-1")})
        QVERIFY2(incident.find(line.toStdString()) != std::string::npos, incident.c_str());
}

void DesktopTest::DayItsMonthLacksBecomesTheLastDayWhenTheFocusLeaves_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // while the focus is in the picker
    QTest::addColumn<QDate>("expected");  // once it has left
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // From 15 February 2025.
    QTest::newRow("31 February") << de << "31"
                                 << "31.02.2025" << QDate(2025, 2, 28);
    QTest::newRow("31 April typed in full") << de << "31.04"
                                            << "31.04.2025" << QDate(2025, 4, 30);
    QTest::newRow("29 February of a common year") << us << "2/29"
                                                  << "2/29/2025" << QDate(2025, 2, 28);
    QTest::newRow("a valid day stays") << de << "27"
                                       << "27.02.2025" << QDate(2025, 2, 27);
}

// Types a day that the month may lack and looks twice: at the text while the focus is in the
// picker, and at the date after Tab has left it.
void DesktopTest::DayItsMonthLacksBecomesTheLastDayWhenTheFocusLeaves() {
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QDate, expected);
    ScopedLocale scoped(locale);
    const platform::CalendarTime at = testsupport::LocalCalendarTime(2025, 2, 15, 10, 0, 0);
    testsupport::ScopedClock clock(at);
    Desktop d("E-1", at);
    CCasewrightView* view = d.View();
    QVERIFY(QTest::qWaitForWindowActive(d.Frame));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));
    Type(QStringLiteral("x\t\t"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DateEdit()));
    Type(typed);
    // Compares the text, not the date, because "31.02.2025" is no date at all and exists only as
    // what the picker displays during typing.
    QCOMPARE(view->DateEdit()->text(), shown);
    Type(QStringLiteral("\t"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->TimeEdit()));
    QCOMPARE(view->DateEdit()->date(), expected);
    // The corrected date must also be written back into the field in the locale's format: a typed
    // 31 in February 2025 ends as "28.02.2025".
    QCOMPARE(view->DateEdit()->text(), locale.toString(expected, view->DateEdit()->displayFormat()));
}

void DesktopTest::EscapeInTheCalendarPutsTheDateBack_data() {
    QTest::addColumn<int>("closeKey");
    QTest::addColumn<QDate>("expected");
    // F4, Up (a week earlier), then Escape or Enter; from 15 February 2025.
    QTest::newRow("Escape") << int(Qt::Key_Escape) << QDate(2025, 2, 15);
    QTest::newRow("Enter") << int(Qt::Key_Return) << QDate(2025, 2, 8);
}

void DesktopTest::EscapeInTheCalendarPutsTheDateBack() {
    QFETCH(int, closeKey);
    QFETCH(QDate, expected);
    const platform::CalendarTime at = testsupport::LocalCalendarTime(2025, 2, 15, 10, 0, 0);
    testsupport::ScopedClock clock(at);
    Desktop d("E-1", at);
    CCasewrightView* view = d.View();
    QVERIFY(QTest::qWaitForWindowActive(d.Frame));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));
    Type(QStringLiteral("x\t\t"));
    QDateEdit* picker = view->DateEdit();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker));
    QWidget* popup = picker->calendarWidget()->window();
    Key(Qt::Key_F4);
    QTRY_VERIFY(popup->isVisible());
    // The Up key must reach the calendar. If the focus were still in the picker, it would raise
    // the selected field there instead of moving a week back.
    QTRY_VERIFY(KeyTarget() != nullptr && KeyTarget()->window() == popup);
    Key(Qt::Key_Up);
    // One row up is seven days, from the 15th to the 8th. This holds for both rows of the table,
    // so the outcome afterwards depends on the closing key alone.
    QCOMPARE(picker->calendarWidget()->selectedDate(), QDate(2025, 2, 8));
    Key(Qt::Key(closeKey));
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(picker->date(), expected);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker));
    // Leaving the picker makes it settle its value once more. After Escape, the abandoned 8th must
    // not come back at this point.
    Type(QStringLiteral("\t"));
    QCOMPARE(picker->date(), expected);
}

void DesktopTest::LongPastedDescriptionIsKeptWhole() {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);
    // Over a million characters in lines of 100, the last one unfinished.
    QString text;
    // A line is 5 digits, a blank, 93 letters and the line feed, 100 characters in all. Ten
    // thousand of them and "the end" make 1,000,007. The running numbers make lost or swapped
    // lines visible.
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')) + QString(93, QLatin1Char('x')) + '\n';
    text += QStringLiteral("the end");
    QVERIFY(text.size() > 1000000);

    Desktop d("E-1");
    CCasewrightView* view = d.View();
    QVERIFY(QTest::qWaitForWindowActive(d.Frame));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->DescriptionEdit()));
    // Goes through the clipboard and Ctrl+V because a paste takes another way into the edit box
    // than setPlainText, and a length limit could apply to it alone.
    QApplication::clipboard()->setText(text);
    Key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(view->DescriptionEdit()->toPlainText(), text);
    Type(QStringLiteral("\t"));
    Key(Qt::Key_Space);
    QVERIFY(view->IsJobActive());
    QTRY_VERIFY_WITH_TIMEOUT(!view->IsJobActive(), kJobTimeoutMs);

    QString expected = text;
    // The record uses carriage return and line feed, so the expected text grows by one character
    // for each of the 10,000 line ends.
    expected.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QCOMPARE(QString::fromStdString(view->GetIncidentData().Description), expected);
    const std::vector<fs::path> archives = Archives(dir / "Reports");
    QCOMPARE(archives.size(), std::size_t(1));
    const std::string incident = testsupport::ArchiveEntry(archives[0], "IncidentInfo.txt");
    // The search includes the heading before and the line end after the text, so a description cut
    // short at its end would not match. The huge text is not printed on failure.
    QVERIFY(incident.find("Description:\r\n\r\n" + expected.toStdString() + "\r\n") != std::string::npos);
}

void DesktopTest::DateThatCannotBeConvertedIsReported() {
    // In Berlin 1 January 1970, 00:59:59 is the second before the epoch,
    // which the C library's mktime cannot tell from its error value.
    testsupport::ScopedEnv tz("TZ", "Europe/Berlin");
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);
    // The date picker keeps the time of day it was given: 00:59:59.
    Desktop d("E-6", testsupport::LocalCalendarTime(2004, 3, 15, 0, 59, 59));
    CCasewrightView* view = d.View();
    // The first day of the epoch is inside the picker's range. The picker therefore accepts it,
    // and the refusal has to come from the conversion when the button is pressed.
    QCOMPARE(view->DateEdit()->minimumDate(), QDate(1970, 1, 1));
    QCOMPARE(view->DateEdit()->maximumDate(), QDate(2037, 12, 31));
    view->DateEdit()->setDate(QDate(1970, 1, 1));
    view->DescriptionEdit()->setPlainText(QStringLiteral("too early"));

    ModalAnswerer answerer(d.Frame);
    view->CreateReportButton()->click();
    QCOMPARE(answerer.Boxes.size(), std::size_t(1));
    QCOMPARE(answerer.Boxes[0].Title, QStringLiteral("Casewright"));
    QCOMPARE(answerer.Boxes[0].Text, QStringLiteral("The date and time could not be read."));
    QCOMPARE(answerer.Boxes[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(!view->IsJobActive());
    QVERIFY(!d.Document.IsJobRunning());
    QVERIFY(!view->IsMouseCaptured());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(view->ActivityBar()->isHidden());
}

void DesktopTest::RunEndsOnceTheFrameHasClosedForGood_data() {
    QTest::addColumn<bool>("duringAJob");
    QTest::newRow("idle") << false;
    QTest::newRow("during a job") << true;
}

// Runs the session's real event loop, which the other tests replace by waiting, and checks that it
// ends by itself with 0 after the window has closed.
void DesktopTest::RunEndsOnceTheFrameHasClosedForGood() {
    QFETCH(bool, duringAJob);
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    WriteReportIni(dir.Path(), false);
    CDesktopSession session(StartValues("E-7", DefaultStart()));
    session.Show();
    CCasewrightView& view = session.View();
    view.DescriptionEdit()->setPlainText(QStringLiteral("closed while the loop runs"));
    // From within the event loop, as the operator would: the report (or not), then Alt+F4.
    QTimer::singleShot(0, &view, [&] {
        // Press and close follow each other within one event, so the job has no chance to finish
        // before the window is asked to close.
        if (duringAJob) view.CreateReportButton()->click();
        session.Frame().close();
    });
    QTimer guard;
    guard.setSingleShot(true);
    // If closing does not end the loop, the guard ends it with 99. The comparison with 0 then
    // fails, instead of the whole test program hanging.
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(kJobTimeoutMs);
    QCOMPARE(session.Run(), 0);
    QVERIFY(session.Frame().IsClosed());
    QVERIFY(!session.Document().IsJobRunning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    for (const char* name : {"IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"}) QVERIFY(!fs::exists(dir / name));
    // Closing during a job still leaves one archive, as the job runs to its end. Closing an idle
    // window makes none.
    QCOMPARE(Archives(dir / "Reports").size(), std::size_t(duringAJob ? 1 : 0));
}

int main(int argc, char** argv) {
    // Set only when the caller has not chosen a platform, so the tests can still be watched on a
    // real screen. It must come before QApplication, which loads the platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The form's dates and times are local: in a zone of the tests' choosing.
    qputenv("TZ", "UTC0");
    // Makes the C library read the zone just set. UTC has no summer time, so the local times that
    // the tests build exist exactly once.
    tzset();
    QApplication app(argc, argv);
    DesktopTest test;
    // The result is the number of failed tests, so the program's exit code is 0 only when they
    // have all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"
