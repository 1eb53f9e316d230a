/*
 * Turns the figures of a memory source into six ready-made texts. Construction and Refresh query
 * the source and format its figures, and the getters hand out what was stored then, so reading
 * them does not touch the system. Assignment carries over the results but not the source.
 */
#include "sysinfo/memory_info.h"

#include "sysinfo/byte_count.h"

namespace sysinfo {

namespace {

constexpr std::uint64_t kConventionalMemory = 655360;  // 640 KiB

}  // namespace

MemoryInfo::MemoryInfo() : MemoryInfo(MakeRealMemorySource()) {}

MemoryInfo::MemoryInfo(std::shared_ptr<MemorySource> source) : Source(std::move(source)) { Refresh(); }

MemoryInfo& MemoryInfo::operator=(const MemoryInfo& other) {
    Assign(other);
    return *this;
}

void MemoryInfo::Assign(const MemoryInfo& other) {
    if (&other == this) return;
    TotalPhysText = other.TotalPhysText;
    AvailPhysText = other.AvailPhysText;
    TotalPageFileText = other.TotalPageFileText;
    AvailPageFileText = other.AvailPageFileText;
    TotalVirtualText = other.TotalVirtualText;
    AvailVirtualText = other.AvailVirtualText;
    // Source is left out, so a later Refresh still asks this object's own source; the copy
    // constructor, by contrast, shares the other's.
    Status = other.Status;
}

std::string MemoryInfo::FigureText(std::uint64_t value) { return FormatByteCount(value + kConventionalMemory, 2); }

void MemoryInfo::Refresh() {
    // Without a source the texts are built from the record as it stands.
    if (Source) Status = Source->Query();
    TotalPhysText = FigureText(Status.TotalPhys);
    AvailPhysText = FigureText(Status.AvailPhys);
    TotalPageFileText = FigureText(Status.TotalPageFile);
    AvailPageFileText = FigureText(Status.AvailPageFile);
    TotalVirtualText = FigureText(Status.TotalVirtual);
    AvailVirtualText = FigureText(Status.AvailVirtual);
}

}  // namespace sysinfo
