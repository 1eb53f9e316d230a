// Processor identification with fed CPUID leaves.
#include <gtest/gtest.h>

#include "sysinfo/processor_info.h"
#include "tests/sysinfo/fake_sources.h"

namespace sysinfo {
namespace {

using testing::FakeClock;
using testing::FakeProcessor;

// Bit 23 of EDX in leaf 1, the MMX feature bit.
constexpr std::uint32_t kMmx = 0x800000;

// Identification is complete when the constructor returns; the leaf order test relies on this and
// looks at the executed leaves without calling a getter. Leaves, vendor and count therefore have
// to be set on the fake before this call.
ProcessorInfo Identify(const std::shared_ptr<FakeProcessor>& processor) {
    return ProcessorInfo(false, processor, std::make_shared<FakeClock>());
}

// ---------------------------------------------------------------------------
// The Intel name table
// ---------------------------------------------------------------------------
struct NameCase {
    // Rows are filled by position. Family and Model are the plain values that SetSignature
    // receives and that the getters must give back.
    std::uint32_t Family;
    std::uint32_t Model;
    // The whole EBX of leaf 1, of which only the lowest byte is the brand index: 0x00020108 means
    // index 8, the same name as a plain 8.
    std::uint32_t BrandIndexEbx;
    std::uint32_t Features;
    CpuidLeaf DescriptorLeaf;  // leaf 2
    const char* Expected;
};

class IntelNameTable : public ::testing::TestWithParam<NameCase> {};

TEST_P(IntelNameTable, NamesFamilyAndModel) {
    const NameCase& c = GetParam();
    auto processor = std::make_shared<FakeProcessor>();
    // The highest standard leaf has to be at least 2, or leaf 2 would not be executed and the
    // descriptor rows would test nothing.
    processor->SetVendor("GenuineIntel", 2);
    processor->SetSignature(c.Family, c.Model, 3, c.BrandIndexEbx, c.Features);
    processor->Leaves[2] = c.DescriptorLeaf;
    processor->SetMaxExtLeaf(0x80000003u);  // no brand string
    const ProcessorInfo info = Identify(processor);
    EXPECT_EQ(info.GetName(), c.Expected) << "family " << c.Family << " model " << c.Model;
    EXPECT_EQ(info.GetFamily(), c.Family);
    EXPECT_EQ(info.GetModel(), c.Model);
    EXPECT_EQ(info.GetStepping(), 3u);
}

// The 1 in the lowest byte of EAX is the execution count. With it the registers really are
// scanned, and they hold no descriptor at all.
const CpuidLeaf kNoDescriptors{1, 0, 0, 0};

// For models 5 and 7 of family 6, descriptor byte 0x40 means no L2 cache and gives a Celeron,
// while 0x44 or 0x45 means a large one and gives a Xeon. The byte may sit anywhere in the four
// registers except the lowest byte of EAX: 0x45000000 in EDX has it on top, and 0x40000001 in EAX
// has it above the count. Brand indexes 1, 2, 3 and 8 have names; 0 and 4 end in "Unknown Genuine
// Intel processor".
INSTANTIATE_TEST_SUITE_P(
    Cases, IntelNameTable,
    ::testing::Values(NameCase{4, 0, 0, 0, kNoDescriptors, "Intel486(TM) DX processor"},
                      NameCase{4, 1, 0, 0, kNoDescriptors, "Intel486(TM) DX processor"},
                      NameCase{4, 2, 0, 0, kNoDescriptors, "Intel486(TM) SX processor"},
                      NameCase{4, 3, 0, 0, kNoDescriptors, "IntelDX2(TM) processor"},
                      NameCase{4, 4, 0, 0, kNoDescriptors, "Intel486(TM) processor"},
                      NameCase{4, 5, 0, 0, kNoDescriptors, "IntelSX2(TM) processor"},
                      NameCase{4, 6, 0, 0, kNoDescriptors, "Intel 486 processor"},
                      NameCase{4, 7, 0, 0, kNoDescriptors, "Writeback Enhanced IntelDX2(TM) processor"},
                      NameCase{4, 8, 0, 0, kNoDescriptors, "IntelDX4(TM) processor"},
                      NameCase{4, 9, 0, 0, kNoDescriptors, "Intel 486 processor"},
                      NameCase{4, 15, 0, 0, kNoDescriptors, "Intel 486 processor"},
                      NameCase{5, 0, 0, 0, kNoDescriptors, "Intel Pentium(R) processor"},
                      NameCase{5, 4, 0, kMmx, kNoDescriptors, "Intel Pentium(R) processor with MMX"},
                      NameCase{6, 1, 0, 0, kNoDescriptors, "Intel Pentium(R) Pro processor"},
                      NameCase{6, 3, 0, 0, kNoDescriptors, "Intel Pentium(R) II processor, model 3"},
                      NameCase{6, 6, 0, 0, kNoDescriptors, "Intel Celeron(TM) processor, model 6"},
                      NameCase{6, 8, 0, 0, kNoDescriptors, "Intel Pentium(R) III Coppermine processor"},
                      NameCase{6, 8, 0, kMmx, kNoDescriptors, "Intel Pentium(R) III Coppermine processor with MMX"},
                      // Family 6, models 5 and 7: the cache descriptors of leaf 2.
                      NameCase{6, 5, 0, 0, kNoDescriptors, "Intel Pentium(R) II processor, model 5"},
                      NameCase{6, 7, 0, 0, kNoDescriptors, "Intel Pentium(R) III processor"},
                      NameCase{6, 5, 0, 0, CpuidLeaf{1, 0x00004000, 0, 0}, "Intel Celeron(TM) processor, model 5"},
                      NameCase{6, 5, 0, 0, CpuidLeaf{1, 0, 0x40000000, 0}, "Intel Celeron(TM) processor, model 5"},
                      NameCase{6, 5, 0, 0, CpuidLeaf{1, 0, 0, 0x00000040}, "Intel Celeron(TM) processor, model 5"},
                      NameCase{6, 5, 0, 0, CpuidLeaf{0x40000001, 0, 0, 0}, "Intel Celeron(TM) processor, model 5"},
                      NameCase{6, 7, 0, 0, CpuidLeaf{1, 0, 0x00400000, 0}, "Intel Celeron(TM) processor, model 5"},
                      NameCase{6, 5, 0, 0, CpuidLeaf{1, 0x44, 0, 0}, "Intel Pentium(R) II Xeon(TM) processor"},
                      NameCase{6, 5, 0, 0, CpuidLeaf{1, 0, 0, 0x45000000}, "Intel Pentium(R) II Xeon(TM) processor"},
                      NameCase{6, 7, 0, 0, CpuidLeaf{0x00450001, 0, 0, 0}, "Intel Pentium(R) III Xeon(TM) processor"},
                      // no-L2 wins over large-L2
                      NameCase{6, 5, 0, 0, CpuidLeaf{1, 0x44, 0x40, 0}, "Intel Celeron(TM) processor, model 5"},
                      // An execution count other than 1: the descriptors count as zeros.
                      NameCase{6, 5, 0, 0, CpuidLeaf{2, 0x40, 0x44, 0}, "Intel Pentium(R) II processor, model 5"},
                      // Bit 31 marks no valid descriptors, but is not looked at.
                      NameCase{6, 5, 0, 0, CpuidLeaf{1, 0x80000040, 0, 0}, "Intel Celeron(TM) processor, model 5"},
                      // Family 6, other models: the brand index.
                      NameCase{6, 9, 0, 0, kNoDescriptors, "Unknown Genuine Intel processor"},
                      NameCase{6, 9, 0, kMmx, kNoDescriptors, "Unknown Genuine Intel processor with MMX"},
                      NameCase{6, 0, 1, 0, kNoDescriptors, "Genuine Intel Celeron(TM) processor"},
                      NameCase{6, 2, 2, 0, kNoDescriptors, "Genuine Intel Pentium(R) III processor"},
                      NameCase{6, 4, 3, 0, kNoDescriptors, "Genuine Intel Pentium(R) III Xeon(TM) processor"},
                      NameCase{6, 11, 8, 0, kNoDescriptors, "Genuine Intel Pentium(R) 4 processor"},
                      NameCase{6, 15, 0x00020108, 0, kNoDescriptors, "Genuine Intel Pentium(R) 4 processor"},
                      NameCase{6, 13, 4, 0, kNoDescriptors, "Unknown Genuine Intel processor"},
                      // Families without an entry keep their name; MMX alone gives the suffix.
                      NameCase{15, 2, 8, kMmx, kNoDescriptors, " with MMX"}, NameCase{15, 2, 8, 0, kNoDescriptors, ""},
                      NameCase{3, 0, 0, 0, kNoDescriptors, ""}));

TEST(ScanDescriptors, LowestByteOfEaxIsTheExecutionCount) {
    auto processor = std::make_shared<FakeProcessor>();
    const ProcessorInfo info = Identify(processor);
    bool noL2 = false;
    bool largeL2 = false;
    // The last argument says that the value is EAX. Its lowest byte is then skipped, so 0x40 in
    // that place is a count and not a descriptor.
    info.ScanDescriptors(0x00000040, noL2, largeL2, true);
    EXPECT_FALSE(noL2);
    info.ScanDescriptors(0x00000045, noL2, largeL2, true);
    EXPECT_FALSE(largeL2);
    // The same value taken from another register has its lowest byte scanned, and the descriptor
    // is found.
    info.ScanDescriptors(0x00000040, noL2, largeL2, false);
    EXPECT_TRUE(noL2);
    // 0x44 is the third byte here, so it counts even in EAX.
    info.ScanDescriptors(0x00440000, noL2, largeL2, true);
    EXPECT_TRUE(largeL2);
    // Flags are only ever set.
    info.ScanDescriptors(0, noL2, largeL2, false);
    // One pair of flags gathers the findings of several registers, so a scan without a hit must
    // leave them alone. The caller has to clear both before the first register.
    EXPECT_TRUE(noL2);
    EXPECT_TRUE(largeL2);
}

// ---------------------------------------------------------------------------
// Brand string, vendor
// ---------------------------------------------------------------------------
TEST(BrandString, ReplacesTheTableName) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->SetVendor("GenuineIntel", 2);
    // Without a brand string this signature would be named "Intel Pentium(R) III Coppermine
    // processor with MMX". The brand string replaces all of it, suffix included.
    processor->SetSignature(6, 8, 1, 0, kMmx);
    processor->Leaves[2] = kNoDescriptors;
    processor->SetMaxExtLeaf(0x80000004u);
    processor->SetBrand("      Intel(R) Pentium(R) III CPU family 1133MHz");
    // The leading spaces are kept; the name is handed on as the processor gives it.
    EXPECT_EQ(Identify(processor).GetName(), "      Intel(R) Pentium(R) III CPU family 1133MHz");
}

TEST(BrandString, FullFortyEightBytesAndNulCut) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->SetVendor("AuthenticAMD", 1);
    processor->SetMaxExtLeaf(0x80000004u);
    // Three leaves of four registers with four bytes each make 48. A brand of that length leaves
    // no room for a NUL, so the reader has to stop by length as well.
    const std::string full(48, 'x');
    processor->SetBrand(full);
    EXPECT_EQ(Identify(processor).GetName(), full);

    processor->Executed.clear();
    // The explicit length 14 (9 letters, the NUL and 4 more) carries the NUL and the junk into the
    // string; without it the literal would end at the NUL.
    processor->SetBrand(std::string("AMD Ryzen\0junk", 14));
    EXPECT_EQ(Identify(processor).GetName(), "AMD Ryzen");
}

TEST(BrandString, ZeroBytesGiveAnEmptyNameThatReplacesTheTable) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->SetVendor("GenuineIntel", 2);
    processor->SetSignature(6, 8, 1);
    processor->Leaves[2] = kNoDescriptors;
    processor->SetMaxExtLeaf(0x80000004u);  // brand leaves all zero
    // What counts is that the brand leaves exist, not what they contain: an empty brand still
    // pushes out the Coppermine name.
    EXPECT_EQ(Identify(processor).GetName(), "");
}

TEST(BrandString, TwoOrThreeExtendedLeavesReadOnlyTheFeatureLeaf) {
    // The brand string is spread over leaves 0x80000002 to 0x80000004. With a lower maximum part
    // of it would be missing, so none of it is read and the table name stays.
    for (std::uint32_t maxExt : {0x80000002u, 0x80000003u}) {
        auto processor = std::make_shared<FakeProcessor>();
        processor->SetVendor("GenuineIntel", 1);
        processor->SetSignature(6, 8, 1);
        processor->SetMaxExtLeaf(maxExt);
        processor->SetBrand("Brand that is never read");
        // The feature leaf lies below both maxima, so it is still read, and bit 31 of its EDX must
        // arrive in the extended flags.
        processor->Leaves[0x80000001u] = CpuidLeaf{0, 0, 0, 0x80000000u};
        const ProcessorInfo info = Identify(processor);
        EXPECT_EQ(info.GetName(), "Intel Pentium(R) III Coppermine processor");
        EXPECT_TRUE(info.GetCpuidData().HasExtFeature(0x80000000u));
    }
}

struct VendorCase {
    const char* Text;
    CpuVendor Code;
};

TEST(Vendor, TextGivesTheCodeExactly) {
    // The comparison covers case and length, so a lower-case spelling or one trailing space is
    // enough to make the vendor unknown.
    const VendorCase cases[] = {
        {"GenuineIntel", VendorIntel},   {"AuthenticAMD", VendorAmd},
        {"CyrixInstead", VendorCyrix},   {"CentaurHauls", VendorCentaur},
        {"genuineintel", VendorUnknown}, {"GenuineIntel ", VendorUnknown},
        {"Unknown", VendorUnknown},      {"", VendorUnknown},
    };
    for (const VendorCase& c : cases) {
        CpuidData data;
        // Setting the text derives the code in the same step, which keeps the two in agreement; an
        // unrecognised text is still stored unchanged.
        data.SetVendorText(c.Text);
        EXPECT_EQ(data.GetVendor(), c.Code) << c.Text;
        EXPECT_EQ(data.GetVendorText(), c.Text);
    }
}

TEST(Vendor, ReadFromEbxEdxEcxAndCutAtNul) {
    auto processor = std::make_shared<FakeProcessor>();
    // The twelve letters are spread over three registers in the order EBX, EDX, ECX. Reading them
    // as EBX, ECX, EDX would swap the middle and last four letters, and the vendor would not be
    // recognised.
    processor->SetVendor("CentaurHauls", 1);
    EXPECT_EQ(Identify(processor).GetCpuidData().GetVendorText(), "CentaurHauls");
    EXPECT_EQ(Identify(processor).GetCpuidData().GetVendor(), VendorCentaur);

    // EBX holds only two letters, so the text ends at the NUL after "Ab" and the "cd" in ECX is
    // not added.
    processor->Leaves[0] = CpuidLeaf{1, testing::TextRegister("Ab", 0), testing::TextRegister("cd", 0), 0};
    EXPECT_EQ(Identify(processor).GetCpuidData().GetVendorText(), "Ab");
}

TEST(Vendor, LowerCaseIntelGetsNoTableName) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->SetVendor("genuineintel", 2);
    // Family 6, model 8 and the MMX bit would give a name with a suffix for the exact Intel text.
    // Since the vendor is unknown, neither the table nor the suffix is applied.
    processor->SetSignature(6, 8, 1, 0, kMmx);
    const ProcessorInfo info = Identify(processor);
    EXPECT_EQ(info.GetCpuidData().GetVendor(), VendorUnknown);
    EXPECT_EQ(info.GetName(), "");
}

// ---------------------------------------------------------------------------
// Leaf order
// ---------------------------------------------------------------------------
struct LeafOrderCase {
    const char* Vendor;
    std::uint32_t MaxLeaf;
    std::uint32_t MaxExtLeaf;
    // Leaves in the order of execution, including 0x80000000, which asks for the highest extended
    // leaf.
    std::vector<std::uint32_t> Expected;
};

TEST(LeafOrder, EveryLeafInTheGivenOrder) {
    const std::uint32_t e0 = 0x80000000u, e1 = 0x80000001u, e2 = 0x80000002u, e3 = 0x80000003u, e4 = 0x80000004u,
                        e5 = 0x80000005u, e6 = 0x80000006u;
    // A highest standard leaf of 0 ends the work after the first query. Otherwise leaf 2, if
    // present, comes before leaf 1, and then 0x80000000 is asked. Extended leaves follow from the
    // top: 6, 5, the brand leaves 2 to 4 and the features in 1 last, each only if the maximum
    // reaches it. A maximum below 0x80000000, such as 0x0000000D, means there are none, and one
    // above 0x80000006 adds no further leaf.
    const LeafOrderCase cases[] = {
        {"GenuineIntel", 0, e6, {0}},
        {"GenuineIntel", 1, 0, {0, 1, e0}},
        {"GenuineIntel", 1, 0x0000000D, {0, 1, e0}},  // a processor without extended leaves
        {"GenuineIntel", 2, e0, {0, 2, 1, e0}},
        {"GenuineIntel", 3, e1, {0, 2, 1, e0, e1}},
        {"GenuineIntel", 13, e3, {0, 2, 1, e0, e1}},
        {"GenuineIntel", 2, e4, {0, 2, 1, e0, e2, e3, e4, e1}},
        {"GenuineIntel", 2, e5, {0, 2, 1, e0, e5, e2, e3, e4, e1}},
        {"AuthenticAMD", 1, e6, {0, 1, e0, e6, e5, e2, e3, e4, e1}},
        {"AuthenticAMD", 16, 0x80000008u, {0, 2, 1, e0, e6, e5, e2, e3, e4, e1}},
        {"AuthenticAMD", 16, 0xFFFFFFFFu, {0, 2, 1, e0, e6, e5, e2, e3, e4, e1}},
    };
    for (const LeafOrderCase& c : cases) {
        auto processor = std::make_shared<FakeProcessor>();
        processor->SetVendor(c.Vendor, c.MaxLeaf);
        processor->SetSignature(6, 9, 0);
        processor->SetMaxExtLeaf(c.MaxExtLeaf);
        // The result is dropped on purpose: building the object executes the leaves, and the fake
        // records them.
        Identify(processor);
        // std::hex stays in force once set, so it comes after MaxLeaf, which is printed in
        // decimal.
        EXPECT_EQ(processor->Executed, c.Expected) << c.Vendor << " " << c.MaxLeaf << " " << std::hex << c.MaxExtLeaf;
    }
}

TEST(LeafOrder, AmdReadsEveryKnownLeaf) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->SetVendor("AuthenticAMD", 13);
    // 0x00100F22 reads from the low end as stepping 2, model 2 and family 15. The 1 at bit 20
    // belongs to the extended family and is ignored.
    processor->Leaves[1] = CpuidLeaf{0x00100F22, 0x11, 0x22, 0x178BFBFF};
    // These values differ from those of leaf 0x80000005 below, so the checks can tell which of the
    // two leaves ended up in the cache registers.
    processor->Leaves[2] = CpuidLeaf{1, 2, 3, 4};
    processor->SetMaxExtLeaf(0x8000001Bu);
    processor->Leaves[0x80000001u] = CpuidLeaf{0, 0, 0, 0xEFD3FBFF};
    processor->Leaves[0x80000005u] = CpuidLeaf{5, 6, 7, 8};
    processor->Leaves[0x80000006u] = CpuidLeaf{9, 10, 11, 12};
    processor->SetBrand("AMD Phenom(tm) II X4 940 Processor");
    // Held by value, because the ProcessorInfo is a temporary that is gone after this statement.
    const CpuidData data = Identify(processor).GetCpuidData();
    EXPECT_EQ(data.GetName(), "AMD Phenom(tm) II X4 940 Processor");
    EXPECT_EQ(data.GetVendor(), VendorAmd);
    // Extended family and model are not used: family 15 reads 15.
    EXPECT_EQ(data.GetFamily(), 15u);
    EXPECT_EQ(data.GetModel(), 2u);
    EXPECT_EQ(data.GetStepping(), 2u);
    EXPECT_EQ(data.GetSignatureEbx(), 0x11u);
    EXPECT_EQ(data.GetSignatureEcx(), 0x22u);
    EXPECT_EQ(data.GetFeatureFlags(), 0x178BFBFFu);
    EXPECT_EQ(data.GetExtFeatureFlags(), 0xEFD3FBFFu);
    // Leaf 0x80000005 overwrites the descriptors of leaf 2.
    EXPECT_EQ(data.GetCacheEax(), 5u);
    EXPECT_EQ(data.GetCacheEdx(), 8u);
    EXPECT_EQ(data.GetL2CacheEax(), 9u);
    EXPECT_EQ(data.GetL2CacheEbx(), 10u);
    EXPECT_EQ(data.GetL2CacheEcx(), 11u);
    EXPECT_EQ(data.GetL2CacheEdx(), 12u);
}

TEST(Defaults, NoCpuid) {
    auto processor = std::make_shared<FakeProcessor>();
    // A cleared flag means the CPUID instruction cannot be used. The vendor is set all the same,
    // so a leaf read by mistake would show up in the vendor text.
    processor->IdFlag = false;
    processor->SetVendor("GenuineIntel", 2);
    processor->Count = 2;
    const ProcessorInfo info = Identify(processor);
    EXPECT_TRUE(processor->Executed.empty());
    const CpuidData data = info.GetCpuidData();
    EXPECT_FALSE(data.IsCpuidSupported());
    EXPECT_EQ(data.GetVendorText(), "Unknown");
    EXPECT_EQ(data.GetVendor(), VendorUnknown);
    EXPECT_EQ(info.GetName(), "");
    EXPECT_EQ(info.GetFamily(), 0u);
    EXPECT_EQ(info.GetModel(), 0u);
    EXPECT_EQ(info.GetStepping(), 0u);
    EXPECT_EQ(data.GetFeatureFlags(), 0u);
    // The number of processors does not come from CPUID and is known even without it.
    EXPECT_EQ(info.GetCountText(), "2");
    EXPECT_EQ(info.GetSpeedText(), "0");
}

TEST(Defaults, HighestStandardLeafZero) {
    auto processor = std::make_shared<FakeProcessor>();
    // The registers spell a complete "GenuineIntel", but the highest leaf in EAX is 0. The vendor
    // is then not taken over, and the text stays "Unknown".
    processor->Leaves[0] = CpuidLeaf{0, testing::TextRegister("Genu", 0), testing::TextRegister("ineI", 0),
                                     testing::TextRegister("ntel", 0)};
    const CpuidData data = Identify(processor).GetCpuidData();
    EXPECT_EQ(processor->Executed, std::vector<std::uint32_t>{0});
    // CPUID itself works here, which sets this case apart from the one without the instruction
    // although both end with the same vendor and an empty name.
    EXPECT_TRUE(data.IsCpuidSupported());
    EXPECT_EQ(data.GetVendorText(), "Unknown");
    EXPECT_EQ(data.GetName(), "");
}

// ---------------------------------------------------------------------------
// Feature tests
// ---------------------------------------------------------------------------
TEST(Features, EveryBitOfTheMask) {
    CpuidData data;
    // Bits 0, 4 and 23 are set.
    data.SetFeatureFlags(0x00800011);
    data.SetExtFeatureFlags(0x80000000);
    // An empty mask asks for nothing and is always met.
    EXPECT_TRUE(data.HasFeature(0));
    EXPECT_TRUE(data.HasFeature(0x1));
    EXPECT_TRUE(data.HasFeature(0x11));
    EXPECT_TRUE(data.HasFeature(0x00800011));
    // Mask 0x3 asks for bits 0 and 1, and only bit 0 is set. Every bit of the mask has to be
    // present; one match is not enough.
    EXPECT_FALSE(data.HasFeature(0x3));
    EXPECT_FALSE(data.HasFeature(0x2));
    EXPECT_TRUE(data.HasExtFeature(0x80000000));
    EXPECT_FALSE(data.HasExtFeature(0xC0000000));
    EXPECT_TRUE(data.HasExtFeature(0));
}

TEST(Features, NoExtendedLeafAnswersFalse) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->SetVendor("AuthenticAMD", 1);
    processor->SetSignature(6, 1, 0, 0, 0xFFFFFFFF);
    processor->SetMaxExtLeaf(0x80000000u);
    // Filled with ones although the maximum of 0x80000000 puts it out of reach, so a read past the
    // limit would turn the answers below to true.
    processor->Leaves[0x80000001u] = CpuidLeaf{0, 0, 0, 0xFFFFFFFF};
    const CpuidData data = Identify(processor).GetCpuidData();
    EXPECT_TRUE(data.HasFeature(0x80000001));
    // The one is shifted as an unsigned 32-bit value, so bit 31 does not run into the sign bit of
    // an int.
    for (int bit = 0; bit < 32; ++bit) EXPECT_FALSE(data.HasExtFeature(std::uint32_t{1} << bit)) << bit;
    EXPECT_TRUE(data.HasExtFeature(0));
}

// ---------------------------------------------------------------------------
// Copies, count and conversions
// ---------------------------------------------------------------------------
TEST(Copies, AssignAndCopyTakeEveryValue) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->SetVendor("AuthenticAMD", 13);
    // Each register gets a value of its own, so two fields mixed up while copying would be
    // noticed.
    processor->Leaves[1] = CpuidLeaf{0x00000F48, 0x01020304, 0x0A0B0C0D, 0x178BFBFF};
    processor->SetMaxExtLeaf(0x80000006u);
    processor->Leaves[0x80000001u] = CpuidLeaf{0, 0, 0, 0xC0000000};
    processor->Leaves[0x80000006u] = CpuidLeaf{1, 2, 3, 4};
    processor->SetBrand("AMD Athlon(tm) 64");
    processor->Count = 3;
    const ProcessorInfo source = Identify(processor);

    auto other = std::make_shared<FakeProcessor>();
    // Without CPUID target begins with defaults only: not supported, vendor "Unknown", no name.
    // Anything that Assign leaves out would still show them.
    other->IdFlag = false;
    ProcessorInfo target = Identify(other);
    target.Assign(source);
    const ProcessorInfo copy(source);
    // The two addresses have different types, since copy is const and target is not. The cast
    // gives the list a single element type.
    for (const ProcessorInfo* info : {static_cast<const ProcessorInfo*>(&target), &copy}) {
        const CpuidData a = info->GetCpuidData();
        const CpuidData b = source.GetCpuidData();
        EXPECT_EQ(a.IsCpuidSupported(), b.IsCpuidSupported());
        EXPECT_EQ(a.GetVendorText(), b.GetVendorText());
        EXPECT_EQ(a.GetVendor(), VendorAmd);
        EXPECT_EQ(a.GetName(), "AMD Athlon(tm) 64");
        EXPECT_EQ(a.GetSignature(), 0x00000F48u);
        EXPECT_EQ(a.GetSignatureEbx(), 0x01020304u);
        EXPECT_EQ(a.GetSignatureEcx(), 0x0A0B0C0Du);
        EXPECT_EQ(a.GetFeatureFlags(), 0x178BFBFFu);
        EXPECT_EQ(a.GetExtFeatureFlags(), 0xC0000000u);
        EXPECT_EQ(a.GetL2CacheEdx(), 4u);
        EXPECT_EQ(info->GetCountText(), "3");
    }

    target.Assign(target);
    EXPECT_EQ(target.GetName(), "AMD Athlon(tm) 64");
    // A non-const copy, because Assign changes its object; it is then assigned to itself.
    CpuidData data = source.GetCpuidData();
    data.Assign(data);
    EXPECT_EQ(data.GetVendorText(), "AuthenticAMD");

    CpuidRegisters registers;
    registers.SetEax(1);
    registers.SetEbx(2);
    registers.SetEcx(3);
    registers.SetEdx(4);
    CpuidRegisters copied;
    // A new set of registers starts at zero, so the values read after Assign were copied.
    EXPECT_EQ(copied.GetEax(), 0u);
    copied.Assign(registers);
    EXPECT_EQ(copied.GetEcx(), 3u);
    EXPECT_EQ(copied.GetEdx(), 4u);
}

TEST(Count, TextAndNumber) {
    auto processor = std::make_shared<FakeProcessor>();
    processor->Count = 16;
    const ProcessorInfo info = Identify(processor);
    EXPECT_EQ(info.GetCountText(), "16");
    // Starting from -1 shows that GetCount writes its argument as well as returning the number.
    int count = -1;
    EXPECT_EQ(info.GetCount(count), 16);
    EXPECT_EQ(count, 16);
}

}  // namespace
}  // namespace sysinfo
