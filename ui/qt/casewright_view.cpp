#include "ui/qt/casewright_view.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCursor>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QTimeEdit>
#include <QTimerEvent>
#include <QWindow>

#include <ctime>

#include "job/casewright_doc.h"
#include "platform/time.h"
#include "ui/qt/activity_bar.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/pickers.h"
#include "ui/report_form.h"
#include "ui/resources.h"

namespace {

// The local short date, always with four-digit years (two-digit years would
// be read back as 19xx). The C locale's "d MMM yyyy" cannot be typed as
// digits: there the d= flag's form serves.
QString ShortDateFormat() {
    if (QLocale().language() == QLocale::C) return QString::fromLatin1(ui::NumericDateFormat);
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    static const QRegularExpression twoDigitYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(twoDigitYear, QStringLiteral("yyyy"));
    return format;
}

// The local time format, always with seconds.
QString TimeFormat() {
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1Char('s'))) {
        const qsizetype minutes = format.indexOf(QLatin1String("mm"));
        if (minutes < 0) return QStringLiteral("HH:mm:ss");
        format.insert(minutes + 2, QLatin1String(":ss"));
    }
    return format;
}

std::tm LocalFields(platform::CalendarTime t) {
    std::tm fields{};
    if (!platform::LocalTime(t, fields)) {
        fields = std::tm{};
        fields.tm_year = 100;
        fields.tm_mday = 1;
    }
    return fields;
}

QDate DatePart(platform::CalendarTime t) {
    const std::tm f = LocalFields(t);
    return QDate(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday);
}

QTime TimePart(platform::CalendarTime t) {
    const std::tm f = LocalFields(t);
    return QTime(f.tm_hour, f.tm_min, f.tm_sec > 59 ? 59 : f.tm_sec);
}

// The date picker holds a whole time: only its date changes, the time of day
// it was given stays.
bool WithDate(platform::CalendarTime base, const QDate& date, platform::CalendarTime& out) {
    if (!date.isValid()) return false;
    std::tm f = LocalFields(base);
    f.tm_year = date.year() - 1900;
    f.tm_mon = date.month() - 1;
    f.tm_mday = date.day();
    f.tm_isdst = -1;
    out = platform::MakeLocalTime(f);
    return out != platform::kInvalidTime;
}

bool WithTime(platform::CalendarTime base, const QTime& time, platform::CalendarTime& out) {
    if (!time.isValid()) return false;
    std::tm f = LocalFields(base);
    f.tm_hour = time.hour();
    f.tm_min = time.minute();
    f.tm_sec = time.second();
    f.tm_isdst = -1;
    out = platform::MakeLocalTime(f);
    return out != platform::kInvalidTime;
}

std::string ToText(const QString& s) {
    const QByteArray bytes = s.toLocal8Bit();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString FromText(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

CCasewrightView::CCasewrightView(CCasewrightDoc& document, const IncidentData& initial, QWidget* parent)
    : QWidget(parent), Document(document), Incident(initial) {
    setFont(DialogFont());
    const CDialogUnits du(font());
    setFixedSize(du.Map(ui::FormWidth, ui::FormHeight));

    // Created in resource order, which is the tab order.
    QWidget* tabChain[8] = {};
    int tabCount = 0;
    for (const ui::FormControl& c : ui::ReportFormControls) {
        QWidget* w = nullptr;
        const QString text = QString::fromLatin1(c.Text);
        switch (c.Kind) {
        case ui::ControlKind::Label: {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = label;
            break;
        }
        case ui::ControlKind::Edit:
            ErrorCode = new QLineEdit(this);
            w = ErrorCode;
            break;
        case ui::ControlKind::MultiLineEdit:
            Description = new QPlainTextEdit(this);
            // Enter starts a new line, Tab moves on; lines scroll instead of wrapping.
            Description->setTabChangesFocus(true);
            Description->setLineWrapMode(QPlainTextEdit::NoWrap);
            Description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            Description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            w = Description;
            break;
        case ui::ControlKind::PushButton:
            CreateReport = new QPushButton(text, this);
            // Enter presses the button while it has the focus, as Space does.
            CreateReport->setAutoDefault(true);
            connect(CreateReport, &QPushButton::clicked, this, &CCasewrightView::OnCreateReport);
            w = CreateReport;
            break;
        case ui::ControlKind::DatePicker:
            Date = new CDatePicker(this);
            Date->setDisplayFormat(ShortDateFormat());
            Date->setDateRange(QDate(ui::PickerFirstYear, 1, 1), QDate(ui::PickerLastYear, 12, 31));
            w = Date;
            break;
        case ui::ControlKind::TimePicker:
            Time = new CTimePicker(this);
            Time->setDisplayFormat(TimeFormat());
            Time->setWrapping(true);
            w = Time;
            break;
        case ui::ControlKind::CheckBox:
            SplitArchive = new QCheckBox(text, this);
            w = SplitArchive;
            break;
        case ui::ControlKind::ProgressBar:
            Bar = new CActivityBar(this);
            w = Bar;
            break;
        }
        w->setGeometry(du.Map(c.Rect));
        if (!c.Visible) w->hide();
        if (c.TabStop && tabCount < 8) tabChain[tabCount++] = w;
    }
    for (int i = 1; i < tabCount; ++i) setTabOrder(tabChain[i - 1], tabChain[i]);
}

CCasewrightView::~CCasewrightView() { FinishJob(); }

void CCasewrightView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!InitialUpdateDone) {
        InitialUpdateDone = true;
        OnInitialUpdate();
    }
}

void CCasewrightView::OnInitialUpdate() {
    UpdateData(false);
    // An error code from the command line leaves only the description to type.
    Control(ui::InitialFocusControl(Incident))->setFocus(Qt::OtherFocusReason);
}

QWidget* CCasewrightView::Control(int id) const {
    switch (id) {
    case ui::IDC_ERRORCODE:
        return ErrorCode;
    case ui::IDC_DESCRIPTION:
        return Description;
    case ui::IDC_CREATE_REPORT:
        return CreateReport;
    case ui::IDC_DATE:
        return Date;
    case ui::IDC_TIME:
        return Time;
    case ui::IDC_SPLIT_ARCHIVE:
        return SplitArchive;
    case ui::IDC_ACTIVITY_BAR:
        return Bar;
    default:
        return nullptr;
    }
}

bool CCasewrightView::UpdateData(bool saveAndValidate) {
    if (!saveAndValidate) {
        Date->setDate(DatePart(Incident.Date));
        Time->setTime(TimePart(Incident.Time));
        ErrorCode->setText(FromText(Incident.ErrorCode));
        QString description = FromText(Incident.Description);
        description.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        Description->setPlainText(description);
        SplitArchive->setChecked(SplitArchiveChoice != 0);
        return true;
    }

    platform::CalendarTime date = 0;
    platform::CalendarTime time = 0;
    if (!WithDate(Incident.Date, Date->date(), date)) return false;
    if (!WithTime(Incident.Time, Time->time(), time)) return false;
    Incident.Date = date;
    Incident.Time = time;
    Incident.ErrorCode = ToText(ErrorCode->text());
    // Lines end with CR LF, as the report files expect them.
    QString description = Description->toPlainText();
    description.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    Incident.Description = ToText(description);
    SplitArchiveChoice = SplitArchive->isChecked() ? 1 : 0;
    return true;
}

// The capture lives in the application, not in the X server: an event
// filter takes the clicks meant for Casewright's windows, and the override
// cursor is shown over those windows only.
void CCasewrightView::BeginCapture() {
    if (Captured) return;
    Captured = true;
    CaptureSuspended = false;
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CCasewrightView::EndCapture() {
    if (!Captured) return;
    if (CaptureSuspended) ResumeCapture();
    Captured = false;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void CCasewrightView::SuspendCapture() {
    if (!Captured || CaptureSuspended) return;
    CaptureSuspended = true;
    QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
}

void CCasewrightView::ResumeCapture() {
    if (!CaptureSuspended) return;
    CaptureSuspended = false;
    QApplication::restoreOverrideCursor();
}

bool CCasewrightView::eventFilter(QObject* watched, QEvent* event) {
    if (!Captured || CaptureSuspended) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick: {
        // Taken at the window, before the toolkit moves the focus to the
        // widget clicked; clicks sent to a widget directly are taken there.
        // A popup opened by keyboard (the menu, the calendar) keeps its mouse.
        if (auto* window = qobject_cast<QWindow*>(watched)) return window->type() != Qt::Popup;
        if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window()->windowType() != Qt::Popup;
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CCasewrightView::ShowFormMessage(const QString& text, bool error) {
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, QString::fromLatin1(ui::ApplicationName), text,
                    QMessageBox::Ok, window());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void CCasewrightView::OnCreateReport() {
    // While a job exists the form changes nothing the job reads and starts nothing.
    if (JobActive) return;

    BeginCapture();
    if (!UpdateData(true)) {
        // The pickers hold a date and time that no calendar time matches.
        EndCapture();
        ShowFormMessage(QString::fromLatin1(ui::MessageCannotReadDateTime), false);
        return;
    }
    if (const auto missing = ui::FindMissingInput(Incident)) {
        Control(missing->FocusControl)->setFocus(Qt::OtherFocusReason);
        EndCapture();
        ShowFormMessage(QString::fromLatin1(missing->Message), false);
        return;
    }

    Bar->SetUpForReport();
    Bar->show();
    Bar->repaint();

    JobActive = true;
    ReportTimer.start(ui::ReportTimerInterval, this);
    if (!Document.StartReport(SplitArchiveChoice != 0)) {
        // No job to wait for: the form must not stay captured.
        EndJob();
        ShowFormMessage(QString::fromLatin1(ui::MessageCannotStart), true);
    }
}

void CCasewrightView::EndJob() {
    ReportTimer.stop();
    Bar->hide();
    JobActive = false;
    EndCapture();
}

void CCasewrightView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != ReportTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    Bar->StepIt();
    const ui::ReportTick tick = ui::OnReportTick(Document, ClosePending);
    if (tick != ui::ReportTick::Running) {
        EndJob();
        if (tick == ui::ReportTick::EndedAndClose) QMetaObject::invokeMethod(window(), "close", Qt::QueuedConnection);
    }
    QWidget::timerEvent(event);
}

void CCasewrightView::FinishJob(bool handleEvents) {
    if (!JobActive && !Document.IsJobRunning()) return;
    ReportTimer.stop();
    // Unless the front end has been detached, the worker may wait for this
    // thread to take a status text: keep handling events until it has run
    // its course. StopReport then lets it end and waits for it.
    while (handleEvents && Document.IsJobRunning() && !Document.IsReportDone()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    Document.StopReport();
    EndJob();
}
