// Texts for the operator on Linux: errno's text, and names shown as UTF-8.
#include "platform/operator_text.h"

#include "portable/text.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string SystemErrorText() { return RuntimeErrorText(); }

std::string RuntimeErrorText() {
    const int error = errno;
    char buffer[256];
    // The GNU strerror_r gives its text, which need not be in buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text != nullptr && *text != '\0' ? std::string(text) : "error " + std::to_string(error);
}

std::string ShownName(std::string_view name, bool keepLineEnds) { return MaskControls(name, true, keepLineEnds); }

}  // namespace platform
