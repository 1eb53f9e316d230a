// The processor source of processors without CPUID: identification is not
// possible, so the defaults stand and the clock is not measured.
#include "sysinfo/system_sources.h"

namespace sysinfo {

namespace {

class NoCpuidProcessorSource : public ProcessorSource {
public:
    bool CanToggleIdFlag() override { return false; }
    CpuidLeaf ExecuteCpuid(std::uint32_t) override { return CpuidLeaf{}; }
    std::uint64_t ExecuteRdtsc() override { return 0; }
    std::uint32_t ProcessorCount() override { return SystemProcessorCount(); }
};

}  // namespace

std::shared_ptr<ProcessorSource> MakeRealProcessorSource() { return std::make_shared<NoCpuidProcessorSource>(); }

}  // namespace sysinfo
