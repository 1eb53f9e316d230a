// Processor identification (CPUID), feature tests, processor count and the
// clock measured with the time-stamp counter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sysinfo/system_sources.h"

namespace sysinfo {

// The four result registers of one CPUID leaf.
class CpuidRegisters {
public:
    CpuidRegisters() = default;
    virtual ~CpuidRegisters() = default;

    virtual std::uint32_t GetEax() const { return Eax; }
    virtual void SetEax(const std::uint32_t& value) { Eax = value; }
    virtual std::uint32_t GetEbx() const { return Ebx; }
    virtual void SetEbx(const std::uint32_t& value) { Ebx = value; }
    virtual std::uint32_t GetEcx() const { return Ecx; }
    virtual void SetEcx(const std::uint32_t& value) { Ecx = value; }
    virtual std::uint32_t GetEdx() const { return Edx; }
    virtual void SetEdx(const std::uint32_t& value) { Edx = value; }
    virtual void Assign(const CpuidRegisters& other);

private:
    std::uint32_t Eax = 0;
    std::uint32_t Ebx = 0;
    std::uint32_t Ecx = 0;
    std::uint32_t Edx = 0;
};

enum CpuVendor : std::uint32_t {
    VendorUnknown = 0,
    VendorIntel = 1,
    VendorAmd = 2,
    VendorCyrix = 3,
    VendorCentaur = 4
};

// What the CPUID leaves gave.
class CpuidData {
public:
    CpuidData() = default;
    CpuidData(const CpuidData& other);
    CpuidData& operator=(const CpuidData& other);
    virtual ~CpuidData() = default;

    virtual void SetCpuidSupported(const bool& supported) { CpuidSupported = supported; }
    virtual bool IsCpuidSupported() const { return CpuidSupported; }
    virtual std::uint32_t GetSignature() const { return SignatureLeaf.GetEax(); }
    virtual std::uint32_t GetFamily() const { return (GetSignature() >> 8) & 0xF; }
    virtual std::uint32_t GetModel() const { return (GetSignature() >> 4) & 0xF; }
    virtual std::uint32_t GetStepping() const { return GetSignature() & 0xF; }
    virtual std::string GetName() const { return ProcessorName; }
    virtual std::string GetVendorText() const { return VendorText; }
    virtual CpuVendor GetVendor() const { return VendorCode; }
    // True when every bit of mask is set in the standard (leaf 1 EDX) flags.
    virtual bool HasFeature(const std::uint32_t& mask) const { return (GetFeatureFlags() & mask) == mask; }
    // True when every bit of mask is set in the extended (leaf 0x80000001 EDX) flags.
    virtual bool HasExtFeature(const std::uint32_t& mask) const { return (ExtFeatureFlags & mask) == mask; }
    virtual std::uint32_t GetFeatureFlags() const { return SignatureLeaf.GetEdx(); }
    virtual std::uint32_t GetExtFeatureFlags() const { return ExtFeatureFlags; }
    virtual std::uint32_t GetSignatureEbx() const { return SignatureLeaf.GetEbx(); }
    virtual std::uint32_t GetSignatureEcx() const { return SignatureLeaf.GetEcx(); }
    virtual std::uint32_t GetCacheEax() const { return CacheLeaf.GetEax(); }
    virtual std::uint32_t GetCacheEbx() const { return CacheLeaf.GetEbx(); }
    virtual std::uint32_t GetCacheEcx() const { return CacheLeaf.GetEcx(); }
    virtual std::uint32_t GetCacheEdx() const { return CacheLeaf.GetEdx(); }
    virtual std::uint32_t GetL2CacheEax() const { return L2CacheLeaf.GetEax(); }
    virtual std::uint32_t GetL2CacheEbx() const { return L2CacheLeaf.GetEbx(); }
    virtual std::uint32_t GetL2CacheEcx() const { return L2CacheLeaf.GetEcx(); }
    virtual std::uint32_t GetL2CacheEdx() const { return L2CacheLeaf.GetEdx(); }
    virtual void SetSignature(const std::uint32_t& value) { SignatureLeaf.SetEax(value); }
    virtual void SetName(const std::string& name) { ProcessorName = name; }
    // Sets the vendor text and the vendor code that belongs to it.
    virtual void SetVendorText(const std::string& text);
    virtual void SetFeatureFlags(const std::uint32_t& value) { SignatureLeaf.SetEdx(value); }
    virtual void SetExtFeatureFlags(const std::uint32_t& value) { ExtFeatureFlags = value; }
    virtual void SetSignatureEbx(const std::uint32_t& value) { SignatureLeaf.SetEbx(value); }
    virtual void SetSignatureEcx(const std::uint32_t& value) { SignatureLeaf.SetEcx(value); }
    virtual void SetCacheEax(const std::uint32_t& value) { CacheLeaf.SetEax(value); }
    virtual void SetCacheEbx(const std::uint32_t& value) { CacheLeaf.SetEbx(value); }
    virtual void SetCacheEcx(const std::uint32_t& value) { CacheLeaf.SetEcx(value); }
    virtual void SetCacheEdx(const std::uint32_t& value) { CacheLeaf.SetEdx(value); }
    virtual void SetL2CacheEax(const std::uint32_t& value) { L2CacheLeaf.SetEax(value); }
    virtual void SetL2CacheEbx(const std::uint32_t& value) { L2CacheLeaf.SetEbx(value); }
    virtual void SetL2CacheEcx(const std::uint32_t& value) { L2CacheLeaf.SetEcx(value); }
    virtual void SetL2CacheEdx(const std::uint32_t& value) { L2CacheLeaf.SetEdx(value); }
    virtual void Assign(const CpuidData& other);

private:
    bool CpuidSupported = false;
    std::uint32_t ExtFeatureFlags = 0;
    std::string VendorText = "Unknown";
    std::string ProcessorName;
    CpuVendor VendorCode = VendorUnknown;
    CpuidRegisters SignatureLeaf;
    CpuidRegisters CacheLeaf;
    CpuidRegisters L2CacheLeaf;
};

// The processor collector.
class ProcessorInfo {
public:
    // Identifies the processor from the real machine, measuring the clock when asked.
    explicit ProcessorInfo(const bool& measureSpeed);
    ProcessorInfo(const bool& measureSpeed, std::shared_ptr<ProcessorSource> processor,
                  std::shared_ptr<ClockSource> clock);
    ProcessorInfo(const ProcessorInfo&) = default;
    ProcessorInfo& operator=(const ProcessorInfo& other);
    virtual ~ProcessorInfo() = default;

    // Counts the processors, then identifies the processor.
    virtual void Collect();
    // The measurement series; fills the speed text when it succeeds.
    virtual void MeasureClock();
    virtual std::string GetName() const { return CpuidRecord.GetName(); }
    virtual int GetSpeed(int& speed) const;
    virtual std::string GetSpeedText() const { return SpeedText; }
    virtual int GetCount(int& count) const;
    virtual std::string GetCountText() const { return CountText; }
    virtual std::uint32_t GetFamily() const { return CpuidRecord.GetFamily(); }
    virtual std::uint32_t GetModel() const { return CpuidRecord.GetModel(); }
    virtual std::uint32_t GetStepping() const { return CpuidRecord.GetStepping(); }
    virtual CpuidData GetCpuidData() const { return CpuidRecord; }
    virtual void Assign(const ProcessorInfo& other);
    virtual bool ProbeCpuid();
    virtual void ReadCpuid();
    // Leaf 0; returns the highest standard leaf.
    virtual std::uint32_t ReadVendorLeaf();
    virtual void ReadSignatureLeaf();
    virtual void ReadDescriptorLeaf();
    // Names older Intel processors by family and model.
    virtual void NameFromTable();
    // Looks for the descriptors 0x40 (no second-level cache) and 0x44/0x45
    // (second-level cache of 1 MB or 2 MB) in the bytes of one leaf-2 register;
    // the lowest byte of EAX is the execution count and is skipped.
    virtual void ScanDescriptors(std::uint32_t value, bool& noL2, bool& largeL2, bool isEax) const;
    virtual std::uint32_t ReadMaxExtLeaf();
    virtual void ReadExtFeatureLeaf();
    virtual void ReadBrandString();
    virtual void ReadL1CacheLeaf();
    virtual void ReadL2CacheLeaf();
    // One measurement over a little more than 500 ms; the clock in MHz.
    virtual std::uint32_t MeasureClockOnce();
    // Low 32 bits of the time-stamp counter.
    virtual std::uint32_t ReadTimeStamp();

private:
    CpuidLeaf Execute(std::uint32_t leaf);

    CpuidData CpuidRecord;
    std::string SpeedText = "0";
    std::string CountText;
    std::shared_ptr<ProcessorSource> Processor;
    std::shared_ptr<ClockSource> Clock;
};

}  // namespace sysinfo
