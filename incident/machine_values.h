// The enumeration of the machine values over a registry key.
//
// Written over the key type so that the retry and failure rules can be driven
// by a key whose answers the caller controls; the program uses it with
// platform::RegistryKey only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "incident/incident_info.h"
#include "portable/registry_types.h"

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
