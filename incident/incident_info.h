// IncidentInfo.txt: the operator's input and the machine's counters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/report_types.h"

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

// Writes the incident file fileName. incident null (no form): nothing is written.
void WriteIncidentInfo(const std::string& fileName, const IncidentData* incident, const std::string& archiveName,
                       const std::string& registryPath);

}  // namespace incident
