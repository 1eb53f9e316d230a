// Texts for the operator with the Win32 calls: FormatMessage's text of
// GetLastError, and names shown in the ANSI code page.
#include "platform/operator_text.h"

#include "platform/win32/win32_internal.h"
#include "portable/text.h"

#include <cerrno>
#include <cstring>

namespace platform {

// Turns the calling thread's last Win32 error or errno into a message, falling back to the bare
// number, and passes system messages and names through MaskControls.
std::string SystemErrorText() {
    // Read before anything else, since the calls below may overwrite the thread's last error.
    const DWORD error = GetLastError();
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // The system allocated this buffer, so its text is copied before LocalFree releases it.
    std::string result = n > 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!result.empty() && (result.back() == ' ' || result.back() == '\r' || result.back() == '\n'))
        result.pop_back();
    // Tested after trimming, so a message of blanks alone also gives the number, such as "error
    // 5".
    return result.empty() ? "error " + std::to_string(error) : MaskControls(result, false);
}

std::string RuntimeErrorText() {
    const int error = errno;
    const char* text = std::strerror(error);
    return text != nullptr && *text != '\0' ? std::string(text) : "error " + std::to_string(error);
}

std::string ShownName(std::string_view name, bool keepLineEnds) { return MaskControls(name, false, keepLineEnds); }

}  // namespace platform
