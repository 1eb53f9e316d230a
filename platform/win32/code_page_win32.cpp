// Code-page conversions with the Win32 calls: the UTF-16 forms of texts for
// the W functions, and the OEM and UTF-8 forms of stored names.
#include "platform/win32/win32_internal.h"

namespace platform {

std::wstring detail::Widen(std::string_view text, UINT codePage) {
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string detail::Narrow(std::wstring_view text, UINT codePage) {
    if (text.empty()) return std::string();
    const int n =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string narrow(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

bool IsOemLeadByte(char c) { return IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(c)) != 0; }

bool ToOemCodePage(const std::string& name, std::string& oem) {
    oem.clear();
    const std::wstring wide = detail::Widen(name, CP_ACP);
    if (wide.empty()) return false;
    oem = detail::Narrow(wide, CP_OEMCP);
    return true;
}

bool ToUtf8(const std::string& name, std::string& utf8) {
    const std::wstring wide = detail::Widen(name, CP_ACP);
    if (wide.empty()) return false;
    utf8 = detail::Narrow(wide, CP_UTF8);
    return !utf8.empty();
}

}  // namespace platform
