// Sources that give the collectors exact values and record what was asked.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sysinfo/system_sources.h"

namespace sysinfo::testing {

// Packs up to four bytes of text, lowest byte first, as CPUID lays out text.
inline std::uint32_t TextRegister(const std::string& text, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4 && offset + i < text.size(); ++i)
        value |= std::uint32_t{static_cast<unsigned char>(text[offset + i])} << (8 * i);
    return value;
}

// Nothing is masked, so model and stepping must stay within 0 to 15 or they spill into the next
// field. Family 6, model 8, stepping 1 gives 0x681.
inline std::uint32_t Signature(std::uint32_t family, std::uint32_t model, std::uint32_t stepping) {
    return (family << 8) | (model << 4) | stepping;
}

// Answers CPUID from a table and the time-stamp counter from a queue, and records the leaves asked
// for. The Set methods fill one leaf or one group of leaves each and replace what was there.
class FakeProcessor : public ProcessorSource {
public:
    bool IdFlag = true;
    std::uint32_t Count = 4;
    std::map<std::uint32_t, CpuidLeaf> Leaves;
    std::vector<std::uint32_t> Executed;
    // Time-stamp counter readings in order; once used up the last one repeats.
    std::deque<std::uint64_t> TimeStamps;
    std::uint64_t LastTimeStamp = 0;
    int TimeStampReads = 0;

    bool CanToggleIdFlag() override { return IdFlag; }
    CpuidLeaf ExecuteCpuid(std::uint32_t leaf) override {
        Executed.push_back(leaf);
        const auto found = Leaves.find(leaf);
        // A leaf nobody set reads as an empty CpuidLeaf and is still recorded in Executed.
        return found != Leaves.end() ? found->second : CpuidLeaf{};
    }
    std::uint64_t ExecuteRdtsc() override {
        ++TimeStampReads;
        if (!TimeStamps.empty()) {
            // Remembered so that the last reading can repeat once the queue is empty. A test may
            // also set it directly to get a counter that stands still.
            LastTimeStamp = TimeStamps.front();
            TimeStamps.pop_front();
        }
        return LastTimeStamp;
    }
    std::uint32_t ProcessorCount() override { return Count; }

    // Leaf 0: highest standard leaf and the vendor text (EBX, EDX, ECX).
    void SetVendor(const std::string& vendor, std::uint32_t maxLeaf) {
        // The middle four letters go last because the leaf holds ECX before EDX, while the vendor
        // text runs EBX, EDX, ECX: "Genu", "ntel", "ineI" in storage order.
        Leaves[0] = CpuidLeaf{maxLeaf, TextRegister(vendor, 0), TextRegister(vendor, 8), TextRegister(vendor, 4)};
    }
    void SetSignature(std::uint32_t family, std::uint32_t model, std::uint32_t stepping, std::uint32_t ebx = 0,
                      std::uint32_t features = 0) {
        Leaves[1] = CpuidLeaf{Signature(family, model, stepping), ebx, 0, features};
    }
    // SetBrand does not touch this leaf, so a test sets the highest extended leaf separately.
    void SetMaxExtLeaf(std::uint32_t maxExt) { Leaves[0x80000000u] = CpuidLeaf{maxExt, 0, 0, 0}; }
    void SetBrand(const std::string& brand) {
        // Three leaves of 16 bytes hold 48 characters. A shorter brand is filled up with zero
        // bytes and a longer one is cut off.
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::size_t base = i * 16;
            Leaves[0x80000002u + i] = CpuidLeaf{TextRegister(brand, base), TextRegister(brand, base + 4),
                                                TextRegister(brand, base + 8), TextRegister(brand, base + 12)};
        }
    }
    // Counter readings that make the measurements give exactly these MHz values.
    void FeedMeasurements(const std::vector<std::uint32_t>& megahertz) {
        std::uint64_t start = 0x12345678;
        for (std::uint32_t value : megahertz) {
            TimeStamps.push_back(start);
            // The 499999 extra ticks are the most that the division by 500000 still drops: 2400
            // gives 1200499999 ticks, which divides down to 2400. Widening the value first keeps
            // the product from overflowing 32 bits.
            TimeStamps.push_back(start + std::uint64_t{value} * 500000u + 499999u);
            // Gives each pair another starting point. It may lie below the previous pair's end,
            // which does no harm as only the difference within a pair counts.
            start += 1000000007u;
        }
    }
};

// Time moves only when it is read, by Step each time, so a waiting loop ends after a predictable
// number of reads. With Step 0 such a loop would never end.
class FakeClock : public ClockSource {
public:
    std::uint32_t Now = 0;
    std::uint32_t Step = 1;
    int Reads = 0;
    std::int64_t Priority = 7;
    std::vector<std::string> Events;

    std::uint32_t Milliseconds() override {
        ++Reads;
        const std::uint32_t value = Now;
        // Advances after the value is taken, so the first read returns Now as the test set it. The
        // unsigned sum wraps to 0 past 0xFFFFFFFF, like a 32-bit millisecond timer.
        Now += Step;
        return value;
    }
    std::int64_t GetPriority() override {
        Events.push_back("get");
        return Priority;
    }
    // Priority itself stays unchanged; the order of the calls is judged from Events.
    void RaisePriority() override { Events.push_back("raise"); }
    void RestorePriority(std::int64_t saved) override { Events.push_back("restore " + std::to_string(saved)); }
};

class FakeOs : public OsVersionSource {
public:
    bool Ok = true;
    OsVersionData Data;
    int Queries = 0;
    bool Query(OsVersionData& data) override {
        ++Queries;
        // On failure the caller's data is left as it was, so a test can tell whether the caller
        // relies on it anyway.
        if (Ok) data = Data;
        return Ok;
    }
};

class FakeMemory : public MemorySource {
public:
    MemoryStatus Status;
    std::function<void()> OnQuery;
    MemoryStatus Query() override {
        // Runs before Status is copied, so the callback can still change what this query returns.
        // The check is needed because calling an empty std::function throws.
        if (OnQuery) OnQuery();
        return Status;
    }
};

// Each step can be made to fail on its own, and a failing step leaves its output argument
// untouched. Calls keeps the order of the steps, including the name passed to the look-up.
class FakeSocket : public SocketSource {
public:
    bool StartupOk = true;
    SocketLayerData Data;
    bool HostNameOk = true;
    std::string Name = "machine-7";
    bool HostRecord = true;
    std::vector<HostAddress> Addresses = {{10, 0, 0, 5}, {192, 168, 1, 7}};
    std::vector<std::string> Calls;
    std::uint16_t Requested = 0;

    bool Startup(std::uint16_t versionRequested, SocketLayerData& data) override {
        Calls.push_back("startup");
        Requested = versionRequested;
        if (StartupOk) data = Data;
        return StartupOk;
    }
    void Cleanup() override { Calls.push_back("cleanup"); }
    bool GetHostName(std::string& name) override {
        Calls.push_back("gethostname");
        if (HostNameOk) name = Name;
        return HostNameOk;
    }
    bool GetHostAddresses(const std::string& name, std::vector<HostAddress>& addresses) override {
        Calls.push_back("lookup " + name);
        if (HostRecord) addresses = Addresses;
        return HostRecord;
    }

    // A Windows Sockets 2.2 implementation asked for 2.0.
    static SocketLayerData WinsockData() {
        SocketLayerData data;
        // The low byte is the major version and the high byte the minor one, so 0x0002 is 2.0 and
        // 0x0202 is 2.2.
        data.Version = 0x0002;
        data.HighVersion = 0x0202;
        data.Description = "WinSock 2.0";
        data.SystemStatus = "Running";
        data.MaxSockets = 0;
        data.MaxUdpDatagram = 0;
        return data;
    }
};

// Holds the answers for both size queries independently: Total and Free for the extended one, the
// cluster fields for the older one. SizeOk set to false makes both fail. A LetterIndex of -1 marks
// a root without a drive letter.
struct FakeDrive {
    std::string Root;
    int LetterIndex = -1;
    int Type = kDriveFixed;
    bool SizeOk = true;
    std::uint64_t Total = 0;
    std::uint64_t Free = 0;
    // Older query
    std::uint32_t SectorsPerCluster = 0;
    std::uint32_t BytesPerSector = 0;
    std::uint32_t FreeClusters = 0;
    std::uint32_t TotalClusters = 0;
};

class FakeDrives : public DriveSource {
public:
    bool OpenOk = true;
    bool HasEx = true;
    int CloseResult = 1;
    std::vector<FakeDrive> Drives;
    std::vector<std::string> TypeQueries;

    bool Open() override { return OpenOk; }
    int Close() override { return CloseResult; }
    std::vector<DriveRoot> ListDrives() override {
        std::vector<DriveRoot> roots;
        for (const FakeDrive& drive : Drives) roots.push_back(DriveRoot{drive.Root, drive.LetterIndex});
        return roots;
    }
    int DriveTypeOf(const std::string& root) override {
        // Recorded before the look-up, so roots that do not exist show up in the list too.
        TypeQueries.push_back(root);
        const FakeDrive* drive = Find(root);
        return drive ? drive->Type : kDriveNoRootDir;
    }
    bool HasFreeSpaceEx() override { return HasEx; }
    bool QueryFreeSpaceEx(const std::string& root, std::uint64_t& totalBytes, std::uint64_t& totalFreeBytes) override {
        const FakeDrive* drive = Find(root);
        if (!drive || !drive->SizeOk) return false;
        totalBytes = drive->Total;
        totalFreeBytes = drive->Free;
        return true;
    }
    bool QueryFreeSpace(const std::string& root, std::uint32_t& sectorsPerCluster, std::uint32_t& bytesPerSector,
                        std::uint32_t& freeClusters, std::uint32_t& totalClusters) override {
        const FakeDrive* drive = Find(root);
        if (!drive || !drive->SizeOk) return false;
        sectorsPerCluster = drive->SectorsPerCluster;
        bytesPerSector = drive->BytesPerSector;
        freeClusters = drive->FreeClusters;
        totalClusters = drive->TotalClusters;
        return true;
    }

    // A drive letter of Windows.
    static FakeDrive Letter(char letter, int type, std::uint64_t total = 0, std::uint64_t free = 0) {
        FakeDrive drive;
        // 'C' gives the root "C:\" and index 2. The index is counted from 'A', so the letter has
        // to be upper case.
        drive.Root = std::string(1, letter) + ":\\";
        drive.LetterIndex = letter - 'A';
        drive.Type = type;
        drive.Total = total;
        drive.Free = free;
        return drive;
    }

private:
    // Returns the first match, or null for an unknown root. The pointer goes into Drives and is
    // valid only until that vector changes.
    const FakeDrive* Find(const std::string& root) const {
        for (const FakeDrive& drive : Drives)
            if (drive.Root == root) return &drive;
        return nullptr;
    }
};

// A complete set of fed sources.
struct FakeSystem {
    std::shared_ptr<FakeProcessor> Processor = std::make_shared<FakeProcessor>();
    std::shared_ptr<FakeClock> Clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeOs> Os = std::make_shared<FakeOs>();
    std::shared_ptr<FakeMemory> Memory = std::make_shared<FakeMemory>();
    std::shared_ptr<FakeSocket> Socket = std::make_shared<FakeSocket>();
    std::shared_ptr<FakeDrives> Drives = std::make_shared<FakeDrives>();

    // The result shares the fakes with this struct, so values changed after this call still reach
    // the code under test, and its calls can be read back here. Putting a new object into a member
    // afterwards has no effect on sources already handed out.
    SystemSources Sources() const {
        SystemSources sources;
        sources.Processor = Processor;
        sources.Clock = Clock;
        sources.Os = Os;
        sources.Memory = Memory;
        sources.Socket = Socket;
        sources.Drives = Drives;
        return sources;
    }
};

}  // namespace sysinfo::testing
