// The enumeration rules that a store file cannot provoke: a key that changes
// while it is read, and failing registry calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "incident/machine_values.h"

namespace {

using incident::MachineReadEnd;
using incident::MachineValues;
using platform::RegResult;

struct FakeValue {
    std::string Name;
    std::uint32_t Type;
    std::vector<unsigned char> Data;
};

// One request as the enumeration made it, so that a test can check which index was asked for and
// how large the buffers were.
struct EnumCall {
    std::uint32_t Index;
    std::size_t NameCapacity;
    std::size_t DataCapacity;
};

// A key with the answers of the registry: MoreData when the name (with its
// terminator) or the data does not fit into the capacities offered.
class FakeKey {
public:
    std::vector<FakeValue> Values;
    // The sizes QueryInfo reports; the first one before any others.
    std::vector<platform::RegKeyInfo> Reports;
    bool QueryFails = false;
    bool AlwaysMoreData = false;
    int ErrorAtIndex = -1;

    int QueryCalls = 0;
    std::vector<EnumCall> Calls;

    // The n-th successful query gets the n-th report, and the last report repeats after that. Two
    // different reports thus play a key that grew between two measurements. A failed query is not
    // counted.
    bool QueryInfo(platform::RegKeyInfo& info) {
        if (QueryFails) return false;
        const std::size_t n = std::size_t(QueryCalls++);
        info = Reports.empty() ? platform::RegKeyInfo{} : Reports[n < Reports.size() ? n : Reports.size() - 1];
        return true;
    }

    RegResult EnumValue(std::uint32_t index, std::size_t nameCapacity, std::size_t dataCapacity, std::string& name,
                        std::uint32_t& type, std::vector<unsigned char>& data) {
        // Recorded before any answer is chosen, so refused and failed requests count as well.
        Calls.push_back({index, nameCapacity, dataCapacity});
        // Turns an enumeration that never ends into a failed test instead of a hanging one.
        if (Calls.size() > 1000) return RegResult::Error;  // a runaway loop
        if (int(index) == ErrorAtIndex) return RegResult::Error;
        if (index >= Values.size()) return RegResult::NoMoreItems;
        const FakeValue& v = Values[index];
        // "SerialNumber" has 12 characters and so needs a capacity of 13. On MoreData the output
        // arguments stay untouched.
        if (AlwaysMoreData || v.Name.size() + 1 > nameCapacity || v.Data.size() > dataCapacity) {
            return RegResult::MoreData;
        }
        name = v.Name;
        type = v.Type;
        data = v.Data;
        return RegResult::Ok;
    }
};

// 10 as a DWORD in memory, lowest byte first.
const std::vector<unsigned char> kTen = {0x0a, 0, 0, 0};
const std::vector<unsigned char> kSeven = {0x07, 0, 0, 0};

// Sets the texts to "Unknown" before the enumeration, so a slot it never filled can be recognised
// afterwards.
MachineValues Fresh() {
    MachineValues values;
    values.Texts.fill("Unknown");
    return values;
}

TEST(MachineValueEnumeration, BuffersAreOneLargerThanReported) {
    FakeKey key;
    key.Values = {{"SerialNumber", platform::kRegDword, kTen}};
    key.Reports = {{1, 12, 4}};
    MachineValues values = Fresh();
    EXPECT_EQ(incident::detail::EnumerateMachineValues(key, values), MachineReadEnd::Complete);
    EXPECT_EQ(values.Texts[incident::kSerialNumber], "10");
    // One call for the value and one that is answered with NoMoreItems, which is how the
    // enumeration learns that it is done.
    ASSERT_EQ(key.Calls.size(), 2u);
    EXPECT_EQ(key.Calls[0].NameCapacity, 13u);
    EXPECT_EQ(key.Calls[0].DataCapacity, 5u);
    EXPECT_EQ(key.QueryCalls, 1);
}

TEST(MachineValueEnumeration, MoreDataMeasuresAgainAndRepeatsTheSameIndex) {
    // A longer value arrived after the key was measured.
    FakeKey key;
    key.Values = {{"PrintCounter", platform::kRegDword, kSeven},
                  {"WorkingHoursCounter", platform::kRegDword, {0x20, 0x1c, 0, 0}}};
    // PrintCounter fits into the first capacity of 12 + 1 = 13, but WorkingHoursCounter has 19
    // characters and needs 20. The calls are therefore index 0, index 1 refused, index 1 again
    // after the second query, and index 2 for the end. Moving on after the refusal would lose the
    // value; starting over would read the first one twice.
    key.Reports = {{2, 12, 4}, {2, 19, 4}};
    MachineValues values = Fresh();
    EXPECT_EQ(incident::detail::EnumerateMachineValues(key, values), MachineReadEnd::Complete);
    EXPECT_EQ(values.Texts[incident::kPrintCounter], "7");
    EXPECT_EQ(values.Texts[incident::kWorkingHoursCounter], "2");
    EXPECT_EQ(key.QueryCalls, 2);
    ASSERT_EQ(key.Calls.size(), 4u);
    EXPECT_EQ(key.Calls[1].Index, 1u);
    EXPECT_EQ(key.Calls[2].Index, 1u);
    EXPECT_EQ(key.Calls[2].NameCapacity, 20u);
}

TEST(MachineValueEnumeration, BuffersGrowEvenWhenTheKeyReportsNoLargerSizes) {
    FakeKey key;
    key.Values = {{"OptionWord3", platform::kRegDword, kTen}};
    // The sizes reported stay too small for good, as the name needs 12 and the data 4. The buffers
    // have to grow on their own, or each repeat would fail in the same way.
    key.Reports = {{1, 2, 1}};
    MachineValues values = Fresh();
    EXPECT_EQ(incident::detail::EnumerateMachineValues(key, values), MachineReadEnd::Complete);
    EXPECT_EQ(values.Texts[incident::kOptionWord3], "10");
}

TEST(MachineValueEnumeration, EndlessMoreDataIsAFailure) {
    FakeKey key;
    key.Values = {{"SerialNumber", platform::kRegDword, kTen}};
    key.Reports = {{1, 12, 4}};
    key.AlwaysMoreData = true;
    MachineValues values = Fresh();
    EXPECT_EQ(incident::detail::EnumerateMachineValues(key, values), MachineReadEnd::EnumFailed);
    // The first attempt comes on top of the permitted enlargements, hence the 1.
    EXPECT_LE(key.Calls.size(), std::size_t(incident::detail::kMaxEnlargements) + 1);
    EXPECT_EQ(values.Texts[incident::kSerialNumber], "Unknown");
}

TEST(MachineValueEnumeration, EnumerationErrorKeepsWhatWasRead) {
    FakeKey key;
    key.Values = {{"SerialNumber", platform::kRegDword, kTen}, {"PrintCounter", platform::kRegDword, kSeven}};
    key.Reports = {{2, 12, 4}};
    // The error hits the second value, after the first has been stored. The result is a failure,
    // yet the text already read is kept.
    key.ErrorAtIndex = 1;
    MachineValues values = Fresh();
    EXPECT_EQ(incident::detail::EnumerateMachineValues(key, values), MachineReadEnd::EnumFailed);
    EXPECT_EQ(values.Texts[incident::kSerialNumber], "10");
    EXPECT_EQ(values.Texts[incident::kPrintCounter], "Unknown");
}

TEST(MachineValueEnumeration, KeyThatCannotBeQueriedIsAFailure) {
    FakeKey key;
    key.Values = {{"SerialNumber", platform::kRegDword, kTen}};
    key.QueryFails = true;
    MachineValues values = Fresh();
    EXPECT_EQ(incident::detail::EnumerateMachineValues(key, values), MachineReadEnd::EnumFailed);
    // Without sizes there is nothing to allocate by, so no value is requested.
    EXPECT_TRUE(key.Calls.empty());
    EXPECT_EQ(values.Texts[incident::kSerialNumber], "Unknown");
}

TEST(MachineValueEnumeration, LongerDwordIsAFailure) {
    FakeKey key;
    key.Values = {{"SerialNumber", platform::kRegDword, {1, 0, 0, 0, 0}},
                  {"PrintCounter", platform::kRegDword, kSeven}};
    // The report admits five bytes, so the data fits and is delivered. The failure then comes from
    // the length check and not from MoreData, and it ends the reading before PrintCounter.
    key.Reports = {{2, 12, 5}};
    MachineValues values = Fresh();
    EXPECT_EQ(incident::detail::EnumerateMachineValues(key, values), MachineReadEnd::WrongSize);
    EXPECT_EQ(values.Texts[incident::kSerialNumber], "Unknown");
    EXPECT_EQ(values.Texts[incident::kPrintCounter], "Unknown");
}

}  // namespace
