// Registry keys below HKEY_CURRENT_USER kept in a text file in the format the
// Windows registry editor exports, for platforms without a registry:
//
//   Windows Registry Editor Version 5.00        (or REGEDIT4)
//
//   [HKEY_CURRENT_USER\Software\Machine\SystemIntegration]
//   "SerialNumber"=dword:0001e240
//   "PrintCounter"=hex(5):00,01,e2,40
//   "Name"="text with \"quotes\" and \\ backslashes"
//   "Blob"=hex:01,02,03,04
//   @="the key's default value"
//
// The file may be UTF-16LE with a byte order mark, as the registry editor
// writes it, or 8-bit text; lines end with CR LF, LF or CR; a line ending in
// a backslash goes on in the next one; ";" starts a comment line. "dword:" gives REG_DWORD (4 little-endian bytes), "hex:"
// REG_BINARY, "hex(N):" type N (hexadecimal, so hex(5) is
// REG_DWORD_BIG_ENDIAN), a quoted string REG_SZ with its terminating zero.
// Key names compare without regard to ASCII case ("HKCU" stands for
// HKEY_CURRENT_USER); value names keep their case and their order in the file.
// A second value of the same name (compared without regard to case) replaces
// the data of the first; a key named twice collects the values of both.
// Keys of other root keys are accepted and never found. The format's
// deletions are honoured as the registry editor imports them: "name"=-
// removes that value of the current key, [-key] removes the key with all
// its subkeys (the value lines after it are skipped up to the next key);
// a later section may make the key anew.
#pragma once

#include "portable/registry_types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct RegistryValue {
    std::string Name;  // "" for the default value "@"
    std::uint32_t Type = 0;
    std::vector<unsigned char> Data;
};

// keyPath split at '\\', empty parts dropped (the registry ignores them
// too), joined with '\\': "\\Software\\\\Machine\\" gives "Software\\Machine". "/" is
// a character of a key name, as in the registry: "Line/A" is one key.
std::string NormalizeKeyPath(std::string_view keyPath);

class RegistryStore {
public:
    // Reads the text of a registry file. False, and a store in which no key
    // can be found, when the text is not a well-formed registry file.
    bool Parse(std::string_view text);
    bool IsUsable() const { return Usable; }
    // 1-based number of the line that made Parse fail, 0 when none did.
    int ErrorLine() const { return BadLine; }

    // The values of keyPath below HKEY_CURRENT_USER in file order. A key
    // exists when the file names it or a key below it; the empty path is
    // HKEY_CURRENT_USER itself. False when the key does not exist.
    bool FindKey(std::string_view keyPath, std::vector<RegistryValue>& values) const;

private:
    struct Key {
        std::string Path;  // full path, root included, normalized
        std::vector<RegistryValue> Values;
    };
    std::vector<Key> Keys;
    bool Usable = false;
    int BadLine = 0;
};

// The RegEnumValueA rules over a list of values: NoMoreItems past the end;
// MoreData (and empty outputs) when name length + 1 > nameCapacity or the
// data are longer than dataCapacity.
RegResult EnumStoredValue(const std::vector<RegistryValue>& values, std::uint32_t index, std::size_t nameCapacity,
                          std::size_t dataCapacity, std::string& name, std::uint32_t& type,
                          std::vector<unsigned char>& data);
RegKeyInfo StoredKeyInfo(const std::vector<RegistryValue>& values);

}  // namespace platform
