// The benchmarks' data: generated machine logs and a tar of the machine's
// shared libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace benchdata {

std::uint64_t NextRandom(std::uint64_t& state);

// One log file of about size bytes: timestamps, levels, module names, varying
// numbers and messages.
void WriteLog(const std::filesystem::path& path, std::size_t size, std::uint64_t seed);

// A tar of shared libraries below /usr/lib (in name order) of at least size
// bytes where the machine has that many, cut to size. Returns false when tar fails.
bool WriteBinaries(const std::filesystem::path& path, std::size_t size);

// size bytes of random data, as compressed files are.
void WriteIncompressible(const std::filesystem::path& path, std::size_t size, std::uint64_t seed);

}  // namespace benchdata
