// The readers behind the Linux sources, on fed file contents.
#include <gtest/gtest.h>

#include "sysinfo/linux_sources.h"

namespace sysinfo::linuxsrc {
namespace {

// Double quotes, single quotes and no quotes around the value all have to give the same kind of
// result: the bare name.
TEST(OsRelease, PrettyName) {
    EXPECT_EQ(PrettyNameFromOsRelease("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"),
              "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(PrettyNameFromOsRelease("PRETTY_NAME='Alpine Linux v3.19'\n"), "Alpine Linux v3.19");
    EXPECT_EQ(PrettyNameFromOsRelease("PRETTY_NAME=Fedora\n"), "Fedora");
    // Once C++ has resolved its own escapes, the input holds backslash-quote and backslash-dollar
    // inside double quotes and ends in a carriage return and line feed. The reader drops each
    // backslash, keeps the character after it and leaves the carriage return out of the name.
    EXPECT_EQ(PrettyNameFromOsRelease("PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"\r\n"), "Say \"hi\" $HOME");
    // The key has to open the line, so an assignment behind a hash sign does not count and the
    // fallback "Linux" is returned.
    EXPECT_EQ(PrettyNameFromOsRelease("# PRETTY_NAME=\"comment\"\nID=debian\n"), "Linux");
    EXPECT_EQ(PrettyNameFromOsRelease(""), "Linux");
    // A key with an empty value is treated like a missing key, so a caller does not get an empty
    // name from it.
    EXPECT_EQ(PrettyNameFromOsRelease("PRETTY_NAME=\"\"\n"), "Linux");
}

TEST(MemInfo, Figures) {
    const std::string text =
        "MemTotal:       16318480 kB\n"
        "MemFree:         1024000 kB\n"
        "MemAvailable:    8159240 kB\n"
        "Buffers:          102400 kB\n"
        "SwapCached:            0 kB\n"
        "SwapTotal:       2097148 kB\n"
        "SwapFree:        2097000 kB\n";
    MemInfoFigures figures;
    ASSERT_TRUE(ParseMemInfo(text, figures));
    // The text gives kB and the struct holds bytes, hence the factor 1024. The ull suffix keeps
    // the product in 64 bits: 16318480 * 1024 is about 16.7 billion and would overflow 32.
    EXPECT_EQ(figures.MemTotal, 16318480ull * 1024);
    EXPECT_EQ(figures.MemAvailable, 8159240ull * 1024);
    EXPECT_EQ(figures.SwapTotal, 2097148ull * 1024);
    EXPECT_EQ(figures.SwapFree, 2097000ull * 1024);

    // Old kernels without MemAvailable.
    ASSERT_TRUE(ParseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 20 kB\nCached: 30 kB\n", figures));
    EXPECT_EQ(figures.MemAvailable, 150ull * 1024);
    // The struct still held 2097148 kB of swap from the first parse. A field whose line is absent
    // must go back to 0, not keep the old figure.
    EXPECT_EQ(figures.SwapTotal, 0u);

    EXPECT_FALSE(ParseMemInfo("", figures));
}

TEST(ProcessStatus, VmSizeAndAddressSpace) {
    // VmPeak comes first and also carries a number, so the reader has to match the whole key to
    // return 8000 and not 10000.
    EXPECT_EQ(VmSizeFromStatus("Name:\tcat\nVmPeak:\t   10000 kB\nVmSize:\t    8000 kB\n"), 8000ull * 1024);
    EXPECT_EQ(VmSizeFromStatus("Name:\tcat\n"), 0u);

    const std::string maps =
        "55d0c0a00000-55d0c0a02000 r--p 00000000 fe:00 123 /usr/bin/cat\n"
        "7ffd1c6f0000-7ffd1c711000 rw-p 00000000 00:00 0                          [stack]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]\n";
    // The stack ends at 0x7ffd1c711000, just under 2^47, and the answer is that whole power of
    // two, not the address itself. The vsyscall page lies far above it and must not raise the
    // result.
    EXPECT_EQ(AddressSpaceFromMaps(maps), 1ull << 47);  // 128 TiB
    // The highest end here is 0xbfa00000, about 3 GiB, which gives the full 4 GiB of a 32-bit
    // address space.
    EXPECT_EQ(AddressSpaceFromMaps("08048000-08050000 r-xp 0 0:0 0\nbf800000-bfa00000 rw-p 0 0:0 0 [stack]\n"),
              1ull << 32);
    EXPECT_EQ(AddressSpaceFromMaps(""), 0u);
}

TEST(MountInfo, DrivesAndTheirTypes) {
    // A line holds mount id, parent id, major:minor, root, mount point and options, then a varying
    // number of optional fields closed by a lone "-", and then type and source. The USB line has
    // two optional fields and the CD line none, so the type can only be found by looking for the
    // separator.
    const std::string text =
        "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
        "23 28 0:22 / /sys rw,relatime - sysfs sysfs rw\n"
        "24 28 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=123k\n"
        "26 24 0:24 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "30 28 8:17 / /media/usb\\040stick rw,relatime shared:5 master:2 - vfat /dev/sdb1 rw\n"
        "31 28 11:0 / /media/cdrom ro,relatime - iso9660 /dev/sr0 ro\n"
        "32 28 0:40 / /mnt/nfs rw,relatime - nfs4 server:/export rw,vers=4.2\n"
        "33 28 0:41 / /mnt/share rw,relatime - cifs //server/share rw\n"
        "34 28 0:42 / /mnt/remote rw,relatime - fuse.sshfs user@host:/ rw\n"
        "35 28 0:45 /@home /home rw,relatime - btrfs /dev/nvme0n1p2 rw\n"
        "36 28 8:1 /etc/hosts /etc/hosts rw,relatime - ext4 /dev/sda1 rw\n"
        "37 28 0:50 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw,lowerdir=x\n"
        "38 28 8:2 / /data rw - ext4 /dev/sda2 rw\n"
        "39 38 0:51 / /data rw - tmpfs tmpfs rw\n"
        "40 23 0:29 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "41 28 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "42 28 0:52 / /mnt/pseudo rw - fuse.lxcfs lxcfs rw\n"
        "garbage line\n";
    MountProbe probe;
    probe.IsRemovable = [](unsigned major, unsigned minor) { return major == 8 && minor == 17; };
    // A container runtime binds single files such as /etc/hosts; a mount point that is no
    // directory is not a drive.
    probe.IsDirectory = [](const std::string& path) { return path != "/etc/hosts"; };
    // btrfs reports an anonymous device number (0:45), so the source path is looked up to learn
    // that a real block device stands behind /home.
    probe.BlockDevice = [](const std::string& path, unsigned& major, unsigned& minor) {
        if (path == "/dev/nvme0n1p2") {
            major = 259;
            minor = 2;
            return true;
        }
        return false;
    };
    const std::vector<MountedDrive> drives = DrivesFromMountInfo(text, probe);
    std::vector<std::string> listed;
    for (const MountedDrive& drive : drives) listed.push_back(drive.MountPoint + "|" + std::to_string(drive.Type));
    // Output is sorted by mount point, and \040 has become a space. Types are 2 removable, 3
    // fixed, 4 network, 5 CD-ROM. /data is absent because a tmpfs is mounted over it, and a tmpfs
    // is no drive. fuse.sshfs counts as network while fuse.lxcfs is dropped, so "fuse" alone
    // decides nothing. The garbage line is skipped without ending the scan.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "/|3",
                          "/home|3",
                          "/media/cdrom|5",
                          "/media/usb stick|2",
                          "/mnt/nfs|4",
                          "/mnt/remote|4",
                          "/mnt/share|4",
                          "/snap/core/1|3",
                      }));
}

// A bind mount shows a volume that is already listed: each volume counts
// once, under its first mount point in mount order. A mount point keeps the
// bytes it has (a line feed too); the file that prints it takes care of them.
TEST(MountInfo, EachVolumeOnceUnderItsFirstMountPoint) {
    const std::string text =
        "28 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "29 28 8:2 / /srv/data rw,relatime - ext4 /dev/sda2 rw\n"
        "30 28 8:2 /logs /var/log/machine rw,relatime - ext4 /dev/sda2 rw\n"
        "31 28 8:1 /home /home rw,relatime - ext4 /dev/sda1 rw\n"
        "32 28 8:2 / /a-bind rw,relatime - ext4 /dev/sda2 rw\n"
        "33 28 0:45 /@ /mnt/pool rw - btrfs /dev/nvme0n1p2 rw\n"
        "34 28 0:45 /@home /mnt/pool-home rw - btrfs /dev/nvme0n1p2 rw\n"
        "35 28 0:40 / /mnt/nfs rw - nfs4 server:/export rw\n"
        "36 28 0:40 /sub /mnt/nfs-sub rw - nfs4 server:/export/sub rw\n"
        "37 28 8:3 / /mnt/new\\012Name:\\040C:\\134 rw - ext4 /dev/sda3 rw\n"
        "38 28 8:4 / /mnt/over rw - ext4 /dev/sda4 rw\n"
        "39 38 8:5 / /mnt/over rw - ext4 /dev/sda5 rw\n"
        "40 28 8:4 / /mnt/under-again rw - ext4 /dev/sda4 rw\n";
    MountProbe probe;
    probe.IsDirectory = [](const std::string&) { return true; };
    // The numbers are written even when the answer is false. The caller may use them only on true;
    // otherwise /dev/sda1 and /dev/sda2 would both become 259:2 and merge into one volume.
    probe.BlockDevice = [](const std::string& path, unsigned& major, unsigned& minor) {
        major = 259;
        minor = 2;
        return path == "/dev/nvme0n1p2";
    };
    const std::vector<MountedDrive> drives = DrivesFromMountInfo(text, probe);
    std::vector<std::string> listed;
    for (const MountedDrive& drive : drives) listed.push_back(drive.MountPoint + "|" + std::to_string(drive.Type));
    // Volume 8:2 stays under /srv/data although /a-bind sorts first, so duplicates go before
    // sorting. sda5 covers sda4 at /mnt/over, which leaves sda4 to appear under /mnt/under-again.
    // Both btrfs subvolumes share one device and count once.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "/|3",
                          "/mnt/new\nName: C:\\|3",
                          "/mnt/nfs|4",
                          "/mnt/over|3",
                          "/mnt/pool|3",
                          "/mnt/under-again|3",
                          "/srv/data|3",
                      }));
}

// An overlay is left out at a Docker path in the drive test above, but as the root it is the only
// drive a container has and is listed as fixed.
TEST(MountInfo, RootOfAContainer) {
    const std::string text =
        "500 400 0:60 / / rw,relatime - overlay overlay rw,lowerdir=/a:/b,upperdir=/c\n"
        "501 500 0:61 / /proc rw - proc proc rw\n"
        "502 500 254:0 /etc/hostname /etc/hostname rw - ext4 /dev/vda rw\n";
    MountProbe probe;
    probe.IsDirectory = [](const std::string& path) { return path != "/etc/hostname"; };
    const std::vector<MountedDrive> drives = DrivesFromMountInfo(text, probe);
    // ASSERT ends the test here on a wrong size, so drives[0] below is not read from an empty
    // vector.
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].MountPoint, "/");
    EXPECT_EQ(drives[0].Type, kDriveFixed);
}

}  // namespace
}  // namespace sysinfo::linuxsrc
