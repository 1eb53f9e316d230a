// The report form's rules without a toolkit: the start values it takes, the
// control that gets the focus, the input it refuses and what it says then,
// the dates its pickers offer, the activity bar's look while a job runs and
// what a tick of the report timer decides. Both windows and the batch run
// follow these; neither header of a toolkit is needed to include this one.
#pragma once

#include <optional>
#include <string>

#include "platform/time.h"
#include "report/report_types.h"
#include "ui/activity_bar_model.h"

class CCasewrightDoc;

namespace ui {

// Form messages (caption: the application's name; an OK button).
constexpr const char* MessageEnterErrorCode = "Please enter an Error Code!";
constexpr const char* MessageEnterDescription = "Please enter a Problem Description!";
constexpr const char* MessageCannotStart = "The report could not be started.";
// The pickers' date and time cannot be turned into a calendar time.
constexpr const char* MessageCannotReadDateTime = "The date and time could not be read.";

// The dates the date picker offers: the years the command line's d= flag
// accepts, 1 January of the first to 31 December of the last.
constexpr int PickerFirstYear = 1970;
constexpr int PickerLastYear = 2037;

// The date picker's format where the locale names none of its own (the C or
// POSIX locale): the digits of the d= flag, so that the date can be typed.
constexpr const char* NumericDateFormat = "dd.MM.yyyy";

// What the command line hands the form: the incident's date, time and error
// code (without command-line values, the time the program started).
struct FormStartValues {
    platform::CalendarTime Date = 0;
    platform::CalendarTime Time = 0;
    std::string ErrorCode;
};

// The form's input before the operator has typed anything: the start values,
// an empty description.
IncidentData InitialIncident(const FormStartValues& start);

// The control that has the focus when the form is first shown: the
// description when an error code came with the start values, else the error
// code.
int InitialFocusControl(const IncidentData& incident);

// Input that stops "Create Report": the control to focus and the message.
struct MissingInput {
    int FocusControl;
    const char* Message;
};

// The first input missing, in the form's order: the error code, then the
// description. Only an empty text is missing; blanks count as text.
std::optional<MissingInput> FindMissingInput(const IncidentData& incident);

// The activity bar while a report runs: a red band fading into the grey
// background at both ends, stretched over the band, with no text. Sets the
// background, the gradient colours and the styles of the model and clears its
// text; the front end then brings its control up to date and shows it.
constexpr Rgb ReportBarBackground = MakeRgb(192, 192, 192);
constexpr Rgb ReportBarColors[] = {MakeRgb(192, 192, 192), MakeRgb(200, 0, 0), MakeRgb(192, 192, 192)};
constexpr std::uint32_t ReportBarStyles = CActivityBarModel::BandStyle | CActivityBarModel::StretchStyle;
void SetUpReportBar(CActivityBarModel& bar);

// What one tick of the report timer comes to, after the bar has stepped.
enum class ReportTick {
    Running,        // the job is not done yet
    Ended,          // the job was done and has been stopped: hide the bar, free the form
    EndedAndClose,  // as Ended, then close the main window
};

// Asks the document whether its job is done; if so stops it (StopReport) and
// says whether the window closes: when the settings ask for it or when the
// operator closed the window while the job ran (closeRequested).
ReportTick OnReportTick(CCasewrightDoc& document, bool closeRequested);

}  // namespace ui
