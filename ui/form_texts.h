// What the report form says and offers, without a toolkit: the texts of its
// message boxes and the dates its pickers accept. Both windows use these, and
// neither header of a toolkit is needed to include this one.
#pragma once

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

}  // namespace ui
