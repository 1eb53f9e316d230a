// Code pages of stored names on Linux: file names are UTF-8 bytes already,
// and there is no OEM code page.
#include "platform/code_page.h"
#include "portable/text.h"

namespace platform {

bool IsLeadByte(char) { return false; }

bool IsOemLeadByte(char) { return false; }

bool ToOemCodePage(const std::string&, std::string& oem) {
    oem.clear();
    return false;
}

bool Utf8ToOemCodePage(const std::string&, std::string& oem) {
    oem.clear();
    return false;
}

bool ToUtf8(const std::string& name, std::string& utf8) {
    if (!IsValidUtf8(name)) return false;
    utf8 = name;
    return true;
}

}  // namespace platform
