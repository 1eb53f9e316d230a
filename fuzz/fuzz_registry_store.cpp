// Feeds arbitrary registry files to the store reader: nothing may crash, a
// key found holds what the enumeration gives, and paths normalise stably.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "portable/registry_types.h"
#include "portable/registry_store.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// The key paths the text names between brackets, below the root.
std::vector<std::string> NamedKeys(const std::string& text) {
    std::vector<std::string> keys = {"", "Software\\KOVA\\SystemIntegration"};
    for (std::size_t open = text.find('['); open != std::string::npos && keys.size() < 8;
         open = text.find('[', open + 1)) {
        const std::size_t close = text.find(']', open);
        if (close == std::string::npos) break;
        std::string key = text.substr(open + 1, close - open - 1);
        const std::size_t slash = key.find('\\');
        keys.push_back(slash == std::string::npos ? std::string() : key.substr(slash + 1));
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::RegistryStore store;
    const bool usable = store.Parse(text);
    Check(usable == store.IsUsable());
    Check(usable ? store.ErrorLine() == 0 : store.ErrorLine() >= 1);

    const std::string normal = platform::NormalizeKeyPath(text.substr(0, 200));
    Check(platform::NormalizeKeyPath(normal) == normal);
    // Only '\\' separates keys ('/' belongs to a name): no empty part is left.
    Check(normal.find("\\\\") == std::string::npos &&
          (normal.empty() || (normal.front() != '\\' && normal.back() != '\\')));

    for (const std::string& key : NamedKeys(text)) {
        std::vector<platform::RegistryValue> values;
        const bool found = store.FindKey(key, values);
        if (!usable) Check(!found && values.empty());
        if (!found) continue;
        const platform::RegKeyInfo info = platform::StoredKeyInfo(values);
        Check(info.ValueCount == values.size());
        for (std::uint32_t i = 0; i <= values.size(); ++i) {
            std::string name;
            std::uint32_t type = 0;
            std::vector<unsigned char> bytes;
            const platform::RegResult fits = platform::EnumStoredValue(values, i, info.MaxValueNameLength + 1,
                                                                       info.MaxValueDataLength, name, type, bytes);
            if (i == values.size()) {
                Check(fits == platform::RegResult::NoMoreItems);
                break;
            }
            Check(fits == platform::RegResult::Ok && name == values[i].Name && bytes == values[i].Data);
            // Buffers one short of what the key info asked for are refused.
            const platform::RegResult tight =
                platform::EnumStoredValue(values, i, values[i].Name.size(), 1u << 30, name, type, bytes);
            Check(tight == platform::RegResult::MoreData && name.empty() && bytes.empty());
        }
    }
    return 0;
}
