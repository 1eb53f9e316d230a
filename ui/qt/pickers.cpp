/*
 * Lets the operator type a date or time straight through, with or without separators, in Qt's date
 * and time edits. CTypedPicker offers each key to CPickerTyping first; a digit or separator
 * changes the entry there, and most other keys commit it and go on to Qt. An entry begins with
 * Start, which copies the picker's value into Values, grows through TypeDigit and NextPart, is
 * drawn by Show, and ends with Commit, which repairs impossible parts, or with Forget, which drops
 * it. CDatePicker adds the keys for its calendar and places the popup.
 */
#include "ui/qt/pickers.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>

namespace {

bool IsFormatLetter(QChar c) {
    return c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y') || c == QLatin1Char('H') ||
           c == QLatin1Char('h') || c == QLatin1Char('m') || c == QLatin1Char('s') || c == QLatin1Char('z') ||
           c == QLatin1Char('A') || c == QLatin1Char('a') || c == QLatin1Char('P') || c == QLatin1Char('p') ||
           c == QLatin1Char('t');
}

// Used on the shown text, not on the format: a run of letters or digits is one part, and what lies
// between runs is a separator.
bool IsPartCharacter(QChar c) { return c.isLetterOrNumber(); }

// Tab and Shift+Tab (without Ctrl or Alt) leave the picker at once: 1 for
// forward, -1 for backward, 0 for another event. QDateTimeEdit would move
// between its own parts first, through the same focusNextPrevChild that a
// typed separator and Ctrl+Left/Right use.
int TabDirection(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return 0;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return 0;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        return -1;
    return key->key() == Qt::Key_Tab ? 1 : 0;
}

// Coming into the picker from either side selects its first part, where the
// operator starts typing (QDateTimeEdit selects the last one on Shift+Tab).
QFocusEvent FromTheFront(const QFocusEvent& event) {
    const Qt::FocusReason reason = event.reason() == Qt::BacktabFocusReason ? Qt::TabFocusReason : event.reason();
    return QFocusEvent(event.type(), reason);
}

bool IsModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

}  // namespace

CPickerTyping::CPickerTyping(QDateTimeEdit& picker, QLineEdit& edit) : Picker(picker), Edit(edit) {
    // A change of value from elsewhere makes the entry stale, so it is dropped. Setting is true
    // while SetValue runs, which keeps the entry's own updates from ending it.
    QObject::connect(&Picker, &QDateTimeEdit::dateTimeChanged, &Picker, [this] {
        if (!Setting) Forget();
    });
}

bool CPickerTyping::ReadFormat() {
    // A format that could not be read leaves Parts empty, so it is read again on the next key
    // instead of being taken as known.
    if (Format == Picker.displayFormat() && !Parts.empty()) return true;
    Format = Picker.displayFormat();
    Parts.clear();
    // A lower-case h counts 1 to 12 only together with an AM/PM part; otherwise it is read as 0 to
    // 23, like H.
    const bool twelveHours = Format.contains(QLatin1String("AP"), Qt::CaseInsensitive);
    for (qsizetype i = 0; i < Format.size();) {
        const QChar c = Format.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text: a separator.
            const qsizetype end = Format.indexOf(QLatin1Char('\''), i + 1);
            // A quote that is never closed makes the rest of the format a separator.
            i = end < 0 ? Format.size() : end + 1;
            continue;
        }
        if (!IsFormatLetter(c)) {
            ++i;
            continue;
        }
        qsizetype n = 1;
        while (i + n < Format.size() && Format.at(i + n) == c) ++n;
        Part part;
        const int count = static_cast<int>(n);
        if (c == QLatin1Char('d') && count <= 2) {
            // The numbers are the padded width, the most digits and the largest value. Day 5 shows
            // as "05" for dd and as "5" for d, where width 0 means no padding.
            part = Part{QDateTimeEdit::DaySection, count == 2 ? 2 : 0, 2, 31};
        } else if (c == QLatin1Char('M') && count <= 2) {
            part = Part{QDateTimeEdit::MonthSection, count == 2 ? 2 : 0, 2, 12};
        } else if (c == QLatin1Char('y') && count == 4) {
            part = Part{QDateTimeEdit::YearSection, 4, 4, 9999};
        } else if ((c == QLatin1Char('H') || c == QLatin1Char('h')) && count <= 2) {
            const bool twelve = twelveHours && c == QLatin1Char('h');
            part = Part{QDateTimeEdit::HourSection, count == 2 ? 2 : 0, 2, twelve ? 12 : 23};
        } else if (c == QLatin1Char('m') && count <= 2) {
            part = Part{QDateTimeEdit::MinuteSection, count == 2 ? 2 : 0, 2, 59};
        } else if (c == QLatin1Char('s') && count <= 2) {
            part = Part{QDateTimeEdit::SecondSection, count == 2 ? 2 : 0, 2, 59};
        } else if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && i + 1 < Format.size() &&
                   Format.at(i + 1).toUpper() == QLatin1Char('P')) {
            part = Part{QDateTimeEdit::AmPmSection, 0, 0, 0};
            n = 2;
        } else {
            // A part typed otherwise (names of months or days, a time zone):
            // the picker's own typing serves.
            Parts.clear();
            // KeyPress then leaves the key to the picker.
            return false;
        }
        Parts.push_back(part);
        i += n;
    }
    return !Parts.empty();
}

// Gives start and length of each part: "05.11.2024" yields (0,2), (3,2) and (6,4). The spans match
// Parts by index, which is why KeyPress compares the two counts before it takes a key.
std::vector<std::pair<int, int>> CPickerTyping::PartSpans(const QString& text) const {
    std::vector<std::pair<int, int>> spans;
    for (int i = 0; i < text.size();) {
        if (!IsPartCharacter(text.at(i))) {
            ++i;
            continue;
        }
        int end = i;
        while (end < text.size() && IsPartCharacter(text.at(end))) ++end;
        spans.emplace_back(i, end - i);
        i = end;
    }
    return spans;
}

void CPickerTyping::Start() {
    const QDateTime value = Picker.dateTime();
    // Parts that the operator does not type keep the picker's present value, because each one is
    // filled in here first.
    Values.assign(Parts.size(), 0);
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        switch (Parts[i].Kind) {
        case QDateTimeEdit::DaySection:
            Values[i] = value.date().day();
            break;
        case QDateTimeEdit::MonthSection:
            Values[i] = value.date().month();
            break;
        case QDateTimeEdit::YearSection:
            Values[i] = value.date().year();
            break;
        case QDateTimeEdit::HourSection: {
            const int hour = value.time().hour();
            // On the twelve-hour clock, hour 0 becomes 12, 12 stays 12 and 13 becomes 1; Value
            // turns this back.
            Values[i] = Parts[i].MaxValue == 12 ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            break;
        }
        case QDateTimeEdit::MinuteSection:
            Values[i] = value.time().minute();
            break;
        case QDateTimeEdit::SecondSection:
            Values[i] = value.time().second();
            break;
        case QDateTimeEdit::AmPmSection:
            Values[i] = value.time().hour() >= 12 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    const int current = Picker.currentSectionIndex();
    Current = current >= 0 && current < static_cast<int>(Parts.size()) ? current : 0;
    Digits.clear();
    Filled = false;
    Active = true;
}

bool CPickerTyping::KeyPress(const QKeyEvent& event) {
    // Shift on its own must not end the entry, since it may be held for the separator that
    // follows.
    if (IsModifierKey(event.key())) return false;
    // Digits from the keypad and separators typed with Shift count as plain typing; with Ctrl, Alt
    // or Meta the key belongs to the picker.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const QString text = event.text();
    const bool typed = modifiers == Qt::NoModifier && text.size() == 1 && text.at(0).isPrint();
    const bool digit = typed && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
    const bool separator = typed && !digit && !text.at(0).isLetter();
    // Letters, arrows, editing keys and formats that cannot be typed here end up in this branch.
    // The entry is committed first, so that the picker handles the key with a complete value.
    if ((!digit && !separator) || !ReadFormat() || PartSpans(Edit.text()).size() != Parts.size()) {
        Commit();
        return false;
    }
    if (!Active) Start();
    if (Parts[Current].Kind == QDateTimeEdit::AmPmSection) {
        // a.m. and p.m. are chosen by letter or arrow: the picker's own keys.
        if (digit) {
            Commit();
            return false;
        }
    }
    if (digit) {
        TypeDigit(text.at(0).digitValue());
    } else if (Filled) {
        // The part before filled up and the entry moved on already.
        Filled = false;
    } else {
        NextPart();
    }
    return true;
}

void CPickerTyping::TypeDigit(int digit) {
    const Part& part = Parts[Current];
    Filled = false;
    Digits += QChar(QLatin1Char('0' + digit));
    const int value = Digits.toInt();
    // May be out of range for now, such as day 0 or 39; Value judges it later.
    Values[Current] = value;
    // A part is full when it has all its digits or when one more would exceed its maximum. Day 4
    // is full at once, as 40 > 31, while day 3 waits, as 30 is not.
    const bool full = Digits.size() >= part.MaxDigits || value * 10 > part.MaxValue;
    if (!full) {
        Show();
        return;
    }
    if (Current + 1 < static_cast<int>(Parts.size())) {
        NextPart();
        // Set after NextPart, so that a separator typed now is swallowed: in "05.11" the entry is
        // already at the month after "05", and the dot must not skip it.
        Filled = true;
    } else {
        // The last part: the next digit starts it anew.
        Digits.clear();
        Show();
    }
}

void CPickerTyping::NextPart() {
    Digits.clear();
    // On the last part the entry stays where it is, and the next digit starts that part anew.
    if (Current + 1 < static_cast<int>(Parts.size())) ++Current;
    Show();
}

// Rebuilds the text from the separators now shown and the entry's values. The part being typed
// appears as its bare digits, so a first "1" for the month shows as "1" and not as "01".
QString CPickerTyping::Text() const {
    const QString shown = Edit.text();
    const std::vector<std::pair<int, int>> spans = PartSpans(shown);
    QString text;
    int at = 0;
    for (std::size_t i = 0; i < Parts.size() && i < spans.size(); ++i) {
        text += shown.mid(at, spans[i].first - at);
        const Part& part = Parts[i];
        if (part.Kind == QDateTimeEdit::AmPmSection) {
            text += shown.mid(spans[i].first, spans[i].second);
        } else if (static_cast<int>(i) == Current && !Digits.isEmpty()) {
            text += Digits;
        } else {
            text += QStringLiteral("%1").arg(Values[i], part.Width, 10, QLatin1Char('0'));
        }
        at = spans[i].first + spans[i].second;
    }
    text += shown.mid(at);
    return text;
}

// Puts the parts together into a date and time. Without fix, an impossible or out-of-range result
// comes back invalid; with fix, the faulty parts are first replaced, which is what Commit wants.
QDateTime CPickerTyping::Value(bool fix) const {
    // Parts that the format lacks are taken from here, so typing a time leaves the date alone.
    const QDateTime old = Picker.dateTime();
    int year = old.date().year();
    int month = old.date().month();
    int day = old.date().day();
    int hour = old.time().hour();
    int minute = old.time().minute();
    int second = old.time().second();
    int twelve = -1;
    bool pm = hour >= 12;
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        const int v = Values[i];
        switch (Parts[i].Kind) {
        case QDateTimeEdit::DaySection:
            day = v;
            break;
        case QDateTimeEdit::MonthSection:
            month = v;
            break;
        case QDateTimeEdit::YearSection:
            year = v;
            break;
        case QDateTimeEdit::HourSection:
            if (Parts[i].MaxValue == 12)
                twelve = v;
            else
                hour = v;
            break;
        case QDateTimeEdit::MinuteSection:
            minute = v;
            break;
        case QDateTimeEdit::SecondSection:
            second = v;
            break;
        case QDateTimeEdit::AmPmSection:
            pm = v != 0;
            break;
        default:
            break;
        }
    }
    // Done after the loop because AM/PM may stand before or after the hour: 12 a.m. gives 0, 12
    // p.m. 12 and 3 p.m. 15. An hour outside 1 to 12 becomes 24, which is invalid without fix and
    // replaced by the old hour with it.
    if (twelve >= 0) hour = twelve >= 1 && twelve <= 12 ? twelve % 12 + (pm ? 12 : 0) : 24;
    const QDate oldDate = old.date();
    const QTime oldTime = old.time();
    if (fix) {
        const QDate min = Picker.minimumDate();
        const QDate max = Picker.maximumDate();
        if (year < min.year() || year > max.year()) year = oldDate.year();
        if (month < 1 || month > 12) month = oldDate.month();
        if (day < 1 || day > 31) day = oldDate.day();
        // Needs the year and month already repaired. A typed 31 April becomes the 30th, and 30
        // February 2024 the 29th.
        const int last = QDate(year, month, 1).daysInMonth();
        if (day > last) day = last;
        if (hour > 23) hour = oldTime.hour();
        if (minute > 59) minute = oldTime.minute();
        if (second > 59) second = oldTime.second();
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid() || date < Picker.minimumDate() || date > Picker.maximumDate())
        return QDateTime();
    return QDateTime(date, time, old.timeSpec());
}

void CPickerTyping::SetValue(const QDateTime& value) {
    Setting = true;
    Picker.setDateTime(value);
    Setting = false;
}

void CPickerTyping::Show() {
    // A date or time that the parts typed so far already give is the
    // picker's value at once; the text shows the parts as typed.
    const QDateTime value = Value(false);
    if (value.isValid() && value != Picker.dateTime()) SetValue(value);
    // Taken after SetValue, since setting the picker's value can rewrite the line edit from which
    // Text copies the separators.
    const QString text = Text();
    const std::vector<std::pair<int, int>> spans = PartSpans(text);
    // Keeps listeners of the line edit, the picker among them, from reacting to half-typed text.
    const QSignalBlocker blocker(&Edit);
    if (Edit.text() != text) {
        Showing = true;
        Edit.setText(text);
        Showing = false;
    }
    if (Current < static_cast<int>(spans.size())) {
        const auto [start, length] = spans[Current];
        // Between parts the whole part is selected, as the next digit replaces it; while digits
        // are coming in, the cursor stands behind them.
        if (Digits.isEmpty())
            Edit.setSelection(start, length);
        else
            Edit.setCursorPosition(start + length);
    }
    Edit.update();
}

void CPickerTyping::Commit() {
    if (!Active) return;
    Active = false;
    Digits.clear();
    Filled = false;
    // Values outlives the reset above, and Value reads nothing else of the entry.
    const QDateTime value = Value(true);
    // Shown anew from the value, also where the value stays as it was.
    SetValue(value.isValid() ? value : Picker.dateTime());
    {
        const QSignalBlocker blocker(&Edit);
        Edit.setText(Picker.locale().toString(Picker.dateTime(), Picker.displayFormat()));
    }
    // Setting the text loses the selection. The part is selected again so that an arrow key,
    // handed on after this, steps the part the operator was in.
    Picker.setSelectedSection(Picker.sectionAt(Current));
}

// Ends the entry without repairing it or touching the picker; a value that Show has already set
// stays.
void CPickerTyping::Forget() {
    Active = false;
    Digits.clear();
    Filled = false;
}

template <class Edit>
CTypedPicker<Edit>::CTypedPicker(QWidget* parent) : Edit(parent), Typing(*this, *this->lineEdit()) {}

template <class Edit>
QValidator::State CTypedPicker<Edit>::validate(QString& input, int& pos) const {
    // While an entry is being shown, half-typed text must pass; the picker's own check could turn
    // it down.
    if (Typing.ShowingEntry()) return QValidator::Intermediate;
    return Edit::validate(input, pos);
}

template <class Edit>
bool CTypedPicker<Edit>::event(QEvent* event) {
    if (const int direction = TabDirection(event)) {
        event->accept();
        // Named explicitly to get past QDateTimeEdit's own version, which would move between the
        // parts. Losing the focus then commits the entry.
        QWidget::focusNextPrevChild(direction > 0);
        return true;
    }
    return Edit::event(event);
}

template <class Edit>
void CTypedPicker<Edit>::keyPressEvent(QKeyEvent* event) {
    if (Typing.KeyPress(*event)) {
        event->accept();
        return;
    }
    Edit::keyPressEvent(event);
}

template <class Edit>
void CTypedPicker<Edit>::focusInEvent(QFocusEvent* event) {
    Typing.Forget();
    QFocusEvent front = FromTheFront(*event);
    Edit::focusInEvent(&front);
}

template <class Edit>
void CTypedPicker<Edit>::focusOutEvent(QFocusEvent* event) {
    // Comes before the base class, so that whatever it does on leaving already sees the repaired
    // value.
    Typing.Commit();
    Edit::focusOutEvent(event);
}

template <class Edit>
void CTypedPicker<Edit>::mousePressEvent(QMouseEvent* event) {
    // The press may select another part or step the value, so the entry is settled first.
    Typing.Commit();
    Edit::mousePressEvent(event);
}

template <class Edit>
void CTypedPicker<Edit>::wheelEvent(QWheelEvent* event) {
    Typing.Commit();
    Edit::wheelEvent(event);
}

// The member templates are defined in this file, so the two kinds in use are instantiated here for
// other files to link to.
template class CTypedPicker<QDateEdit>;
template class CTypedPicker<QTimeEdit>;

CDatePicker::CDatePicker(QWidget* parent) : CTypedPicker<QDateEdit>(parent) {
    // Has to come first: the picker has a calendar widget only once the popup is switched on.
    setCalendarPopup(true);
    calendarWidget()->window()->installEventFilter(this);
    calendarWidget()->installEventFilter(this);
}

void CDatePicker::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool f4 = event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier;
    const bool altArrow = (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && modifiers == Qt::AltModifier;
    if (f4 || altArrow) {
        // Lets the calendar open on the date just typed.
        Typing.Commit();
        event->accept();
        DropDown();
        return;
    }
    CTypedPicker<QDateEdit>::keyPressEvent(event);
}

bool CDatePicker::eventFilter(QObject* watched, QEvent* event) {
    QWidget* popup = calendarWidget()->window();
    if (event->type() == QEvent::Show && watched == popup) {
        // Remembered at each opening, as the date that Escape brings back.
        DateAtDropDown = date();
        AlignRight(popup);
    }
    // Escape closes the calendar and leaves the date as it was: the arrow
    // keys in the calendar have already moved the picker's date.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        popup->isVisible() && DateAtDropDown.isValid()) {
        setDate(DateAtDropDown);
        popup->hide();
        return true;
    }
    return QDateEdit::eventFilter(watched, event);
}

// What a press on the drop-down arrow does.
void CDatePicker::DropDown() {
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    // Where the style gives no arrow rectangle, a point two pixels from the right edge at half
    // height stands in.
    const QPointF at = arrow.isValid() ? QPointF(arrow.center()) : QPointF(width() - 2, height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Calls Qt's handler directly; the entry has been committed by keyPressEvent.
    QDateEdit::mousePressEvent(&press);
}

// The drop-down under the picker, its right edge under the picker's, inside
// the screen.
void CDatePicker::AlignRight(QWidget* popup) {
    const QPoint bottomRight = mapToGlobal(QPoint(width(), height()));
    // With the picker's right edge at 500 and a popup 220 wide, the popup starts at 280. Its
    // height on the screen stays as Qt chose it.
    QPoint at(bottomRight.x() - popup->width(), popup->y());
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() < area.left()) at.setX(area.left());
    }
    popup->move(at);
}
