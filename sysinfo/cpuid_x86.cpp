// The processor source of x86 and x86-64: the CPUID instruction, the ID-flag
// probe and the time-stamp counter.
#include <cpuid.h>
#include <x86intrin.h>

#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

constexpr unsigned long long kIdFlag = 0x200000;  // bit 21 of EFLAGS

class X86ProcessorSource : public ProcessorSource {
public:
    bool CanToggleIdFlag() override {
        // Flip the ID flag, write it back and see whether it stuck; the
        // original flags are restored afterwards. The intrinsics do the
        // pushf/popf pairs in a way that the compiler accounts for (no
        // clobbered red zone on x86-64).
        const auto original = __readeflags();
        __writeeflags(original ^ kIdFlag);
        const auto changed = __readeflags();
        __writeeflags(original);
        return ((original ^ changed) & kIdFlag) != 0;
    }

    CpuidLeaf ExecuteCpuid(std::uint32_t leaf) override {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        // __cpuid loads only EAX with the leaf number.
        __cpuid(leaf, eax, ebx, ecx, edx);
        CpuidLeaf result;
        result.Eax = eax;
        result.Ebx = ebx;
        result.Ecx = ecx;
        result.Edx = edx;
        return result;
    }

    std::uint64_t ExecuteRdtsc() override { return __rdtsc(); }

    std::uint32_t ProcessorCount() override { return SystemProcessorCount(); }
};

}  // namespace

std::shared_ptr<ProcessorSource> MakeRealProcessorSource() { return std::make_shared<X86ProcessorSource>(); }

}  // namespace sysinfo
