// Texts for the operator: the system's reason for a failed call, and names
// as they may be shown (platform/*/operator_text_*.cpp).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// ---------------------------------------------------------------------------
// Texts for the operator
// ---------------------------------------------------------------------------
// The system's text for the error of the call that has just failed (errno on
// Linux, GetLastError on Windows), on one line. Call it before anything else
// can change that error.
std::string SystemErrorText();
// The same for errno, the C library's error (streams, on both systems).
std::string RuntimeErrorText();

// A name (of a file, a directory, a path, a configured value) as it may be
// written to standard output, standard error, a status text or a message: its
// control characters written as '?' (MaskControls of portable/text.h; on
// Linux, whose names are UTF-8, the C1 controls too). With keepLineEnds a
// '\n' stays, for a whole message of several lines.
std::string ShownName(std::string_view name, bool keepLineEnds = false);

}  // namespace platform
