/*
 * Identifies the processor through CPUID, gives it a name and, on request, measures its clock.
 * Collect stores the processor count and walks the CPUID leaves into CpuidRecord; the naming table
 * and the clock measurement consult that record, so it has to be filled first. Instructions and
 * time come from two source objects, either of which may be null: then the count reads 0 and
 * nothing is identified, or the speed stays unmeasured. Speed and count are kept as texts and
 * parsed back into numbers on demand.
 */
#include "sysinfo/processor_info.h"

#include <cstring>

#include "portable/text.h"

namespace sysinfo {

namespace {

const char* const kIntelVendor = "GenuineIntel";
const char* const kAmdVendor = "AuthenticAMD";
const char* const kCyrixVendor = "CyrixInstead";
const char* const kCentaurVendor = "CentaurHauls";

// Bit 23 of the feature flags, the EDX word of leaf 1.
constexpr std::uint32_t kMmxBit = 0x800000;

// Appends the four bytes of value, lowest first.
void AppendRegisterBytes(std::string& bytes, std::uint32_t value) {
    // CPUID packs text with the first character in the lowest byte: 0x756E6547 appends 47 65 6E
    // 75, which is "Genu". Shifting gives this order whatever the byte order of the host.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

// ---------------------------------------------------------------------------
// CpuidRegisters
// ---------------------------------------------------------------------------
void CpuidRegisters::Assign(const CpuidRegisters& other) {
    SetEax(other.GetEax());
    SetEbx(other.GetEbx());
    SetEcx(other.GetEcx());
    SetEdx(other.GetEdx());
}

// ---------------------------------------------------------------------------
// CpuidData
// ---------------------------------------------------------------------------
CpuidData::CpuidData(const CpuidData& other) { CpuidData::Assign(other); }

CpuidData& CpuidData::operator=(const CpuidData& other) {
    Assign(other);
    return *this;
}

// Derives the code from the text, so the two change together. The comparison is exact: a different
// case or an extra blank gives VendorUnknown.
void CpuidData::SetVendorText(const std::string& text) {
    VendorText = text;
    if (text == kIntelVendor)
        VendorCode = VendorIntel;
    else if (text == kAmdVendor)
        VendorCode = VendorAmd;
    else if (text == kCyrixVendor)
        VendorCode = VendorCyrix;
    else if (text == kCentaurVendor)
        VendorCode = VendorCentaur;
    else
        VendorCode = VendorUnknown;
}

void CpuidData::Assign(const CpuidData& other) {
    if (&other == this) return;
    SetCpuidSupported(other.IsCpuidSupported());
    // Sets the vendor code as well, which is why the code is not copied separately.
    SetVendorText(other.GetVendorText());
    SetName(other.GetName());
    SetExtFeatureFlags(other.GetExtFeatureFlags());
    SetSignature(other.GetSignature());
    SetSignatureEbx(other.GetSignatureEbx());
    SetSignatureEcx(other.GetSignatureEcx());
    SetFeatureFlags(other.GetFeatureFlags());
    SetCacheEax(other.GetCacheEax());
    SetCacheEbx(other.GetCacheEbx());
    SetCacheEcx(other.GetCacheEcx());
    SetCacheEdx(other.GetCacheEdx());
    SetL2CacheEax(other.GetL2CacheEax());
    SetL2CacheEbx(other.GetL2CacheEbx());
    SetL2CacheEcx(other.GetL2CacheEcx());
    SetL2CacheEdx(other.GetL2CacheEdx());
}

// ---------------------------------------------------------------------------
// ProcessorInfo: construction, copies, getters
// ---------------------------------------------------------------------------
ProcessorInfo::ProcessorInfo(const bool& measureSpeed)
    : ProcessorInfo(measureSpeed, MakeRealProcessorSource(), MakeRealClockSource()) {}

ProcessorInfo::ProcessorInfo(const bool& measureSpeed, std::shared_ptr<ProcessorSource> processor,
                             std::shared_ptr<ClockSource> clock)
    : Processor(std::move(processor)), Clock(std::move(clock)) {
    // Collect comes first because MeasureClock decides by the vendor and family in the record
    // whether to measure at all.
    Collect();
    if (measureSpeed) MeasureClock();
}

ProcessorInfo& ProcessorInfo::operator=(const ProcessorInfo& other) {
    Assign(other);
    return *this;
}

void ProcessorInfo::Assign(const ProcessorInfo& other) {
    if (&other == this) return;
    // Only results are copied. Processor and Clock stay this object's own.
    CpuidRecord.Assign(other.CpuidRecord);
    SpeedText = other.SpeedText;
    CountText = other.CountText;
}

int ProcessorInfo::GetSpeed(int& speed) const {
    // The number goes out twice, through the reference and as the return value.
    speed = platform::AsciiToInt(SpeedText);
    return speed;
}

int ProcessorInfo::GetCount(int& count) const {
    count = platform::AsciiToInt(CountText);
    return count;
}

// ---------------------------------------------------------------------------
// Identification
// ---------------------------------------------------------------------------
CpuidLeaf ProcessorInfo::Execute(std::uint32_t leaf) { return Processor ? Processor->ExecuteCpuid(leaf) : CpuidLeaf{}; }

void ProcessorInfo::Collect() {
    // Without a processor source the count text becomes "0", not empty.
    const std::uint32_t count = Processor ? Processor->ProcessorCount() : 0;
    CountText = std::to_string(count);
    ReadCpuid();
}

bool ProcessorInfo::ProbeCpuid() { return Processor && Processor->CanToggleIdFlag(); }

void ProcessorInfo::ReadCpuid() {
    // Being able to toggle the ID flag is the sign that CPUID exists; without it no leaf may be
    // executed and the record stays as it is.
    if (!ProbeCpuid()) return;
    CpuidRecord.SetCpuidSupported(true);

    const std::uint32_t maxLeaf = ReadVendorLeaf();
    // With no leaf beyond 0 there is no signature to read. The record still says that CPUID is
    // supported.
    if (maxLeaf == 0) return;
    // Descriptors and signature must both be stored before NameFromTable, which picks some names
    // by the cache descriptors.
    if (maxLeaf >= 2) ReadDescriptorLeaf();
    ReadSignatureLeaf();
    if (CpuidRecord.GetVendor() == VendorIntel) NameFromTable();

    // Each leaf is read only if the reported maximum reaches it: 0x80000004 brings the name and
    // the extended features but no cache leaves. An answer below 0x80000001 skips all four.
    const std::uint32_t maxExtLeaf = ReadMaxExtLeaf();
    if (maxExtLeaf >= 0x80000006u) ReadL2CacheLeaf();
    // Overwrites the cache registers that ReadDescriptorLeaf filled, so it must stay behind
    // NameFromTable, which scans them.
    if (maxExtLeaf >= 0x80000005u) ReadL1CacheLeaf();
    // Replaces the name from the table, the MMX suffix included, with the one the processor
    // reports.
    if (maxExtLeaf >= 0x80000004u) ReadBrandString();
    if (maxExtLeaf >= 0x80000001u) ReadExtFeatureLeaf();
}

std::uint32_t ProcessorInfo::ReadVendorLeaf() {
    const CpuidLeaf leaf = Execute(0);
    if (leaf.Eax != 0) {
        std::string bytes;
        // The vendor text is spread over EBX, EDX and ECX in this order: "Genu", "ineI", "ntel".
        // Taking the registers alphabetically would scramble it, and SetVendorText would not
        // recognise it.
        AppendRegisterBytes(bytes, leaf.Ebx);
        AppendRegisterBytes(bytes, leaf.Edx);
        AppendRegisterBytes(bytes, leaf.Ecx);
        CpuidRecord.SetVendorText(std::string(platform::CutAtNul(bytes)));
    }
    return leaf.Eax;
}

void ProcessorInfo::ReadSignatureLeaf() {
    const CpuidLeaf leaf = Execute(1);
    CpuidRecord.SetSignature(leaf.Eax);
    CpuidRecord.SetSignatureEbx(leaf.Ebx);
    CpuidRecord.SetSignatureEcx(leaf.Ecx);
    CpuidRecord.SetFeatureFlags(leaf.Edx);
}

void ProcessorInfo::ReadDescriptorLeaf() {
    CpuidLeaf leaf = Execute(2);
    // The low byte of EAX says how often leaf 2 must be executed for the full set of descriptors.
    // Only the single-pass form is handled; for other values zeros are stored, so the scan finds
    // no descriptor.
    if ((leaf.Eax & 0xFF) != 1) leaf = CpuidLeaf{};
    CpuidRecord.SetCacheEax(leaf.Eax);
    CpuidRecord.SetCacheEbx(leaf.Ebx);
    CpuidRecord.SetCacheEcx(leaf.Ecx);
    CpuidRecord.SetCacheEdx(leaf.Edx);
}

void ProcessorInfo::ScanDescriptors(std::uint32_t value, bool& noL2, bool& largeL2, bool isEax) const {
    // A register holds four one-byte descriptors, but the low byte of EAX is the pass count and
    // must not be taken for one. For 0x03020101 in EAX the bytes 03, 02 and 01 are examined and
    // the last 01 is skipped.
    const int lowestShift = isEax ? 8 : 0;
    for (int shift = 24; shift >= lowestShift; shift -= 8) {
        const std::uint32_t descriptor = (value >> shift) & 0xFF;
        // The flags are only ever set, never cleared, so the caller can collect findings over
        // several registers.
        if (descriptor == 0x40)
            noL2 = true;
        else if (descriptor == 0x44 || descriptor == 0x45)
            largeL2 = true;
    }
}

void ProcessorInfo::NameFromTable() {
    const std::uint32_t family = CpuidRecord.GetFamily();
    const std::uint32_t model = CpuidRecord.GetModel();
    // Stays null for families other than 4, 5 and 6, which keeps the stored name.
    const char* name = nullptr;

    if (family == 4) {
        switch (model) {
        case 0:
        case 1:
            name = "Intel486(TM) DX processor";
            break;
        case 2:
            name = "Intel486(TM) SX processor";
            break;
        case 3:
            name = "IntelDX2(TM) processor";
            break;
        case 4:
            name = "Intel486(TM) processor";
            break;
        case 5:
            name = "IntelSX2(TM) processor";
            break;
        case 7:
            name = "Writeback Enhanced IntelDX2(TM) processor";
            break;
        case 8:
            name = "IntelDX4(TM) processor";
            break;
        default:
            name = "Intel 486 processor";
            break;
        }
    } else if (family == 5) {
        name = "Intel Pentium(R) processor";
    } else if (family == 6) {
        switch (model) {
        case 1:
            name = "Intel Pentium(R) Pro processor";
            break;
        case 3:
            name = "Intel Pentium(R) II processor, model 3";
            break;
        case 5:
        case 7: {
            // Models 5 and 7 were sold under several names that differ by their second-level
            // cache, so the descriptors of all four registers decide. A "no cache" finding
            // outranks a large one.
            bool noL2 = false;
            bool largeL2 = false;
            ScanDescriptors(CpuidRecord.GetCacheEax(), noL2, largeL2, true);
            ScanDescriptors(CpuidRecord.GetCacheEbx(), noL2, largeL2, false);
            ScanDescriptors(CpuidRecord.GetCacheEcx(), noL2, largeL2, false);
            ScanDescriptors(CpuidRecord.GetCacheEdx(), noL2, largeL2, false);
            if (noL2)
                name = "Intel Celeron(TM) processor, model 5";
            else if (largeL2)
                name =
                    model == 5 ? "Intel Pentium(R) II Xeon(TM) processor" : "Intel Pentium(R) III Xeon(TM) processor";
            else
                name = model == 5 ? "Intel Pentium(R) II processor, model 5" : "Intel Pentium(R) III processor";
            break;
        }
        case 6:
            name = "Intel Celeron(TM) processor, model 6";
            break;
        case 8:
            name = "Intel Pentium(R) III Coppermine processor";
            break;
        default:
            // Models without a case of their own are told apart by the brand index, the low byte
            // of EBX in leaf 1. A value of 2 gives the Pentium III name; 0 and other unlisted
            // values give the unknown one.
            switch (CpuidRecord.GetSignatureEbx() & 0xFF) {
            case 1:
                name = "Genuine Intel Celeron(TM) processor";
                break;
            case 2:
                name = "Genuine Intel Pentium(R) III processor";
                break;
            case 3:
                name = "Genuine Intel Pentium(R) III Xeon(TM) processor";
                break;
            case 8:
                name = "Genuine Intel Pentium(R) 4 processor";
                break;
            default:
                name = "Unknown Genuine Intel processor";
                break;
            }
            break;
        }
    }

    if (name != nullptr) CpuidRecord.SetName(name);
    // The suffix goes onto whatever name is stored, as in "Intel Pentium(R) II processor, model 3
    // with MMX".
    if (CpuidRecord.HasFeature(kMmxBit)) CpuidRecord.SetName(CpuidRecord.GetName() + " with MMX");
}

// EAX of this leaf holds the highest extended leaf number, which ReadCpuid compares with the
// leaves it wants.
std::uint32_t ProcessorInfo::ReadMaxExtLeaf() { return Execute(0x80000000u).Eax; }

void ProcessorInfo::ReadExtFeatureLeaf() { CpuidRecord.SetExtFeatureFlags(Execute(0x80000001u).Edx); }

void ProcessorInfo::ReadBrandString() {
    std::string bytes;
    // Three leaves of four registers give 48 bytes, here in plain order from EAX to EDX, unlike
    // the vendor text.
    for (std::uint32_t leafNumber = 0x80000002u; leafNumber <= 0x80000004u; ++leafNumber) {
        const CpuidLeaf leaf = Execute(leafNumber);
        AppendRegisterBytes(bytes, leaf.Eax);
        AppendRegisterBytes(bytes, leaf.Ebx);
        AppendRegisterBytes(bytes, leaf.Ecx);
        AppendRegisterBytes(bytes, leaf.Edx);
    }
    // The text is padded with NULs, which must not end up in the name.
    CpuidRecord.SetName(std::string(platform::CutAtNul(bytes)));
}

void ProcessorInfo::ReadL1CacheLeaf() {
    const CpuidLeaf leaf = Execute(0x80000005u);
    CpuidRecord.SetCacheEax(leaf.Eax);
    CpuidRecord.SetCacheEbx(leaf.Ebx);
    CpuidRecord.SetCacheEcx(leaf.Ecx);
    CpuidRecord.SetCacheEdx(leaf.Edx);
}

void ProcessorInfo::ReadL2CacheLeaf() {
    const CpuidLeaf leaf = Execute(0x80000006u);
    CpuidRecord.SetL2CacheEax(leaf.Eax);
    CpuidRecord.SetL2CacheEbx(leaf.Ebx);
    CpuidRecord.SetL2CacheEcx(leaf.Ecx);
    CpuidRecord.SetL2CacheEdx(leaf.Edx);
}

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------
std::uint32_t ProcessorInfo::ReadTimeStamp() {
    // Only the low 32 bits are kept; MeasureClockOnce takes differences, which come out right
    // across one wrap.
    return Processor ? static_cast<std::uint32_t>(Processor->ExecuteRdtsc()) : 0;
}

std::uint32_t ProcessorInfo::MeasureClockOnce() {
    // Differences are taken modulo 2^32 and read as signed, so a timer that
    // wraps between two readings still gives the right distance.
    const auto elapsed = [](std::uint32_t from, std::uint32_t to) { return static_cast<std::int32_t>(to - from); };

    // Waits for the timer to move on, so that the interval starts at a fresh tick and not
    // somewhere inside one. Clock must not be null here, and it has to advance, or the loops do
    // not end.
    const std::uint32_t t0 = Clock->Milliseconds();
    std::uint32_t t1 = t0;
    do {
        t1 = Clock->Milliseconds();
    } while (elapsed(t0, t1) <= 1);

    // The counter is read right after the timer step on both sides, so the loop overhead largely
    // cancels out.
    const std::uint32_t c0 = ReadTimeStamp();
    std::uint32_t t2 = t1;
    do {
        t2 = Clock->Milliseconds();
    } while (elapsed(t1, t2) <= 500);
    const std::uint32_t c1 = ReadTimeStamp();

    // Ticks over half a second divided by 500000 give MHz: 250000000 ticks make 500. The interval
    // must stay below 2^32 ticks, so 8589 is the highest result.
    return static_cast<std::uint32_t>(c1 - c0) / 500000u;
}

void ProcessorInfo::MeasureClock() {
    if (!Clock) return;
    const CpuVendor vendor = CpuidRecord.GetVendor();
    const std::uint32_t family = CpuidRecord.GetFamily();
    // Processors outside these families are left without a speed, and the time stamp counter is
    // not read on them.
    if (!((vendor == VendorIntel && family > 4) || (vendor == VendorAmd && family > 5))) return;

    // Raised so that other threads disturb the timing less. The old priority is put back below
    // before the result is judged, so both outcomes restore it.
    const std::int64_t savedPriority = Clock->GetPriority();
    Clock->RaisePriority();

    std::uint32_t previous = 0;
    std::uint32_t current = 0;
    int count = 0;
    while (count < 10) {
        current = MeasureClockOnce();
        ++count;
        // A reading counts once it equals the one before: 501, 500, 500 stops after the third
        // round with 500. Each round takes a little over half a second, so ten of them last more
        // than five.
        if (current == previous) break;
        previous = current;
    }

    Clock->RestorePriority(savedPriority);

    // When the limit of rounds is used up, SpeedText keeps its previous content.
    if (count == 10) return;
    SpeedText = std::to_string(current) + " MHz";
}

}  // namespace sysinfo
