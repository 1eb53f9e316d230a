// Physical memory, page file (swap on Linux) and the process's virtual
// address space, as texts with a unit.
#pragma once

#include <memory>
#include <string>

#include "sysinfo/system_sources.h"

namespace sysinfo {

class MemoryInfo {
public:
    MemoryInfo();
    explicit MemoryInfo(std::shared_ptr<MemorySource> source);
    MemoryInfo(const MemoryInfo&) = default;
    MemoryInfo& operator=(const MemoryInfo& other);
    virtual ~MemoryInfo() = default;

    virtual std::string GetTotalPhys() const { return TotalPhysText; }
    virtual std::string GetAvailPhys() const { return AvailPhysText; }
    virtual std::string GetTotalPageFile() const { return TotalPageFileText; }
    virtual std::string GetAvailPageFile() const { return AvailPageFileText; }
    virtual std::string GetTotalVirtual() const { return TotalVirtualText; }
    virtual std::string GetAvailVirtual() const { return AvailVirtualText; }
    virtual MemoryStatus GetStatus() const { return Status; }
    virtual void Assign(const MemoryInfo& other);
    // Queries the system again and replaces the six texts and the record.
    virtual void Refresh();

    // The text of one figure: 640 KiB are added (in 64 bits, so the sum
    // keeps its carry) and the sum is formatted with two decimals.
    static std::string FigureText(std::uint64_t value);

private:
    std::string TotalPhysText;
    std::string AvailPhysText;
    std::string TotalPageFileText;
    std::string AvailPageFileText;
    std::string TotalVirtualText;
    std::string AvailVirtualText;
    MemoryStatus Status;
    std::shared_ptr<MemorySource> Source;
};

}  // namespace sysinfo
