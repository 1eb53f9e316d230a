/*
 * Feeds DriveInfo made-up drives and compares the listed root, type name, total and free space
 * with exact text. A mask picks the drive types, and the constructor fills the list at once
 * through the fake source; Refresh fills it again with a new mask. FourDrives supplies the usual
 * set of letters and Lines flattens the resulting entries to strings, so one comparison covers
 * both content and order. The fake also records which roots had their type queried, which shows
 * what was skipped and not just what was left out of the list.
 */
#include <gtest/gtest.h>

#include "sysinfo/drive_info.h"
#include "tests/sysinfo/fake_sources.h"

namespace sysinfo {
namespace {

using testing::FakeDrive;
using testing::FakeDrives;

std::shared_ptr<FakeDrives> FourDrives() {
    auto drives = std::make_shared<FakeDrives>();
    drives->Drives = {
        FakeDrives::Letter('A', kDriveRemovable, 1474560, 1024),
        FakeDrives::Letter('C', kDriveFixed, 40020664320ull, 10737418240ull),
        FakeDrives::Letter('D', kDriveCdRom, 681574400, 0),
        FakeDrives::Letter('Z', kDriveRemote, 1099511627776ull, 549755813888ull),
    };
    return drives;
}

// Joins the four texts of an entry with "|", which none of the test data contains, so a mismatch
// shows the whole entry at once.
std::vector<std::string> Lines(const DriveInfo& info) {
    std::vector<std::string> lines;
    for (const DriveEntry& entry : info.GetDrives())
        lines.push_back(entry.GetRoot() + "|" + entry.GetTypeName() + "|" + entry.GetTotal() + "|" + entry.GetFree());
    return lines;
}

TEST(DriveInfo, MaskChoosesTypesAndStart) {
    const struct {
        int Mask;
        std::vector<std::string> Expected;
    } cases[] = {
        {IncludeFixed | IncludeNetwork, {"C:\\|Fixed drive|37.27 GB|10.00 GB", "Z:\\|Network drive|1.00 TB|512.00 GB"}},
        {IncludeFixed, {"C:\\|Fixed drive|37.27 GB|10.00 GB"}},
        {IncludeRemovable, {"A:\\|Removable drive|1.41 MB|1.00 KB"}},
        {IncludeCdRom, {"D:\\|CD-ROM drive|650.00 MB|0.00 bytes"}},
        {15,
         {"A:\\|Removable drive|1.41 MB|1.00 KB", "C:\\|Fixed drive|37.27 GB|10.00 GB",
          "D:\\|CD-ROM drive|650.00 MB|0.00 bytes", "Z:\\|Network drive|1.00 TB|512.00 GB"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        const DriveInfo info(c.Mask, FourDrives());
        EXPECT_EQ(Lines(info), c.Expected) << c.Mask;
    }
}

TEST(DriveInfo, FloppyLettersNotEvenLookedAtWithoutRemovable) {
    auto drives = FourDrives();
    // B is a fixed drive here, so its type alone would let it in. It is left out because of its
    // letter: without IncludeRemovable, A and B are passed over before their type is asked.
    drives->Drives.insert(drives->Drives.begin() + 1, FakeDrives::Letter('B', kDriveFixed, 1, 1));
    const DriveInfo info(IncludeFixed | IncludeNetwork, drives);
    // D is asked for its type but then rejected by the mask, so three queries lead to two entries.
    EXPECT_EQ(drives->TypeQueries, (std::vector<std::string>{"C:\\", "D:\\", "Z:\\"}));
    EXPECT_EQ(info.GetDrives().size(), 2u);

    drives->TypeQueries.clear();
    const DriveInfo all(IncludeRemovable | IncludeFixed, drives);
    EXPECT_EQ(drives->TypeQueries.front(), "A:\\");
    // IncludeRemovable brings both letters back into the search, and B is then listed as the fixed
    // drive it is, next to A and C.
    ASSERT_EQ(all.GetDrives().size(), 3u);
    EXPECT_EQ(all.GetDrives()[1].GetRoot(), "B:\\");
}

TEST(DriveInfo, NoRootDirAndUnlistableTypesNeverListed) {
    auto drives = std::make_shared<FakeDrives>();
    drives->Drives = {FakeDrives::Letter('C', kDriveNoRootDir), FakeDrives::Letter('E', kDriveUnknown),
                      FakeDrives::Letter('F', kDriveRamDisk), FakeDrives::Letter('G', 9)};
    // Even with all four mask bits set, these types match none of them.
    const DriveInfo info(15, drives);
    EXPECT_TRUE(info.GetDrives().empty());
}

TEST(DriveInfo, MountPointsAreAllLookedAt) {
    auto drives = std::make_shared<FakeDrives>();
    // LetterIndex keeps its default of -1. Such a root must not be mistaken for one of the first
    // two letters, or it would be skipped here, as the mask lacks IncludeRemovable.
    FakeDrive root;
    root.Root = "/";
    root.Total = 40020664320ull;
    root.Free = 10737418240ull;
    FakeDrive nfs = root;
    nfs.Root = "/mnt/share";
    nfs.Type = kDriveRemote;
    drives->Drives = {root, nfs};
    const DriveInfo info(IncludeFixed | IncludeNetwork, drives);
    EXPECT_EQ(Lines(info), (std::vector<std::string>{"/|Fixed drive|37.27 GB|10.00 GB",
                                                     "/mnt/share|Network drive|37.27 GB|10.00 GB"}));
}

TEST(DriveInfo, SizeQueries) {
    auto drives = std::make_shared<FakeDrives>();
    FakeDrive failing = FakeDrives::Letter('Z', kDriveRemote);
    failing.SizeOk = false;
    // Only the cluster fields are filled, so Total and Free stay 0. The text therefore reveals
    // which of the two queries was used.
    FakeDrive legacy = FakeDrives::Letter('C', kDriveFixed);
    legacy.SectorsPerCluster = 8;
    legacy.BytesPerSector = 512;
    // 8 * 512 * 9770670 = 40020664320, far beyond the 4294967295 that 32 bits can hold.
    legacy.TotalClusters = 9770670;  // 40020664320 bytes: the product needs 64 bits
    legacy.FreeClusters = 2621440;   // 10737418240 bytes
    drives->Drives = {legacy, failing};

    const DriveInfo extended(3, drives);
    // A failed extended query gives a bare "0", distinct from the "0.00 bytes" of a successful
    // query that reports zero.
    EXPECT_EQ(Lines(extended),
              (std::vector<std::string>{"C:\\|Fixed drive|0.00 bytes|0.00 bytes", "Z:\\|Network drive|0|0"}));

    drives->HasEx = false;
    const DriveInfo older(3, drives);
    // With the older query a failure reads "0.00 bytes", so the two paths differ in their failure
    // text as well.
    EXPECT_EQ(Lines(older), (std::vector<std::string>{"C:\\|Fixed drive|37.27 GB|10.00 GB",
                                                      "Z:\\|Network drive|0.00 bytes|0.00 bytes"}));
}

TEST(DriveInfo, LibraryThatCannotBeLoadedLeavesTheList) {
    auto drives = FourDrives();
    drives->CloseResult = 5;
    DriveInfo info(3, drives);
    // Refresh passes on the result of Close when the source could be opened, and returns 0 when it
    // could not.
    EXPECT_EQ(info.Refresh(3), 5);
    drives->OpenOk = false;
    EXPECT_EQ(info.Refresh(15), 0);
    // The mask 15 would have listed four drives. Two remain because the failed Open left the
    // earlier list alone.
    EXPECT_EQ(info.GetDrives().size(), 2u);

    const DriveInfo empty(3, drives);
    EXPECT_TRUE(empty.GetDrives().empty());
}

// Covers every value from 0 to 6 and one beyond. Value 0 reads "Unknown drive", whereas 1 and
// values out of range read "Unknown".
TEST(DriveInfo, TypeNames) {
    EXPECT_EQ(DriveInfo::TypeNameOf(0), "Unknown drive");
    EXPECT_EQ(DriveInfo::TypeNameOf(1), "Unknown");
    EXPECT_EQ(DriveInfo::TypeNameOf(2), "Removable drive");
    EXPECT_EQ(DriveInfo::TypeNameOf(3), "Fixed drive");
    EXPECT_EQ(DriveInfo::TypeNameOf(4), "Network drive");
    EXPECT_EQ(DriveInfo::TypeNameOf(5), "CD-ROM drive");
    EXPECT_EQ(DriveInfo::TypeNameOf(6), "RAM disk");
    EXPECT_EQ(DriveInfo::TypeNameOf(7), "Unknown");
}

TEST(DriveEntry, NewEntryCopiesAndAssign) {
    DriveEntry entry;
    EXPECT_EQ(entry.GetType(), 0);
    // A new entry has type 0 but the name "Unknown", not the "Unknown drive" that TypeNameOf(0)
    // returns.
    EXPECT_EQ(entry.GetTypeName(), "Unknown");
    EXPECT_EQ(entry.GetRoot(), "");
    EXPECT_EQ(entry.GetTotal(), "");
    EXPECT_EQ(entry.GetFree(), "");

    entry.SetType(3);
    entry.SetTypeName("Fixed drive");
    entry.SetRoot("C:\\");
    entry.SetTotal("1.00 GB");
    entry.SetFree("2.00 MB");
    DriveEntry copy;
    copy.Assign(entry);
    EXPECT_EQ(copy.GetType(), 3);
    EXPECT_EQ(copy.GetTypeName(), "Fixed drive");
    EXPECT_EQ(copy.GetRoot(), "C:\\");
    EXPECT_EQ(copy.GetTotal(), "1.00 GB");
    EXPECT_EQ(copy.GetFree(), "2.00 MB");
    // Assigning an entry to itself must keep its texts, and the same goes for a whole list below.
    copy.Assign(copy);
    EXPECT_EQ(copy.GetRoot(), "C:\\");

    const DriveInfo source(3, FourDrives());
    auto none = std::make_shared<FakeDrives>();
    DriveInfo target(3, none);
    target.Assign(source);
    EXPECT_EQ(Lines(target), Lines(source));
    target.Assign(target);
    EXPECT_EQ(target.GetDrives().size(), 2u);
}

}  // namespace
}  // namespace sysinfo
