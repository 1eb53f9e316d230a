#include "archive/stored_name.h"

#include <algorithm>
#include <vector>

#include "platform/code_page.h"
#include "platform/files.h"
#include "portable/text.h"

namespace archive {

namespace {

bool IsAscii(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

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
            if (parts.size() > first && platform::EqualsAsciiNoCase(parts[first], "UNC")) first += 3;
        } else {
            first = 4;  // server and share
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

}  // namespace

namespace {

bool NoLeadByte(char) { return false; }

// The OEM form of a stored name, when it is one the name can be stored
// under: not empty, and read back with the OEM code page's lead bytes the
// same name (a trailing '/', a directory entry's, is no component).
bool SafeOemName(const std::string& oem) {
    const bool directory = !oem.empty() && oem.back() == '/';
    const std::string body = directory ? oem.substr(0, oem.size() - 1) : oem;
    return !body.empty() && NormalizeName(body, platform::IsOemLeadByte) == body;
}

}  // namespace

std::string MakeStoredName(const std::string& sourcePath) { return NormalizeName(sourcePath, platform::IsLeadByte); }

std::string MakeUtf8StoredName(const std::string& sourcePath) { return NormalizeName(sourcePath, NoLeadByte); }

std::string EncodeStoredName(const std::string& name, bool& utf8) {
    utf8 = false;
    if (IsAscii(name)) return name;
    // Names come in the ANSI code page (Windows); ZIP readers take a name
    // without the flag in the OEM code page. A character the OEM code page
    // lacks would become '?' or a near character, a name that no extractor
    // creates or another file's ("\u2026\u2026" would become "..", leading
    // out of the folder): such a name keeps its own characters, as UTF-8
    // (general-purpose bit 11), which every reader here takes.
    std::string oem;
    if (platform::ToOemCodePage(name, oem) && SafeOemName(oem)) return oem;
    // No OEM form on Linux: file names are UTF-8 bytes there, stored as they
    // are; bytes that are not UTF-8 go without the flag, so that readers do
    // not reject the archive.
    std::string text;
    utf8 = platform::ToUtf8(name, text);
    if (utf8) return text;
    return oem.empty() ? name : std::string();
}

std::string EncodeUtf8StoredName(const std::string& name, bool& utf8) {
    utf8 = false;
    if (IsAscii(name)) return name;
    std::string oem;
    if (platform::Utf8ToOemCodePage(name, oem) && SafeOemName(oem)) return oem;
    utf8 = true;
    return name;
}

}  // namespace archive
