// Feeds arbitrary profile files and names to the INI reader: nothing may
// crash, a found value never spans lines, and the result fits the buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "portable/profile_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(40);
    const std::string key = in.ConsumeRandomLengthString(40);
    const std::size_t bufferSize = in.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string text = in.ConsumeRemainingBytesAsString();

    // A default that no file can produce: tells a found value from the default.
    const std::string marker = "\x01missing\x01";
    for (const auto& [s, k] :
         {std::pair{section, key}, std::pair{std::string("ReportSettings"), std::string("InfoDir1")}}) {
        const std::string value = platform::ReadProfileString(text, s, k, marker, bufferSize);
        if (bufferSize == 0 ? !value.empty() : value.size() > bufferSize - 1) __builtin_trap();
        const std::string whole = platform::ReadProfileString(text, s, k, marker, 1u << 20);
        if (whole.compare(0, value.size(), value) != 0) __builtin_trap();  // the cut is a prefix
        if (whole != marker && whole.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    }
    return 0;
}
