// Code-page conversions with the Win32 calls: the UTF-16 forms of texts for
// the W functions, and the OEM and UTF-8 forms of stored names.
#include "platform/code_page.h"
#include "platform/win32/win32_internal.h"

namespace platform {

// Converts text between byte code pages by way of UTF-16: the bytes are widened first, then
// narrowed to the OEM code page or UTF-8. Each conversion calls the Win32 function twice, once for
// the length and once to fill a string of that size. The OEM conversions fail when a character
// would be lost, instead of giving a changed name.
std::wstring detail::Widen(std::string_view text, UINT codePage) {
    if (text.empty()) return std::wstring();
    // The explicit length keeps a terminating zero out of n; a length of 0 would make the call
    // fail, hence the check above.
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

// On false, narrow may still hold the text with default characters in place of the lost ones;
// ReadDirectory keeps that as the entry's name.
bool detail::NarrowExactly(std::wstring_view text, UINT codePage, std::string& narrow) {
    narrow.clear();
    if (text.empty()) return true;
    // UTF-8 spells everything; it takes neither flags nor a default character.
    const bool utf8 = codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8) ||
                      (codePage == CP_OEMCP && GetOEMCP() == CP_UTF8);
    // Without this flag a similar character could be substituted without usedDefault being set,
    // and the loss would go unnoticed.
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* used = utf8 ? nullptr : &usedDefault;
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, used);
    if (n <= 0) return false;
    narrow.assign(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, text.data(), size, narrow.data(), n, nullptr, used);
    // For UTF-8 usedDefault stays FALSE, so there the size call alone decides.
    return usedDefault == FALSE;
}

bool IsLeadByte(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

bool IsOemLeadByte(char c) { return IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(c)) != 0; }

namespace {

// The UTF-16 text in the OEM code page, only when that spells every character.
bool WideToOem(const std::wstring& wide, std::string& oem) {
    // An empty wide text also stands for a failed Widen.
    if (wide.empty() || !detail::NarrowExactly(wide, CP_OEMCP, oem) || oem.empty()) {
        oem.clear();
        return false;
    }
    return true;
}

}  // namespace

bool ToOemCodePage(const std::string& name, std::string& oem) { return WideToOem(detail::Widen(name, CP_ACP), oem); }

bool Utf8ToOemCodePage(const std::string& utf8, std::string& oem) {
    return WideToOem(detail::Widen(utf8, CP_UTF8), oem);
}

bool ToUtf8(const std::string& name, std::string& utf8) {
    const std::wstring wide = detail::Widen(name, CP_ACP);
    // An empty name and a failed conversion both end here, with utf8 left unchanged.
    if (wide.empty()) return false;
    utf8 = detail::Narrow(wide, CP_UTF8);
    return !utf8.empty();
}

}  // namespace platform
