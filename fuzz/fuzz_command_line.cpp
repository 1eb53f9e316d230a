// Feeds arbitrary argument lists to the command-line parser and the batch
// option parser: nothing may crash, and the start values stay well-formed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments are separated by NUL bytes, as in argv.
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    BatchOptions options = ExtractBatchOptions(arguments);
    (void)options;
    CCasewrightApp app;
    CCasewrightCommandLineInfo info(app);
    info.ParseCommandLine(arguments);
    if (app.InitialErrorCode.size() > size) __builtin_trap();
    return 0;
}
