// The types and values of registry values, shared by the registry of the
// system (platform/registry.h) and the .reg reader (portable/registry_store.h).
#pragma once

#include <cstdint>

namespace platform {

constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegDwordBigEndian = 5;
constexpr std::uint32_t kRegMultiSz = 7;
constexpr std::uint32_t kRegQword = 11;

enum class RegResult { Ok, NoMoreItems, MoreData, Error };

struct RegKeyInfo {
    std::uint32_t ValueCount = 0;
    std::uint32_t MaxValueNameLength = 0;
    std::uint32_t MaxValueDataLength = 0;
};

}  // namespace platform
