// Registry keys below HKEY_CURRENT_USER, opened for reading only.
#include "platform/registry.h"
#include "portable/registry_types.h"
#include "platform/win32/win32_internal.h"

#include <algorithm>

namespace platform {

struct RegistryKey::Impl {
    HKEY Key = nullptr;
};

RegistryKey::RegistryKey() : impl_(std::make_unique<Impl>()) {}
RegistryKey::~RegistryKey() { Close(); }

bool RegistryKey::Open(const std::string& keyPath) {
    Close();
    HKEY key = nullptr;
    // The path goes to the registry as it is ("/" is a character of a key
    // name there), but for leading backslashes, which the registry refuses
    // and which are accepted here as a convenience.
    const std::size_t start = std::min(keyPath.find_first_not_of('\\'), keyPath.size());
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str() + start, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    impl_->Key = key;
    return true;
}

bool RegistryKey::QueryInfo(RegKeyInfo& info) {
    if (impl_->Key == nullptr) return false;
    DWORD count = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(impl_->Key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &maxName, &maxData,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    info.ValueCount = count;
    info.MaxValueNameLength = maxName;
    info.MaxValueDataLength = maxData;
    return true;
}

RegResult RegistryKey::EnumValue(std::uint32_t index, std::size_t nameCapacity, std::size_t dataCapacity,
                                 std::string& name, std::uint32_t& type, std::vector<unsigned char>& data) {
    name.clear();
    type = 0;
    data.clear();
    if (impl_->Key == nullptr) return RegResult::Error;
    constexpr std::size_t kMaxSize = 0x7FFFFFFF;
    // Buffers of at least one byte: with no data buffer at all the call would
    // report the size instead of ERROR_MORE_DATA.
    std::vector<char> nameBuffer(std::clamp<std::size_t>(nameCapacity, 1, kMaxSize));
    std::vector<unsigned char> dataBuffer(std::clamp<std::size_t>(dataCapacity, 1, kMaxSize));
    DWORD nameLength = static_cast<DWORD>(std::min(nameCapacity, kMaxSize));
    DWORD dataLength = static_cast<DWORD>(std::min(dataCapacity, kMaxSize));
    DWORD valueType = 0;
    const LONG rc = RegEnumValueA(impl_->Key, index, nameBuffer.data(), &nameLength, nullptr, &valueType,
                                  dataBuffer.data(), &dataLength);
    if (rc == ERROR_NO_MORE_ITEMS) return RegResult::NoMoreItems;
    if (rc == ERROR_MORE_DATA) return RegResult::MoreData;
    if (rc != ERROR_SUCCESS) return RegResult::Error;
    name.assign(nameBuffer.data(), nameLength);
    type = valueType;
    data.assign(dataBuffer.begin(), dataBuffer.begin() + dataLength);
    return RegResult::Ok;
}

void RegistryKey::Close() {
    if (impl_->Key != nullptr) RegCloseKey(impl_->Key);
    impl_->Key = nullptr;
}

}  // namespace platform
