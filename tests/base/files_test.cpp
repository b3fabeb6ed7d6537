// Atomic rewrite, appending lines, folder listings and the program and data folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "file_size_limit.h"
#include "temp_dir.h"

namespace {

using kova_test::ReadWholeFile;
using kova_test::ScopedFileSizeLimit;
using kova_test::TempDir;
using kova_test::WriteWholeFile;

// Sorts the names so that the expected lists can be compared regardless of the order the folder
// returns them in; the tests use it to prove that no temporary file was left beside the target.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, AtomicWriteCreatesAndReplacesKeepingMode) {
    TempDir dir;
    const std::string path = dir.file("Kova.cfg");
    ASSERT_TRUE(plat::WriteFileAtomically(path, "first"));
    EXPECT_EQ(ReadWholeFile(path), "first");
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The explicit length of 15 keeps the embedded NUL and the 8 bytes after it; building from the
    // plain literal would stop after "second", so this checks that the write is sized by length
    // and not by a terminator.
    ASSERT_TRUE(plat::WriteFileAtomically(path, std::string("second\0with nul", 15)));
    EXPECT_EQ(ReadWholeFile(path), std::string("second\0with nul", 15));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The rewrite must carry over the 0640 set by hand instead of applying a default mode.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(plat::WriteFileAtomically(path, ""));
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Kova.cfg"});  // no leftovers
}

TEST(Files, AtomicWriteFailureKeepsOldFile) {
    TempDir dir;
    const std::string path = dir.file("Kova.cfg");
    ASSERT_TRUE(WriteWholeFile(path, "old content"));
    {
        // Inside this block the 4-byte size limit cannot hold the 25-byte content, so the write
        // fails partway and the old file has to survive untouched.
        ScopedFileSizeLimit limit(4);
        EXPECT_FALSE(plat::WriteFileAtomically(path, "a much longer new content"));
    }
    EXPECT_EQ(ReadWholeFile(path), "old content");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Kova.cfg"});

    // A folder where the file should be, and a folder that does not exist.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    EXPECT_FALSE(plat::WriteFileAtomically(dir.file("sub"), "x"));
    EXPECT_FALSE(plat::WriteFileAtomically(dir.file("missing/Kova.cfg"), "x"));
    // None of the three failed writes leaves a temporary file behind; only the folder the test
    // made is new.
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"Kova.cfg", "sub"}));
}

// A file nobody may write is left as it is, for root too, which the system would let write
// it; the others are replaced with their mode kept.
TEST(Files, AReadOnlyFileIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir.file("Kova.cfg");
    // None of these modes has any of the 0222 write bits, so each counts as read-only, including
    // 0044, which grants no owner rights at all.
    for (const mode_t mode : {0444, 0400, 0000, 0044}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(WriteWholeFile(path, "old"));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_TRUE(plat::IsReadOnlyFile(path));
        EXPECT_EQ(plat::ReplaceFileUnlessReadOnly(path, "new"), plat::FileWrite::kReadOnly);
        // Restoring 0600 lets the test read the file back even after mode 0000.
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ReadWholeFile(path), "old");
        std::filesystem::remove(path);
    }
    // Each of these modes has a write bit, even 0200, which is write-only, so the file is
    // replaced.
    for (const mode_t mode : {0600, 0640, 0604, 0200}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(WriteWholeFile(path, "old"));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_FALSE(plat::IsReadOnlyFile(path));
        EXPECT_EQ(plat::ReplaceFileUnlessReadOnly(path, "new"), plat::FileWrite::kWritten);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Masking with 07777 rather than 0777 also checks that no special bits appear on the
        // replacement.
        EXPECT_EQ(st.st_mode & 07777, mode);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ReadWholeFile(path), "new");
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(plat::IsReadOnlyFile(dir.file("new.cfg")));
    // A missing file is not read-only and is simply created; a missing folder gives kFailed
    // instead.
    EXPECT_EQ(plat::ReplaceFileUnlessReadOnly(dir.file("new.cfg"), "x"), plat::FileWrite::kWritten);
    EXPECT_EQ(plat::ReplaceFileUnlessReadOnly(dir.file("missing/Kova.cfg"), "x"), plat::FileWrite::kFailed);
}

// Only the exact names of an atomic write's temporary files of `path`, from other processes,
// are taken as left over by a kill.
TEST(Files, LeftoverTemporariesOfOneFileAreRemoved) {
    TempDir dir;
    const std::string path = dir.file("20240101.zlc");
    // The pid of this process is the one that must be spared, since its own write may still be
    // running.
    const std::string own = std::to_string(getpid());
    const struct {
        std::string name;
        bool leftover;
    } cases[] = {
        {"20240101.zlc.tmp.4242.0", true},
        {"20240101.zlc.tmp.1.17", true},
        {"20240101.zlc.tmp." + own + ".3", false},  // a write of this process may be under way
        {"20240101.zlc", false},
        {"20240101.zlc.refused-20240101-120000", false},
        {"20240101.zlc.tmp.", false},
        {"20240101.zlc.tmp.4242", false},
        {"20240101.zlc.tmp.4242.", false},
        {"20240101.zlc.tmp.42x2.0", false},
        {"20240101.zlc.tmp.4242.0.1", false},
        {"other.zlc.tmp.4242.0", false},
        {"x20240101.zlc.tmp.4242.0", false},
    };
    for (const auto& c : cases) ASSERT_TRUE(WriteWholeFile(dir.file(c.name), "x")) << c.name;
    // A folder or a link of a leftover's name is not a file a write left.
    ASSERT_EQ(mkdir(dir.file("20240101.zlc.tmp.77.0").c_str(), 0700), 0);
    std::filesystem::create_symlink(dir.file("20240101.zlc"), dir.file("20240101.zlc.tmp.78.0"));

    // Exactly two names match the pattern name, ".tmp.", digits, ".", digits with a foreign pid,
    // and both are regular files; the folder and the link with matching names are not counted.
    EXPECT_EQ(plat::RemoveLeftoverTemporaries(path), 2);
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir.file(c.name)), !c.leftover) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("20240101.zlc.tmp.77.0")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("20240101.zlc.tmp.78.0")));
    // A folder that does not exist removes nothing and yields 0.
    EXPECT_EQ(plat::RemoveLeftoverTemporaries(dir.file("missing/x.zlc")), 0);
}

TEST(Files, AppendCreatesThenAppendsAndReportsShortWrites) {
    TempDir dir;
    const std::string path = dir.file("Control.log");
    ASSERT_TRUE(plat::AppendToFile(path, "one\r\n"));
    ASSERT_TRUE(plat::AppendToFile(path, "two\r\n"));
    EXPECT_EQ(ReadWholeFile(path), "one\r\ntwo\r\n");
    {
        ScopedFileSizeLimit limit(12);
        // "one\r\ntwo\r\n" is already 10 bytes, so a limit of 12 leaves room for only 2 of the 7
        // bytes of "three\r\n", and the short write is reported as a failure.
        EXPECT_FALSE(plat::AppendToFile(path, "three\r\n"));
    }
    EXPECT_FALSE(plat::AppendToFile(dir.file("missing/Control.log"), "x"));
}

TEST(Files, ListingByExtensionIgnoresCaseAndSortsWithoutCase) {
    TempDir dir;
    for (const char* name : {"beta.so", "Alpha.SO", "alpha2.So", "gamma.so.1", "notes.txt", "so", ".so",
                             "Zeta.so"})
        ASSERT_TRUE(WriteWholeFile(dir.file(name), "x"));
    ASSERT_EQ(mkdir(dir.file("folder.so").c_str(), 0700), 0);
    // "Alpha.SO" sorts before "alpha2.So" because '.' is below '2'. "gamma.so.1", the bare "so"
    // and ".so", and the folder "folder.so" are all left out.
    const std::vector<std::string> want{"Alpha.SO", "alpha2.So", "beta.so", "Zeta.so"};
    EXPECT_EQ(plat::ListFilesByExtension(dir.path(), "so"), want);
    // The extension may be given with or without its leading dot, in any case.
    EXPECT_EQ(plat::ListFilesByExtension(dir.path(), ".SO"), want);
    EXPECT_TRUE(plat::ListFilesByExtension(dir.file("missing"), "so").empty());
}

TEST(Files, CaseInsensitiveOrderIsTotal) {
    EXPECT_TRUE(plat::LessNoCase("abc", "ABD"));
    EXPECT_TRUE(plat::LessNoCase("ab", "ABC"));
    EXPECT_FALSE(plat::LessNoCase("b", "A"));
    // "ABC" and "abc" are equal when case is ignored, yet exactly one direction must be true so
    // that sorting gets a strict order.
    EXPECT_NE(plat::LessNoCase("ABC", "abc"), plat::LessNoCase("abc", "ABC"));
    EXPECT_TRUE(plat::EqualNoCase("Control.LOG", "control.log"));
    EXPECT_FALSE(plat::EqualNoCase("a", "ab"));
}

TEST(Files, ProgramAndDataFolders) {
    const std::string program = plat::ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_TRUE(std::filesystem::exists(program + "/test_base"));
    EXPECT_EQ(plat::ProgramFile(), program + "/test_base");
    // The address of a function in this executable resolves to the program's own folder.
    EXPECT_EQ(plat::ModuleFolder(reinterpret_cast<const void*>(&plat::ProgramFolder)), program);
    // A function of the C library lies in a shared object elsewhere.
    const std::string libc = plat::ModuleFolder(reinterpret_cast<const void*>(&std::getenv));
    EXPECT_NE(libc, program);
    EXPECT_TRUE(std::filesystem::exists(libc));

    // The variable is saved first and put back at the end, so later tests see the environment as
    // it was.
    const char* saved = std::getenv("KOVA_DATA_DIR");
    const std::string old = saved ? saved : "";
    setenv("KOVA_DATA_DIR", "/some/data", 1);
    EXPECT_EQ(plat::DataFolder(), "/some/data");
    // An empty value counts the same as an unset one and falls back to the program folder.
    setenv("KOVA_DATA_DIR", "", 1);
    EXPECT_EQ(plat::DataFolder(), program);
    unsetenv("KOVA_DATA_DIR");
    EXPECT_EQ(plat::DataFolder(), program);
    if (saved) setenv("KOVA_DATA_DIR", old.c_str(), 1);

    EXPECT_EQ(plat::JoinPath("/a", "b"), "/a/b");
    // A trailing slash on the folder is not doubled.
    EXPECT_EQ(plat::JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(plat::JoinPath("/", "b"), "/b");
    EXPECT_EQ(plat::ParentFolder("/a/b/c.log"), "/a/b");
    EXPECT_EQ(plat::ParentFolder("/c.log"), "/");
    // A bare name with no slash has "." as its parent.
    EXPECT_EQ(plat::ParentFolder("c.log"), ".");
}

}  // namespace
