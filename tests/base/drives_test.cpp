// Drive letters from mountinfo tables, the drive of a real folder, and free space.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/base/drives.h"
#include "platform/base/folders.h"
#include "temp_dir.h"

namespace {

// A machine with a system disk, a second data disk mounted below /srv, a USB disk with a
// blank in its mount point, a bind mount of the data disk, and pseudo filesystems.
const char kMountInfo[] =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "22 27 0:21 / /sys rw,relatime - sysfs sysfs rw\n"
    "23 27 0:6 / /dev rw,relatime - devtmpfs devtmpfs rw,size=1k\n"
    "25 23 0:23 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
    "27 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 27 8:17 /video /home/user/video rw,relatime shared:7 - xfs /dev/sdb1 rw\n"
    "41 27 8:17 / /srv/disk2 rw,relatime shared:7 - xfs /dev/sdb1 rw\n"
    "42 27 8:33 / /media/usb\\040stick rw,nosuid master:3 - vfat /dev/sdc1 rw\n"
    "43 27 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
    "44 27 0:41 / /mnt/share rw - nfs4 server:/share rw\n"
    "45 27 8:49 / /boot/efi rw - vfat /dev/sdd1 rw\n"
    "garbage line\n";

TEST(Drives, LettersFromMountInfo) {
    const dev_t root = makedev(8, 1);
    plat::Drives d = plat::Drives::FromMountInfo(kMountInfo, root);
    ASSERT_EQ(d.list().size(), 4u);
    struct Want {
        char letter;
        const char* mountPoint;
        const char* type;
        dev_t device;
    } want[] = {
        {'C', "/", "ext4", makedev(8, 1)},
        {'D', "/boot/efi", "vfat", makedev(8, 49)},
        {'E', "/media/usb stick", "vfat", makedev(8, 33)},
        {'F', "/srv/disk2", "xfs", makedev(8, 17)},  // the whole disk, not the bind mount
    };
    for (size_t i = 0; i < 4; ++i) {
        const plat::Drive& got = d.list()[i];
        EXPECT_EQ(got.letter, want[i].letter);
        EXPECT_EQ(got.mountPoint, want[i].mountPoint);
        EXPECT_EQ(got.fsType, want[i].type);
        EXPECT_EQ(got.device, want[i].device);
    }
    EXPECT_EQ(d.DriveOfDevice(makedev(8, 17)), 'F');
    EXPECT_EQ(d.DriveOfDevice(makedev(0, 23)), 0);  // tmpfs has no letter
    ASSERT_NE(d.Find('e'), nullptr);
    EXPECT_EQ(d.Find('E')->mountPoint, "/media/usb stick");
    EXPECT_EQ(d.Find('G'), nullptr);
}

TEST(Drives, ProgramOnADataDiskOrAPseudoFilesystemIsC) {
    // The program on the second disk: it becomes C, the root disk moves to D.
    plat::Drives d = plat::Drives::FromMountInfo(kMountInfo, makedev(8, 17));
    ASSERT_GE(d.list().size(), 2u);
    EXPECT_EQ(d.list()[0].letter, 'C');
    EXPECT_EQ(d.list()[0].mountPoint, "/srv/disk2");
    EXPECT_EQ(d.DriveOfDevice(makedev(8, 1)), 'D');

    // A program on a filesystem that is no disk (a container's overlay) still gets C.
    const char overlay[] =
        "1 0 0:50 / / rw - overlay overlay rw,lowerdir=/a\n"
        "2 1 8:1 /data /data rw - ext4 /dev/sda1 rw\n";
    d = plat::Drives::FromMountInfo(overlay, makedev(0, 50));
    ASSERT_EQ(d.list().size(), 2u);
    EXPECT_EQ(d.list()[0].fsType, "overlay");
    EXPECT_EQ(d.DriveOfDevice(makedev(8, 1)), 'D');
    EXPECT_EQ(d.Find('D')->mountPoint, "/data");  // only a part is mounted: it still counts

    // Unknown program device: the disks are lettered from C by path.
    d = plat::Drives::FromMountInfo(kMountInfo, 0);
    EXPECT_EQ(d.DriveOfDevice(makedev(8, 1)), 'C');
    EXPECT_EQ(d.DriveOfDevice(makedev(8, 17)), 'F');
}

TEST(Drives, NoMoreLettersThanZ) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += std::to_string(100 + i) + " 1 8:" + std::to_string(i + 1) + " / /d" + (i < 10 ? "0" : "") +
                std::to_string(i) + " rw - ext4 /dev/x rw\n";
    plat::Drives d = plat::Drives::FromMountInfo(text, 0);
    ASSERT_EQ(d.list().size(), 24u);
    EXPECT_EQ(d.list().back().letter, 'Z');
    EXPECT_EQ(d.list().back().mountPoint, "/d23");
}

TEST(Drives, RealFoldersAndFreeSpace) {
    plat::Drives d = plat::Drives::Current();
    ASSERT_FALSE(d.list().empty());
    EXPECT_EQ(d.list()[0].letter, 'C');
    EXPECT_EQ(d.DriveOfPath(plat::ProgramFolder()), 'C');
    EXPECT_EQ(d.DriveOfPath("/no/such/folder"), 0);

    kova_test::TempDir dir;
    uint64_t freeBytes = 0, total = 0;
    ASSERT_TRUE(plat::DiskSpace(dir.path(), freeBytes, total));
    EXPECT_GT(total, 0u);
    EXPECT_LE(freeBytes, total);
    EXPECT_FALSE(plat::DiskSpace("/no/such/folder", freeBytes, total));
}

}  // namespace
