// The window's resources without a toolkit: the report form 101, the About
// box 100, menu 128 and the strings the frame shows. Positions and sizes are
// dialog units; DialogUnitsToPixels turns them into pixels of a given font.
#pragma once

#include <cstddef>

// The resource script's header defines IDC_TIME and its neighbours as macros,
// which would turn the declarations below into numbers.
#ifdef IDC_TIME
#error "include ui/resources.h before ui/win32/resource.h"
#endif

namespace ui {

// Control numbers of the form. The Windows build's resource script names the
// same numbers as macros (ui/win32/resource.h): include this header first.
constexpr int IDC_ERRORCODE = 1001;
constexpr int IDC_TIME = 1002;
constexpr int IDC_DATE = 1003;
constexpr int IDC_CREATE_REPORT = 1004;
constexpr int IDC_SPLIT_ARCHIVE = 1005;
constexpr int IDC_DESCRIPTION = 1006;
constexpr int IDC_ACTIVITY_BAR = 1007;
constexpr int IDC_STATIC = -1;
constexpr int AFX_IDW_STATUS_BAR = 59393;

// The form's report timer.
constexpr int ReportTimerId = 1;
constexpr int ReportTimerInterval = 100;  // milliseconds

struct DialogRect {
    int X, Y, Width, Height;
};

enum class ControlKind { Label, Edit, MultiLineEdit, PushButton, DatePicker, TimePicker, CheckBox, ProgressBar };

struct FormControl {
    int Id;
    ControlKind Kind;
    DialogRect Rect;
    const char* Text;
    bool TabStop;
    bool Visible;
};

// Form 101: 8-point "MS Sans Serif", in resource order, which is the tab order.
constexpr const char* FormFontFace = "MS Sans Serif";
constexpr int FormFontPointSize = 8;
constexpr int FormWidth = 286;
constexpr int FormHeight = 185;
constexpr FormControl ReportFormControls[] = {
    {IDC_STATIC, ControlKind::Label, {12, 49, 36, 8}, "Error Code:", false, true},
    {IDC_ERRORCODE, ControlKind::Edit, {62, 47, 100, 14}, "", true, true},
    {IDC_STATIC, ControlKind::Label, {12, 73, 66, 8}, "Problem Description:", false, true},
    {IDC_DESCRIPTION, ControlKind::MultiLineEdit, {12, 86, 262, 86}, "", true, true},
    {IDC_CREATE_REPORT, ControlKind::PushButton, {193, 7, 61, 20}, "Create Report", true, true},
    {IDC_STATIC, ControlKind::Label, {12, 13, 18, 8}, "Date:", false, true},
    {IDC_DATE, ControlKind::DatePicker, {62, 8, 100, 15}, "", true, true},
    {IDC_STATIC, ControlKind::Label, {12, 31, 18, 8}, "Time:", false, true},
    {IDC_TIME, ControlKind::TimePicker, {62, 27, 100, 15}, "", true, true},
    {IDC_SPLIT_ARCHIVE, ControlKind::CheckBox, {175, 31, 93, 10}, "Enable archive splitting", true, false},
    {IDC_ACTIVITY_BAR, ControlKind::ProgressBar, {175, 47, 98, 14}, "", false, false},
};
constexpr std::size_t ReportFormControlCount = sizeof(ReportFormControls) / sizeof(ReportFormControls[0]);

constexpr const FormControl* FindFormControl(int id) {
    for (const FormControl& c : ReportFormControls)
        if (c.Id == id) return &c;
    return nullptr;
}

// About box 100.
constexpr const char* AboutCaption = "About Casewright";
constexpr int AboutWidth = 235;
constexpr int AboutHeight = 55;
constexpr DialogRect AboutIconRect = {11, 17, 20, 20};
constexpr DialogRect AboutVersionRect = {40, 10, 119, 8};
constexpr DialogRect AboutOkRect = {178, 7, 50, 14};
constexpr const char* AboutOkText = "OK";

// The application's name, string 57344: the caption of every message box.
constexpr const char* ApplicationName = "Casewright";

// Frame, menu 128 and its prompts (the first line of each command's string).
// The frame's caption is the first part of document string 128.
constexpr const char* FrameTitle = "Casewright";
constexpr const char* MenuFile = "&File";
constexpr const char* MenuAbout = "&About Casewright...";
constexpr const char* MenuExit = "E&xit";
constexpr const char* PromptAbout = "Display program information, version number and copyright";
constexpr const char* PromptExit = "Quit the application; prompts to save documents";
constexpr const char* IdleMessage = "Ready";
constexpr const char* IndicatorCaps = "CAP";
constexpr const char* IndicatorNum = "NUM";
constexpr const char* IndicatorScroll = "SCRL";

// Letters whose mean width gives a font's horizontal dialog base unit.
constexpr const char* DialogBaseUnitLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Horizontal base unit from the width of DialogBaseUnitLetters: their mean
// width, rounded.
constexpr int DialogBaseUnitX(int lettersWidth) { return (lettersWidth / 26 + 1) / 2; }

// units * baseUnit / divisor, rounded to the nearest pixel (half away from
// zero). Across, the divisor is 4 with the mean character width; down, it is
// 8 with the character height.
constexpr int DialogUnitsToPixels(int units, int baseUnit, int divisor) {
    const long long product = static_cast<long long>(units) * baseUnit;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : -((-product + half) / divisor));
}

}  // namespace ui
