// The registry below HKEY_CURRENT_USER on Linux: a registry file, read anew
// each time a key is opened.
#include "platform/registry.h"
#include "portable/registry_types.h"
#include "portable/registry_store.h"
#include "platform/linux/linux_internal.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace detail {

std::string RegistryStorePath() {
    const char* configured = std::getenv("CASEWRIGHT_REGISTRY");
    if (configured != nullptr && *configured != '\0') return configured;
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over as if unset, so the store never depends on the
    // working directory through it.
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == '\0') {
            // With HOME unset or empty, the password database supplies the directory. The entry
            // lives in storage the C library may reuse, so the path is copied into base below.
            const passwd* pw = getpwuid(getuid());
            home = pw != nullptr ? pw->pw_dir : nullptr;
        }
        if (home == nullptr || *home == '\0') return std::string();
        base = std::string(home) + "/.config";
    }
    return base + "/casewright/registry.reg";
}

}  // namespace detail

struct RegistryKey::Impl {
    bool Open = false;
    std::vector<RegistryValue> Values;
};

RegistryKey::RegistryKey() : impl_(std::make_unique<Impl>()) {}
RegistryKey::~RegistryKey() = default;

// Closing first means a failed open leaves no values of the previous key behind. The path is
// worked out anew each time, so a changed environment counts from the next call.
bool RegistryKey::Open(const std::string& keyPath) {
    Close();
    const std::string path = detail::RegistryStorePath();
    std::string text;
    RegistryStore store;
    // The tests run in order, and the first failure ends the open. The size limit is 16 * 1048576
    // = 16777216 bytes.
    if (path.empty() || !detail::ReadSmallFile(path, 16u << 20, text) || !store.Parse(text)) return false;
    impl_->Open = store.FindKey(keyPath, impl_->Values);
    return impl_->Open;
}

bool RegistryKey::QueryInfo(RegKeyInfo& info) {
    if (!impl_->Open) return false;
    info = StoredKeyInfo(impl_->Values);
    return true;
}

// Works on the values loaded by Open, so later changes to the file stay unseen until the key is
// opened again.
RegResult RegistryKey::EnumValue(std::uint32_t index, std::size_t nameCapacity, std::size_t dataCapacity,
                                 std::string& name, std::uint32_t& type, std::vector<unsigned char>& data) {
    if (!impl_->Open) return RegResult::Error;
    return EnumStoredValue(impl_->Values, index, nameCapacity, dataCapacity, name, type, data);
}

void RegistryKey::Close() {
    impl_->Open = false;
    impl_->Values.clear();
}

}  // namespace platform
