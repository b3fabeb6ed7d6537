// The recording catalogue over folders (order, case of the extension, no duplicates, only new
// files on a rebuild) and the drive flags of the recording folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include "platform/base/drives.h"
#include "server/channels/recording_catalogue.h"
#include "server/channels/recording_drives.h"
#include "temp_dir.h"

using kova_test::TempDir;
using kova_test::WriteWholeFile;

namespace {

TEST(RecordingCatalogueTest, ListsDayFilesOfAnyCaseOnceInTheOrderFound) {
    TempDir a, b;
    for (const char* name : {"0102.QDR", "0101.qdr", "0103.Qdr", "notes.txt", "0104.QDR.bak", "QDR"})
        ASSERT_TRUE(WriteWholeFile(a.file(name), "x"));
    ASSERT_EQ(mkdir(a.file("folder.QDR").c_str(), 0755), 0);
    ASSERT_TRUE(WriteWholeFile(b.file("0101.QDR"), "x"));

    CRecordingCatalogue catalogue;
    catalogue.AddFolder(a.path());
    catalogue.AddFolder(b.path());
    const std::vector<std::string> first = {a.file("0101.qdr"), a.file("0102.QDR"), a.file("0103.Qdr"),
                                            b.file("0101.QDR")};
    EXPECT_EQ(catalogue.Entries(), first);

    // Building again over unchanged folders adds nothing; a new file comes last.
    catalogue.AddFolder(a.path());
    catalogue.AddFolder(b.path());
    EXPECT_EQ(catalogue.Entries(), first);
    ASSERT_TRUE(WriteWholeFile(a.file("0100.QDR"), "x"));
    catalogue.AddFolder(a.path());
    ASSERT_EQ(catalogue.Count(), 5u);
    std::string path;
    ASSERT_TRUE(catalogue.GetEntry(4, path));
    EXPECT_EQ(path, a.file("0100.QDR"));
    EXPECT_FALSE(catalogue.GetEntry(5, path));
}

TEST(RecordingCatalogueTest, MissingOrEmptyFoldersAddNothing) {
    TempDir a;
    CRecordingCatalogue catalogue;
    catalogue.AddFolder(a.file("missing"));
    catalogue.AddFolder("");
    catalogue.AddFolder(a.path());
    EXPECT_EQ(catalogue.Count(), 0u);
}

TEST(RecordingDrivesTest, FlagsTheDriveOfEachRecordingFolder) {
    TempDir dir;
    struct stat st {};
    ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
    // The program's disk is C; the disk holding the test folder comes next, as D.
    const dev_t program = makedev(250, 1);
    const std::string mountinfo =
        "20 1 250:1 / / rw - ext4 /dev/sda1 rw\n"
        "21 20 " + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) +
        " / /srv/video rw - ext4 /dev/sdb1 rw\n";
    const plat::Drives drives = plat::Drives::FromMountInfo(mountinfo, program);
    ASSERT_EQ(drives.DriveOfPath(dir.path()), 'D');

    CRecordingDrives flags;
    EXPECT_FALSE(flags.AnyFlagged());
    flags.Update({dir.path(), dir.file("missing"), "relative/folder"}, drives);
    EXPECT_TRUE(flags.IsFlagged('D'));
    EXPECT_TRUE(flags.IsFlagged('d'));
    EXPECT_FALSE(flags.IsFlagged('C'));
    EXPECT_EQ(std::count(flags.Flags().begin(), flags.Flags().end(), 1), 1);

    // Every update starts from no flags.
    flags.Update({}, drives);
    EXPECT_FALSE(flags.AnyFlagged());
    EXPECT_FALSE(flags.IsFlagged('?'));
}

}  // namespace
