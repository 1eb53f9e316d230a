// Reading registry keys below HKEY_CURRENT_USER: the Windows registry, or on
// Linux the user's registry file (platform/*/registry_*.cpp).
#pragma once

#include "portable/registry_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// ---------------------------------------------------------------------------
// Registry: keys below HKEY_CURRENT_USER, opened for reading only.
// ---------------------------------------------------------------------------
class RegistryKey {
public:
    RegistryKey();
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key below HKEY_CURRENT_USER for reading.
    bool Open(const std::string& keyPath);
    bool QueryInfo(RegKeyInfo& info);
    // Value number index. nameCapacity and dataCapacity are the buffer sizes
    // the caller offers; MoreData when a name or the data does not fit.
    RegResult EnumValue(std::uint32_t index, std::size_t nameCapacity, std::size_t dataCapacity, std::string& name,
                        std::uint32_t& type, std::vector<unsigned char>& data);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
