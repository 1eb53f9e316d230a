#include "portable/registry_store.h"

#include <algorithm>

#include "portable/text.h"

namespace platform {

namespace {

const char kRoot[] = "HKEY_CURRENT_USER";

// The blanks around the parts of a line, as the registry editor skips them.
constexpr std::string_view kBlanks = " \t";

std::string_view Trim(std::string_view s) { return TrimBlanks(s, kBlanks); }

bool StartsWithText(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsAsciiNoCase(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = ToUpperAscii(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to maxDigits hexadecimal digits and nothing else.
bool ParseHexNumber(std::string_view s, std::size_t maxDigits, std::uint32_t& value) {
    if (s.empty() || s.size() > maxDigits) return false;
    value = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return false;
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

// A quoted text at the start of s with the escapes \\ and \"; s is left after
// the closing quote.
bool ParseQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        if (s[i] == '\\') {
            if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return false;
            ++i;
        }
        out += s[i];
    }
    return false;
}

// Comma-separated bytes of two hexadecimal digits (one digit is accepted).
bool ParseHexBytes(std::string_view s, std::vector<unsigned char>& data) {
    data.clear();
    s = Trim(s);
    if (s.empty()) return true;
    for (;;) {
        const std::size_t comma = s.find(',');
        std::uint32_t byte = 0;
        if (!ParseHexNumber(Trim(s.substr(0, comma)), 2, byte)) return false;
        data.push_back(static_cast<unsigned char>(byte));
        if (comma == std::string_view::npos) return true;
        s.remove_prefix(comma + 1);
    }
}

// The data after "name"=.
bool ParseData(std::string_view s, RegistryValue& value) {
    if (!s.empty() && s.front() == '"') {
        std::string text;
        if (!ParseQuoted(s, text) || !Trim(s).empty()) return false;
        value.Type = kRegSz;
        value.Data.assign(text.begin(), text.end());
        value.Data.push_back(0);
        return true;
    }
    if (StartsWithText(s, "dword:")) {
        std::uint32_t number = 0;
        if (!ParseHexNumber(Trim(s.substr(6)), 8, number)) return false;
        value.Type = kRegDword;
        value.Data = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                      static_cast<unsigned char>(number >> 16), static_cast<unsigned char>(number >> 24)};
        return true;
    }
    if (StartsWithText(s, "hex:")) {
        value.Type = kRegBinary;
        return ParseHexBytes(s.substr(4), value.Data);
    }
    if (StartsWithText(s, "hex(")) {
        const std::size_t close = s.find(')');
        if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':') return false;
        return ParseHexNumber(s.substr(4, close - 4), 8, value.Type) && ParseHexBytes(s.substr(close + 2), value.Data);
    }
    return false;
}

// A value line; remove is set for "name"=-, the format's deletion of a value.
bool ParseValueLine(std::string_view line, RegistryValue& value, std::string_view& data, bool& remove) {
    if (line.front() == '@') {
        value.Name.clear();
        line.remove_prefix(1);
    } else if (!ParseQuoted(line, value.Name)) {
        return false;
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') return false;
    data = Trim(line.substr(1));
    remove = data == "-";
    return remove || ParseData(data, value);
}

// Whether data (already parsed) has the full form the registry editor
// writes: eight digits for a dword, two digits for every byte of a list.
bool WrittenInFull(std::string_view data) {
    if (StartsWithText(data, "dword:")) return Trim(data.substr(6)).size() == 8;
    if (StartsWithText(data, "hex")) {
        std::string_view bytes = Trim(data.substr(data.find(':') + 1));
        while (!bytes.empty()) {
            const std::size_t comma = bytes.find(',');
            if (Trim(bytes.substr(0, comma)).size() != 2) return false;
            if (comma == std::string_view::npos) break;
            bytes.remove_prefix(comma + 1);
        }
    }
    return true;  // a text is complete once its closing quotation mark is there
}

// Logical lines with continuations joined, and the number of the physical
// line each starts on. endsOpen: the text stops inside a line, with no line
// end after its last bytes.
std::vector<std::pair<std::string, int>> SplitLines(std::string_view text, bool& endsOpen) {
    std::vector<std::pair<std::string, int>> lines;
    bool continued = false;
    int number = 0;
    endsOpen = false;
    while (!text.empty()) {
        std::size_t end = text.find_first_of("\r\n");
        endsOpen = end == std::string_view::npos;
        std::string_view line = Trim(text.substr(0, end));
        if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (continued) {
            lines.back().first += line;
        } else {
            lines.emplace_back(std::string(line), number);
        }
        std::string& last = lines.back().first;
        continued = !last.empty() && last.back() == '\\' && last.front() != ';';
        if (continued) last.pop_back();
    }
    return lines;
}

}  // namespace

std::string NormalizeKeyPath(std::string_view keyPath) {
    std::string out;
    std::size_t i = 0;
    while (i < keyPath.size()) {
        const std::size_t end = std::min(keyPath.find('\\', i), keyPath.size());
        if (end > i) {
            if (!out.empty()) out += '\\';
            out.append(keyPath.substr(i, end - i));
        }
        i = end + 1;
    }
    return out;
}

bool RegistryStore::Parse(std::string_view text) {
    Keys.clear();
    Usable = false;
    BadLine = 0;
    std::string decoded;
    if (text.substr(0, 2) == "\xFF\xFE") {
        decoded = Utf16LeToUtf8(text.substr(2));
        text = decoded;
    } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    bool headerSeen = false;
    std::size_t current = 0;    // 1 + index of the key the value lines belong to
    bool inDeletedKey = false;  // after [-KEY]: its value lines are skipped, as the registry editor skips them
    bool endsOpen = false;
    const auto lines = SplitLines(text, endsOpen);
    for (const auto& [line, number] : lines) {
        BadLine = number;
        if (line.empty()) continue;
        if (!headerSeen) {
            if (line != "Windows Registry Editor Version 5.00" && line != "REGEDIT4") return false;
            headerSeen = true;
        } else if (line.front() == ';') {
            continue;
        } else if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) return false;
            // [-KEY] deletes the key with all its subkeys.
            const bool removeKey = line[1] == '-';
            const std::size_t from = removeKey ? 2 : 1;
            std::string path = NormalizeKeyPath(std::string_view(line).substr(from, line.size() - 1 - from));
            if (path.empty()) return false;
            const std::size_t rootEnd = std::min(path.find('\\'), path.size());
            const std::string_view root = std::string_view(path).substr(0, rootEnd);
            if (EqualsAsciiNoCase(root, kRoot) || EqualsAsciiNoCase(root, "HKCU")) path = kRoot + path.substr(rootEnd);
            current = 0;
            inDeletedKey = removeKey;
            if (removeKey) {
                auto within = [&](const Key& k) {
                    return EqualsAsciiNoCase(k.Path, path) ||
                           (k.Path.size() > path.size() && k.Path[path.size()] == '\\' && StartsWithText(k.Path, path));
                };
                Keys.erase(std::remove_if(Keys.begin(), Keys.end(), within), Keys.end());
                continue;
            }
            auto same = [&](const Key& k) { return EqualsAsciiNoCase(k.Path, path); };
            auto found = std::find_if(Keys.begin(), Keys.end(), same);
            if (found == Keys.end()) found = Keys.insert(Keys.end(), Key{path, {}});
            current = static_cast<std::size_t>(found - Keys.begin()) + 1;
        } else if (line.front() == '"' || line.front() == '@') {
            if (inDeletedKey) continue;
            RegistryValue value;
            std::string_view data;
            bool removeValue = false;
            if (current == 0 || !ParseValueLine(line, value, data, removeValue)) return false;
            // A file that stops inside its last line may have been cut off
            // while it was written or copied, and its last data cut short
            // ("dword:0001" of "dword:0001e240"). A wrong number is worse than
            // none: that line must hold its data in full as the registry
            // editor writes it, or the file is unusable.
            if (endsOpen && number == lines.back().second && !removeValue && !WrittenInFull(data)) return false;
            std::vector<RegistryValue>& values = Keys[current - 1].Values;
            auto same = [&](const RegistryValue& v) { return EqualsAsciiNoCase(v.Name, value.Name); };
            if (removeValue) {
                values.erase(std::remove_if(values.begin(), values.end(), same), values.end());
                continue;
            }
            auto found = std::find_if(values.begin(), values.end(), same);
            if (found == values.end()) {
                values.push_back(std::move(value));
            } else {
                found->Type = value.Type;
                found->Data = std::move(value.Data);
            }
        } else {
            return false;
        }
    }
    BadLine = headerSeen ? 0 : 1;
    Usable = headerSeen;
    return Usable;
}

bool RegistryStore::FindKey(std::string_view keyPath, std::vector<RegistryValue>& values) const {
    values.clear();
    if (!Usable) return false;
    std::string want = kRoot;
    const std::string rest = NormalizeKeyPath(keyPath);
    if (!rest.empty()) want += '\\' + rest;
    bool exists = rest.empty();
    for (const Key& key : Keys) {
        if (EqualsAsciiNoCase(key.Path, want)) {
            values = key.Values;
            return true;
        }
        if (key.Path.size() > want.size() && key.Path[want.size()] == '\\' && StartsWithText(key.Path, want))
            exists = true;
    }
    return exists;
}

RegResult EnumStoredValue(const std::vector<RegistryValue>& values, std::uint32_t index, std::size_t nameCapacity,
                          std::size_t dataCapacity, std::string& name, std::uint32_t& type,
                          std::vector<unsigned char>& data) {
    name.clear();
    type = 0;
    data.clear();
    if (index >= values.size()) return RegResult::NoMoreItems;
    const RegistryValue& value = values[index];
    if (value.Name.size() + 1 > nameCapacity || value.Data.size() > dataCapacity) return RegResult::MoreData;
    name = value.Name;
    type = value.Type;
    data = value.Data;
    return RegResult::Ok;
}

RegKeyInfo StoredKeyInfo(const std::vector<RegistryValue>& values) {
    RegKeyInfo info;
    info.ValueCount = static_cast<std::uint32_t>(values.size());
    for (const RegistryValue& value : values) {
        info.MaxValueNameLength = std::max(info.MaxValueNameLength, static_cast<std::uint32_t>(value.Name.size()));
        info.MaxValueDataLength = std::max(info.MaxValueDataLength, static_cast<std::uint32_t>(value.Data.size()));
    }
    return info;
}

}  // namespace platform
