#include "incident/machine_values.h"

#include <cstdio>

#include "platform/registry.h"

namespace incident {

namespace {

struct MachineValueField {
    const char* RegistryName;
    const char* Label;
};

// In MachineValueIndex order.
const MachineValueField kFields[kMachineValueCount] = {
    {"SerialNumber", "Serial Number: "}, {"PrintCounter", "Print Counter: "},
    {"MeterCounter", "Meter Counter: "}, {"WorkingHoursCounter", "Working Hours: "},
    {"OptionWord1", "Option Word 1: "},  {"OptionWord2", "Option Word 2: "},
    {"OptionWord3", "Option Word 3: "},  {"OptionWord4", "Option Word 4: "},
    {"OptionWord5", "Option Word 5: "},
};

const char* const kUnknown = "Unknown";
const char* const kSubKey = "\\SystemIntegration";

// The counters are unsigned 32-bit numbers shown with "%d", so values of
// 2^31 and more come out negative, as readers of these files know them.
std::string FormatSigned(std::uint32_t number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(static_cast<std::int32_t>(number)));
    return buffer;
}

}  // namespace

namespace detail {

int FindMachineValue(const std::string& name) {
    for (int i = 0; i < kMachineValueCount; ++i) {
        if (name == kFields[i].RegistryName) return i;
    }
    return -1;
}

MachineReadEnd StoreMachineValue(MachineValues& values, int index, std::uint32_t type,
                                 const std::vector<unsigned char>& data) {
    if (type != platform::kRegDword && type != platform::kRegDwordBigEndian) return MachineReadEnd::WrongType;
    // A 32-bit value with any other length is damaged; its number would be a guess.
    if (data.size() != 4) return MachineReadEnd::WrongSize;

    std::uint32_t number = 0;
    if (type == platform::kRegDword) {
        number = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
                 std::uint32_t(data[3]) << 24;
    } else {
        number = std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 | std::uint32_t(data[2]) << 8 |
                 std::uint32_t(data[3]);
    }
    // The counter holds seconds; the file shows whole hours.
    if (index == kWorkingHoursCounter) number /= 3600u;
    values.Texts[index] = FormatSigned(number);
    return MachineReadEnd::Complete;
}

}  // namespace detail

const char* MachineValueName(int index) {
    return index >= 0 && index < kMachineValueCount ? kFields[index].RegistryName : "";
}

const char* MachineValueLabel(int index) {
    return index >= 0 && index < kMachineValueCount ? kFields[index].Label : "";
}

std::string MachineValuesKey(const std::string& registryPath) { return registryPath + kSubKey; }

MachineValues ReadMachineValues(const std::string& registryPath) {
    MachineValues values;
    values.Texts.fill(kUnknown);
    if (registryPath.empty()) return values;

    // Joined as text: the configured path is used as it stands.
    platform::RegistryKey key;
    if (!key.Open(MachineValuesKey(registryPath))) {
        values.End = MachineReadEnd::KeyNotOpened;
        return values;
    }
    values.End = detail::EnumerateMachineValues(key, values);
    key.Close();
    return values;
}

}  // namespace incident
