// The open-file layer under the day files, the mail attachments and the server's files:
// what each open takes and refuses, the lock against another program, truncation, the
// temporary file beside a name and the moves and removals.
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/base/file_handle.h"
#include "lock_holder.h"
#include "temp_dir.h"

namespace {

using kova_test::LockHolder;
using kova_test::ReadWholeFile;
using kova_test::TempDir;
using kova_test::WriteWholeFile;
using plat::FileAccess;
using plat::PathKind;

enum class Planted { kNothing, kFile, kLinkToFile, kDanglingLink, kFolder, kFifo };

void Plant(const TempDir& dir, const std::string& path, Planted what) {
    switch (what) {
        case Planted::kNothing: break;
        case Planted::kFile: WriteWholeFile(path, "bytes"); break;
        case Planted::kLinkToFile:
            WriteWholeFile(dir.file("target"), "bytes");
            ASSERT_EQ(symlink(dir.file("target").c_str(), path.c_str()), 0);
            break;
        case Planted::kDanglingLink: ASSERT_EQ(symlink(dir.file("nowhere").c_str(), path.c_str()), 0); break;
        case Planted::kFolder: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
        case Planted::kFifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    }
}

// What a regular-file open does with each thing planted at the name: only a file is taken,
// a link (even to a file) and a FIFO are refused without waiting, and a missing name is a
// failure of the folder, not a refusal, unless the open creates it.
TEST(FileHandle, RegularOpenTakesOnlyARegularFile) {
    struct Case {
        Planted planted;
        FileAccess access;
        bool opened;
        bool refused;
        const char* why;
        PathKind kind;
    };
    const Case cases[] = {
        {Planted::kFile, FileAccess::kRead, true, false, "", PathKind::kFile},
        {Planted::kFile, FileAccess::kReadWrite, true, false, "", PathKind::kFile},
        {Planted::kNothing, FileAccess::kRead, false, false, "No such file or directory", PathKind::kMissing},
        {Planted::kNothing, FileAccess::kReadWriteCreate, true, false, "", PathKind::kMissing},
        {Planted::kLinkToFile, FileAccess::kRead, false, true, "is a symbolic link", PathKind::kLink},
        {Planted::kDanglingLink, FileAccess::kReadWriteCreate, false, true, "is a symbolic link", PathKind::kLink},
        {Planted::kFolder, FileAccess::kRead, false, true, "is not a regular file", PathKind::kOther},
        {Planted::kFifo, FileAccess::kRead, false, true, "is not a regular file", PathKind::kOther},
        {Planted::kFifo, FileAccess::kReadWriteCreate, false, true, "is not a regular file", PathKind::kOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.planted) * 10 + static_cast<int>(c.access));
        TempDir dir;
        const std::string path = dir.file("20260101.QD20");
        Plant(dir, path, c.planted);
        EXPECT_EQ(plat::KindOfPath(path), c.kind);
        const plat::RegularFileOpen r = plat::OpenRegularFile(path, c.access);
        EXPECT_EQ(static_cast<bool>(r.fd), c.opened);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(r.why, c.why);
        // The reader's open takes the same files (one the open made included), and gives the
        // size it found.
        uint64_t size = 0;
        EXPECT_EQ(static_cast<bool>(plat::OpenForReading(path, &size)), c.opened);
        if (c.opened) {
            EXPECT_EQ(size, c.planted == Planted::kFile ? 5u : 0u);
        }
        // A link to a file is a file to the plain test, which follows links.
        EXPECT_EQ(plat::IsFileAtPath(path), c.opened || c.planted == Planted::kLinkToFile);
    }
}

TEST(FileHandle, ReadsWritesTruncatesAndSyncsAtOffsets) {
    TempDir dir;
    const std::string path = dir.file("data");
    plat::UniqueFd fd = plat::OpenFile(path, FileAccess::kReadWriteCreate);
    ASSERT_TRUE(fd);
    ASSERT_TRUE(plat::WriteAt(fd.get(), "0123456789", 10, 0));
    ASSERT_TRUE(plat::WriteAt(fd.get(), "ab", 2, 12));  // leaves a hole of zeros
    uint64_t size = 0;
    ASSERT_TRUE(plat::FileSize(fd.get(), &size));
    EXPECT_EQ(size, 14u);
    char two[2] = {};
    ASSERT_TRUE(plat::ReadAt(fd.get(), two, 2, 10));
    EXPECT_EQ(std::string(two, 2), std::string(2, '\0'));
    EXPECT_FALSE(plat::ReadAt(fd.get(), two, 2, 13));  // one byte short at the end

    char first[4] = {}, more[16] = {};
    size_t moreRead = 0;
    ASSERT_TRUE(plat::ReadWithMore(fd.get(), first, 4, more, sizeof more, 8, &moreRead));
    EXPECT_EQ(std::string(first, 4), std::string("89\0\0", 4));
    EXPECT_EQ(moreRead, 2u);

    ASSERT_TRUE(plat::TruncateFile(fd.get(), 4));
    EXPECT_TRUE(plat::SyncFileData(fd.get()));
    ASSERT_TRUE(plat::FileSize(fd.get(), &size));
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(ReadWholeFile(path), "0123");
    EXPECT_FALSE(plat::TruncateFile(-1, 0));
    EXPECT_FALSE(plat::SyncFileData(-1));

    // Replacing empties the file; the plain read goes to the end of it.
    fd.reset();
    ASSERT_TRUE(plat::OpenFile(path, FileAccess::kReplace));
    EXPECT_EQ(ReadWholeFile(path), "");
    WriteWholeFile(path, "xyz");
    fd = plat::OpenFile(path, FileAccess::kRead);
    char three[8] = {};
    EXPECT_EQ(plat::ReadSome(fd.get(), three, sizeof three), 3);
    EXPECT_EQ(plat::ReadSome(fd.get(), three, sizeof three), 0);
    EXPECT_EQ(plat::ReadSome(-1, three, sizeof three), -1);
}

// The lock of another program is awaited only as long as asked, then refused; once that
// program lets go it is taken.
TEST(FileHandle, LockHeldByAnotherProgramIsRefusedWithinTheWait) {
    TempDir dir;
    const std::string path = dir.file("locked");
    WriteWholeFile(path, "x");
    {
        LockHolder other(path, LOCK_SH);
        ASSERT_TRUE(other.ok());
        const plat::UniqueFd fd = plat::OpenFile(path, FileAccess::kRead);
        ASSERT_TRUE(fd);
        EXPECT_FALSE(plat::LockFileWithin(fd.get(), 0));
        EXPECT_FALSE(plat::LockFileWithin(fd.get(), 30));
        other.Release();
        EXPECT_TRUE(plat::LockFileWithin(fd.get(), 0));
        // Held here now: the other program cannot take it.
        LockHolder again(path, LOCK_EX | LOCK_NB);
        EXPECT_FALSE(again.ok());
    }
    EXPECT_FALSE(plat::LockFileWithin(-1, 0));
}

TEST(FileHandle, TellsWhetherTheOpenFileIsStillTheOneAtItsName) {
    TempDir dir;
    const std::string path = dir.file("day");
    WriteWholeFile(path, "old");
    const plat::UniqueFd fd = plat::OpenFile(path, FileAccess::kRead);
    ASSERT_TRUE(fd);
    EXPECT_EQ(plat::OpenFileIsAtPath(fd.get(), path), plat::FileAtPath::kSame);
    WriteWholeFile(dir.file("new"), "new");
    ASSERT_TRUE(plat::RenameFile(dir.file("new"), path));
    EXPECT_EQ(plat::OpenFileIsAtPath(fd.get(), path), plat::FileAtPath::kOther);
    ASSERT_TRUE(plat::RemoveFile(path));
    EXPECT_EQ(plat::OpenFileIsAtPath(fd.get(), path), plat::FileAtPath::kOther);
    EXPECT_EQ(plat::OpenFileIsAtPath(-1, path), plat::FileAtPath::kError);
    EXPECT_FALSE(plat::RemoveFile(path));
    EXPECT_EQ(plat::LastErrorText(), "No such file or directory");
    EXPECT_FALSE(plat::RenameFile(path, dir.file("other")));
}

TEST(FileHandle, TemporaryBesideANameIsNewAndReadableByAll) {
    TempDir dir;
    const std::string index = dir.file("20260101.IDX");
    std::string a, b;
    const plat::UniqueFd one = plat::CreateTemporaryBeside(index, &a);
    const plat::UniqueFd two = plat::CreateTemporaryBeside(index, &b);
    ASSERT_TRUE(one);
    ASSERT_TRUE(two);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(index + ".", 0), 0u);
    EXPECT_EQ(a.size(), index.size() + 7);
    struct stat st {};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(plat::RenameFile(a, index));
    EXPECT_EQ(plat::KindOfPath(index), PathKind::kFile);

    std::string none = "unchanged";
    EXPECT_FALSE(plat::CreateTemporaryBeside(dir.file("missing/x"), &none));
    EXPECT_EQ(none, "unchanged");
}

}  // namespace
