#include "archive/stored_name.h"

#include <algorithm>
#include <vector>

#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace archive {

namespace {

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

#ifndef _WIN32
bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}
#endif

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool SameAscii(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char x = a[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (x != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

// The components of path, split at '\\' and '/' (a byte after a lead byte
// is never a separator).
std::vector<std::string> Components(const std::string& path, bool (*isLeadByte)(char)) {
    std::vector<std::string> parts;
    std::string part;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (platform::IsPathSeparator(c)) {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part += c;
        if (isLeadByte(c) && i + 1 < path.size()) part += path[++i];
    }
    parts.push_back(part);
    return parts;
}

// The path as a relative name that every extractor can create: what names
// the volume goes (a drive "X:", the prefixes \\?\ and \\.\ , a UNC
// server and share), "." and ".." are resolved against the components before
// them (those that would climb above the start are dropped), empty
// components go, and the rest is joined with '/'.
std::string NormalizeName(const std::string& path, bool (*isLeadByte)(char)) {
    std::vector<std::string> parts = Components(path, isLeadByte);
    std::size_t first = 0;
    // \\server\share\..., \\?\... and \\.\... begin with two empty components.
    if (parts.size() >= 3 && parts[0].empty() && parts[1].empty()) {
        if (parts[2] == "?" || parts[2] == ".") {
            first = 3;
            // \\?\UNC\server\share\...
            if (parts.size() > first && SameAscii(parts[first], "UNC")) first += 3;
        } else {
            first = 4;   // server and share
        }
    }
    first = std::min(first, parts.size());
    // A drive "X:" (also "X:name", relative to that drive's directory).
    if (first < parts.size() && parts[first].size() >= 2 && IsLetter(parts[first][0]) && parts[first][1] == ':')
        parts[first].erase(0, 2);

    std::vector<std::string> kept;
    for (std::size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string name;
    for (const std::string& part : kept) {
        if (!name.empty()) name += '/';
        name += part;
    }
    return name;
}

#ifdef _WIN32
bool IsOemLeadByte(char c) { return IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(c)) != 0; }

std::string Convert(UINT codePage, const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), length, nullptr, nullptr);
    return out;
}
#endif

}  // namespace

std::string MakeStoredName(const std::string& sourcePath) {
    return NormalizeName(sourcePath, platform::IsLeadByte);
}

std::string EncodeStoredName(const std::string& name, bool& utf8) {
    utf8 = false;
    if (IsAscii(name)) return name;
#ifdef _WIN32
    // Names come in the ANSI code page; ZIP readers expect the OEM code page.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    if (wideLength <= 0) return name;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), wideLength);
    const std::string oem = Convert(CP_OEMCP, wide);
    // The conversion maps a character the OEM code page lacks to a near one:
    // two "\u2026" become "..", a name that leads out of its folder, and others
    // may become separators or a drive. A name that the conversion made
    // unsafe keeps its own characters, as UTF-8 (general-purpose bit 11),
    // which every reader here takes; the ANSI name it comes from is safe.
    // A trailing '/' (a directory entry) is no component.
    const bool directory = !oem.empty() && oem.back() == '/';
    const std::string body = directory ? oem.substr(0, oem.size() - 1) : oem;
    if (!body.empty() && NormalizeName(body, IsOemLeadByte) == body) return oem;
    const std::string utf8Name = Convert(CP_UTF8, wide);
    if (utf8Name.empty()) return std::string();
    utf8 = true;
    return utf8Name;
#else
    // File names are UTF-8 bytes here; bytes that are not UTF-8 are stored
    // as they are, without the flag, so that readers do not reject the archive.
    utf8 = IsValidUtf8(name);
    return name;
#endif
}

}  // namespace archive
