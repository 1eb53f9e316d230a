// The clock series with a fed millisecond timer and time-stamp counter.
#include <gtest/gtest.h>

#include "portable/text.h"
#include "sysinfo/processor_info.h"
#include "tests/sysinfo/fake_sources.h"

namespace sysinfo {
namespace {

using testing::FakeClock;
using testing::FakeProcessor;

// Bundles the two fakes behind one ProcessorInfo. They are held by shared_ptr, so a test can still
// read their counters and events after the measurement. The defaults, Intel family 6, are a
// processor whose clock does get measured.
struct Machine {
    std::shared_ptr<FakeProcessor> Processor = std::make_shared<FakeProcessor>();
    std::shared_ptr<FakeClock> Clock = std::make_shared<FakeClock>();

    Machine(const char* vendor = "GenuineIntel", std::uint32_t family = 6) {
        Processor->SetVendor(vendor, 1);
        Processor->SetSignature(family, 8, 1);
    }
    // The readings must be queued before the constructor runs, since passing true makes it measure
    // at once.
    ProcessorInfo Measure(const std::vector<std::uint32_t>& megahertz) {
        Processor->FeedMeasurements(megahertz);
        return ProcessorInfo(true, Processor, Clock);
    }
};

struct SeriesCase {
    const char* What;
    std::vector<std::uint32_t> Results;
    const char* SpeedText;
    // Measurements taken before the series stops. Each one reads the time-stamp counter twice, so
    // the fake must count double this number.
    int Measurements;
};

// A series ends at the first zero or at two equal neighbours, and takes ten measurements at the
// most. The tenth is never accepted, even when it equals the ninth. "0" without a unit means no
// clock was obtained, while "0 MHz" is a measured zero. In the second case the trailing 7 stays
// unread.
TEST(ClockSeries, Rules) {
    const SeriesCase cases[] = {
        {"equal pair", {2400, 2400}, "2400 MHz", 2},
        {"equal after a change", {2399, 2401, 2401, 7}, "2401 MHz", 3},
        {"first result zero", {0}, "0 MHz", 1},
        {"never equal", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "0", 10},
        {"tenth equals ninth", {1, 2, 3, 4, 5, 6, 7, 8, 9, 9}, "0", 10},
        {"ninth equals eighth", {1, 2, 3, 4, 5, 6, 7, 8, 8}, "8 MHz", 9},
    };
    for (const SeriesCase& c : cases) {
        Machine machine;
        const ProcessorInfo info = machine.Measure(c.Results);
        EXPECT_EQ(info.GetSpeedText(), c.SpeedText) << c.What;
        EXPECT_EQ(machine.Processor->TimeStampReads, 2 * c.Measurements) << c.What;
        int speed = -1;
        EXPECT_EQ(info.GetSpeed(speed), platform::AsciiToInt(c.SpeedText)) << c.What;
        EXPECT_EQ(speed, platform::AsciiToInt(c.SpeedText)) << c.What;
    }
}

// With no readings queued the fake repeats LastTimeStamp, so the difference is 0 and the series
// stops after one measurement, which is two reads.
TEST(ClockSeries, CounterThatDoesNotAdvance) {
    Machine machine;
    machine.Processor->LastTimeStamp = 0xDEADBEEF;  // every reading the same
    const ProcessorInfo info(true, machine.Processor, machine.Clock);
    EXPECT_EQ(info.GetSpeedText(), "0 MHz");
    EXPECT_EQ(machine.Processor->TimeStampReads, 2);
}

TEST(ClockSeries, PriorityRaisedAroundTheSeriesAndRestored) {
    Machine machine;
    machine.Clock->Priority = 32;
    const ProcessorInfo info = machine.Measure({3000, 3000});
    // One raise and one restore enclose the whole series, not each measurement, and the restored
    // value is the one read beforehand.
    EXPECT_EQ(machine.Clock->Events, (std::vector<std::string>{"get", "raise", "restore 32"}));
    EXPECT_EQ(info.GetSpeedText(), "3000 MHz");

    Machine failing;
    // No two results agree here, yet the priority still goes back to the fake's default of 7.
    failing.Measure({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(failing.Clock->Events, (std::vector<std::string>{"get", "raise", "restore 7"}));
}

TEST(ClockSeries, OnlyIntelAboveFamilyFourAndAmdAboveFive) {
    struct Case {
        const char* Vendor;
        std::uint32_t Family;
        bool Measured;
    };
    const Case cases[] = {
        {"GenuineIntel", 4, false}, {"GenuineIntel", 5, true},  {"GenuineIntel", 15, true},
        {"AuthenticAMD", 5, false}, {"AuthenticAMD", 6, true},  {"AuthenticAMD", 15, true},
        {"CyrixInstead", 6, false}, {"CentaurHauls", 6, false}, {"Unknown", 6, false},
    };
    for (const Case& c : cases) {
        Machine machine(c.Vendor, c.Family);
        const ProcessorInfo info = machine.Measure({500, 500});
        EXPECT_EQ(info.GetSpeedText(), c.Measured ? "500 MHz" : "0") << c.Vendor << " " << c.Family;
        // An excluded processor must leave the timer and the priority untouched, not merely show
        // "0".
        EXPECT_EQ(machine.Clock->Reads > 0, c.Measured) << c.Vendor << " " << c.Family;
        EXPECT_EQ(machine.Clock->Events.empty(), !c.Measured);
    }
}

TEST(ClockSeries, NotMeasuredWhenNotAsked) {
    Machine machine;
    machine.Processor->FeedMeasurements({1000, 1000});
    const ProcessorInfo info(false, machine.Processor, machine.Clock);
    EXPECT_EQ(info.GetSpeedText(), "0");
    EXPECT_EQ(machine.Clock->Reads, 0);
}

TEST(ClockSeries, FailedSeriesKeepsTheEarlierClock) {
    Machine machine;
    ProcessorInfo info = machine.Measure({1800, 1800});
    ASSERT_EQ(info.GetSpeedText(), "1800 MHz");
    // The first series used up both of its readings, so this one starts with the newly queued
    // values. None of them agree, and the failure must not overwrite the stored 1800.
    machine.Processor->FeedMeasurements({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    info.MeasureClock();
    EXPECT_EQ(info.GetSpeedText(), "1800 MHz");
}

TEST(ClockOnce, WindowStartsAfterATickAndEndsPastFiveHundred) {
    Machine machine;
    ProcessorInfo info(false, machine.Processor, machine.Clock);
    // The clock is the tick difference divided by 500000, for a window of about 500 ms: 1250000000
    // / 500000 = 2500 MHz.
    machine.Processor->TimeStamps = {1000, 1000 + 1250000000};
    machine.Clock->Now = 100;
    EXPECT_EQ(info.MeasureClockOnce(), 2500u);
    // t0 = 100, t1 = 102 (more than 1 ms past t0), end = 603 (more than 500 past t1).
    EXPECT_EQ(machine.Clock->Reads, 1 + 2 + 501);
    EXPECT_EQ(machine.Clock->Now, 604u);
}

TEST(ClockOnce, CoarseTimer) {
    Machine machine;
    ProcessorInfo info(false, machine.Processor, machine.Clock);
    machine.Clock->Step = 16;  // a 16 ms tick
    machine.Processor->TimeStamps = {0, 999999};
    EXPECT_EQ(info.MeasureClockOnce(), 1u);  // the remainder is dropped
    // t0 = 0, t1 = 16, end = 528.
    EXPECT_EQ(machine.Clock->Reads, 1 + 1 + 32);
}

TEST(ClockOnce, TimerWrapGivesTheSameWindow) {
    // The starts put the wrap between t0 and t1, inside the window, and just after its end at
    // 0xFFFFFFF7; the last one crosses the sign bit instead. Elapsed time must therefore come from
    // unsigned subtraction, which gives 504 reads every time.
    for (std::uint32_t start : {0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFFFE00u, 0x7FFFFF00u}) {
        Machine machine;
        ProcessorInfo info(false, machine.Processor, machine.Clock);
        machine.Clock->Now = start;
        machine.Processor->TimeStamps = {5, 5 + 1000000000};
        EXPECT_EQ(info.MeasureClockOnce(), 2000u) << std::hex << start;
        EXPECT_EQ(machine.Clock->Reads, 504) << std::hex << start;
    }
}

TEST(ClockOnce, CounterDifferenceTakenOverThirtyTwoBits) {
    Machine machine;
    ProcessorInfo info(false, machine.Processor, machine.Clock);
    // The low 32 bits wrap between the readings: the difference stays right.
    machine.Processor->TimeStamps = {0x1FFFFFF00ull, 0x1FFFFFF00ull + 1500000000ull};
    EXPECT_EQ(info.MeasureClockOnce(), 3000u);
    // 2^32 ticks or more in the window wrap around: 5e9 ticks read as 705032704.
    machine.Processor->TimeStamps = {0, 5000000000ull};
    EXPECT_EQ(info.MeasureClockOnce(), 1410u);
}

}  // namespace
}  // namespace sysinfo
