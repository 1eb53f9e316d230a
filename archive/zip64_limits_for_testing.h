// Lowered ZIP64 limits for tests and the fuzz target, so that they reach the
// as-needed switching to ZIP64 fields with small files. Not for the program.
#pragma once

#include <cstdint>

namespace archive {

// While it lives, a writer opened with Zip64Policy::AsNeeded (zip_records.h)
// uses plainLimit (at most 0xFFFFFFFF) as the first size or offset that needs
// a ZIP64 field and reserveFrom as the content size from which the local
// header reserves ZIP64 sizes up front. One at a time, on the thread that opens the writers.
class ScopedZip64LimitsForTesting {
public:
    ScopedZip64LimitsForTesting(std::uint64_t plainLimit, std::uint64_t reserveFrom);
    ~ScopedZip64LimitsForTesting();
    ScopedZip64LimitsForTesting(const ScopedZip64LimitsForTesting&) = delete;
    ScopedZip64LimitsForTesting& operator=(const ScopedZip64LimitsForTesting&) = delete;
};

}  // namespace archive
