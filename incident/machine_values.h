// The machine's values (serial number, counters, option words) as the
// registry holds them below the configured path, and how their reading ended.
//
// The enumeration is written over the key type so that the retry and failure
// rules can be driven by a key whose answers the caller controls; the program
// uses it with platform::RegistryKey only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "portable/registry_types.h"

namespace incident {

// The nine machine values, in the order the file lists them.
enum MachineValueIndex {
    kSerialNumber,
    kPrintCounter,
    kMeterCounter,
    kWorkingHoursCounter,
    kOptionWord1,
    kOptionWord2,
    kOptionWord3,
    kOptionWord4,
    kOptionWord5,
    kMachineValueCount
};

// How the reading of the machine values ended.
enum class MachineReadEnd {
    NotRead,       // no registry path configured: the registry is not touched
    Complete,      // every value of the key was enumerated
    KeyNotOpened,  // the key is missing or the store cannot be read
    EnumFailed,    // the key could not be queried or enumerated
    WrongType,     // a named value is not a 32-bit number
    WrongSize      // a named 32-bit value does not hold exactly four bytes
};

struct MachineValues {
    // "Unknown", or the number as the file shows it.
    std::array<std::string, kMachineValueCount> Texts;
    MachineReadEnd End = MachineReadEnd::NotRead;
    // WrongType and WrongSize: the value the reading ended at, its type and
    // the length of its data.
    int FailedIndex = -1;
    std::uint32_t FailedType = 0;
    std::size_t FailedDataSize = 0;
};

// The registry value name of machine value index ("SerialNumber", ...) and
// the label IncidentInfo.txt shows it under ("Serial Number: ", ...).
const char* MachineValueName(int index);
const char* MachineValueLabel(int index);

// The key path below HKEY_CURRENT_USER that holds the values of registryPath.
std::string MachineValuesKey(const std::string& registryPath);

// Reads the machine values from the key registryPath\SystemIntegration below
// HKEY_CURRENT_USER, read-only. Values filled before a failure keep their
// numbers; all others stay "Unknown". An empty registryPath reads nothing.
MachineValues ReadMachineValues(const std::string& registryPath);

}  // namespace incident

namespace incident::detail {

// A value name that is still read while its buffer is enlarged this often
// means the key answers inconsistently; the reading then counts as failed.
constexpr int kMaxEnlargements = 32;

// Index of the machine value called name (exact, case-sensitive), or -1.
int FindMachineValue(const std::string& name);

// Puts the number of a matching value into its text. Complete when it was
// accepted; WrongType or WrongSize otherwise, and the text is left alone.
MachineReadEnd StoreMachineValue(MachineValues& values, int index, std::uint32_t type,
                                 const std::vector<unsigned char>& data);

// Enumerates the values of an open key and fills values. Returns how the
// reading ended; the key is not closed here.
template <class Key>
MachineReadEnd EnumerateMachineValues(Key& key, MachineValues& values) {
    platform::RegKeyInfo info;
    if (!key.QueryInfo(info)) return MachineReadEnd::EnumFailed;
    // One larger than reported, as the name length leaves out its terminator.
    std::size_t nameCapacity = std::size_t(info.MaxValueNameLength) + 1;
    std::size_t dataCapacity = std::size_t(info.MaxValueDataLength) + 1;

    std::string name;
    std::uint32_t type = 0;
    std::vector<unsigned char> data;
    std::uint32_t index = 0;
    int enlargements = 0;
    for (;;) {
        const platform::RegResult result = key.EnumValue(index, nameCapacity, dataCapacity, name, type, data);
        if (result == platform::RegResult::NoMoreItems) return MachineReadEnd::Complete;
        if (result == platform::RegResult::MoreData) {
            // The key changed since it was measured: measure again, grow, and
            // read the same value once more.
            if (++enlargements > kMaxEnlargements || !key.QueryInfo(info)) return MachineReadEnd::EnumFailed;
            const std::size_t reportedName = std::size_t(info.MaxValueNameLength) + 1;
            const std::size_t reportedData = std::size_t(info.MaxValueDataLength) + 1;
            // Always grow, even when the key reports no larger sizes.
            nameCapacity = reportedName > nameCapacity ? reportedName : nameCapacity * 2;
            dataCapacity = reportedData > dataCapacity ? reportedData : dataCapacity * 2;
            continue;
        }
        if (result != platform::RegResult::Ok) return MachineReadEnd::EnumFailed;

        enlargements = 0;
        const int match = FindMachineValue(name);
        if (match >= 0) {
            const MachineReadEnd stored = StoreMachineValue(values, match, type, data);
            if (stored != MachineReadEnd::Complete) {
                values.FailedIndex = match;
                values.FailedType = type;
                values.FailedDataSize = data.size();
                return stored;
            }
        }
        ++index;
    }
}

}  // namespace incident::detail
