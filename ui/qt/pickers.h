// The form's date and time pickers: they take a date or time as an operator
// types it, with or without separators, in the order the locale puts its
// parts, and Tab leaves them as it leaves every other field.
#pragma once

#include <QDate>
#include <QDateEdit>
#include <QTimeEdit>

#include <vector>

class QLineEdit;

// What the keyboard types into a picker. QDateTimeEdit on its own cuts a day
// typed before its month to the month shown (30 typed in February becomes
// 03), and a separator typed after a part that filled up skips the next
// part. Here the digits fill the selected part and move on once it can take
// no more; a separator moves on, except right after a part filled up; any day
// from 1 to 31 may stand before its month is typed. The entry is taken over
// (a day its month lacks becomes that month's last day) when a key other than
// a digit or a separator comes, when the picker is clicked or loses the focus.
class CPickerTyping {
public:
    CPickerTyping(QDateTimeEdit& picker, QLineEdit& edit);

    // True when the key was a digit or separator for the entry and has been
    // taken; otherwise the entry is taken over and the picker handles the key.
    bool KeyPress(const QKeyEvent& event);
    // Takes over what has been typed, if anything.
    void Commit();
    // The picker's value was changed from outside: what was typed is gone.
    void Forget();
    // The edit is being given the entry's text, which may name a day that its
    // month lacks: the picker's validation must take it as it stands.
    bool ShowingEntry() const { return Showing; }

private:
    struct Part {
        QDateTimeEdit::Section Kind = QDateTimeEdit::NoSection;
        int Width = 0;  // shown with leading zeros to this width (0: none)
        int MaxDigits = 0;
        int MaxValue = 0;
    };

    bool ReadFormat();
    void Start();
    void TypeDigit(int digit);
    void NextPart();
    // The parts' texts in the edit: runs of letters and digits.
    std::vector<std::pair<int, int>> PartSpans(const QString& text) const;
    QString Text() const;
    // The typed values as a date and time; invalid when they give none. With
    // fix, a day its month lacks becomes that month's last day, and a part out
    // of range keeps the picker's value.
    QDateTime Value(bool fix) const;
    void Show();
    void SetValue(const QDateTime& value);

    QDateTimeEdit& Picker;
    QLineEdit& Edit;
    QString Format;
    std::vector<Part> Parts;
    std::vector<int> Values;
    bool Active = false;
    bool Setting = false;
    bool Showing = false;
    int Current = 0;
    QString Digits;       // typed into the current part so far
    bool Filled = false;  // the previous part filled up and the entry moved on
};

// A date or time edit that takes what the keyboard types through
// CPickerTyping, and that Tab and Shift+Tab leave at once.
template <class Edit>
class CTypedPicker : public Edit {
public:
    explicit CTypedPicker(QWidget* parent);

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    CPickerTyping Typing;
};

// The calendar drops down aligned with the picker's right edge, opens by
// keyboard with F4 or Alt+Down (or Alt+Up), as a Windows date picker's does,
// and Escape in it puts back the date the picker had when it opened.
class CDatePicker : public CTypedPicker<QDateEdit> {
public:
    explicit CDatePicker(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DropDown();
    void AlignRight(QWidget* popup);

    QDate DateAtDropDown;
};

using CTimePicker = CTypedPicker<QTimeEdit>;
