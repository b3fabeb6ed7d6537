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
    ASSERT_TRUE(plat::WriteFileAtomically(path, std::string("second\0with nul", 15)));
    EXPECT_EQ(ReadWholeFile(path), std::string("second\0with nul", 15));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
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
        ScopedFileSizeLimit limit(4);
        EXPECT_FALSE(plat::WriteFileAtomically(path, "a much longer new content"));
    }
    EXPECT_EQ(ReadWholeFile(path), "old content");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Kova.cfg"});

    // A folder where the file should be, and a folder that does not exist.
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    EXPECT_FALSE(plat::WriteFileAtomically(dir.file("sub"), "x"));
    EXPECT_FALSE(plat::WriteFileAtomically(dir.file("missing/Kova.cfg"), "x"));
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"Kova.cfg", "sub"}));
}

TEST(Files, AppendCreatesThenAppendsAndReportsShortWrites) {
    TempDir dir;
    const std::string path = dir.file("Control.log");
    ASSERT_TRUE(plat::AppendToFile(path, "one\r\n"));
    ASSERT_TRUE(plat::AppendToFile(path, "two\r\n"));
    EXPECT_EQ(ReadWholeFile(path), "one\r\ntwo\r\n");
    {
        ScopedFileSizeLimit limit(12);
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
    const std::vector<std::string> want{"Alpha.SO", "alpha2.So", "beta.so", "Zeta.so"};
    EXPECT_EQ(plat::ListFilesByExtension(dir.path(), "so"), want);
    EXPECT_EQ(plat::ListFilesByExtension(dir.path(), ".SO"), want);
    EXPECT_TRUE(plat::ListFilesByExtension(dir.file("missing"), "so").empty());
}

TEST(Files, CaseInsensitiveOrderIsTotal) {
    EXPECT_TRUE(plat::LessNoCase("abc", "ABD"));
    EXPECT_TRUE(plat::LessNoCase("ab", "ABC"));
    EXPECT_FALSE(plat::LessNoCase("b", "A"));
    EXPECT_NE(plat::LessNoCase("ABC", "abc"), plat::LessNoCase("abc", "ABC"));
    EXPECT_TRUE(plat::EqualNoCase("Control.LOG", "control.log"));
    EXPECT_FALSE(plat::EqualNoCase("a", "ab"));
}

TEST(Files, ProgramAndDataFolders) {
    const std::string program = plat::ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), '/');
    EXPECT_TRUE(std::filesystem::exists(program + "/test_base"));
    EXPECT_EQ(plat::ModuleFolder(reinterpret_cast<const void*>(&plat::ProgramFolder)), program);
    // A function of the C library lies in a shared object elsewhere.
    const std::string libc = plat::ModuleFolder(reinterpret_cast<const void*>(&std::getenv));
    EXPECT_NE(libc, program);
    EXPECT_TRUE(std::filesystem::exists(libc));

    const char* saved = std::getenv("KOVA_DATA_DIR");
    const std::string old = saved ? saved : "";
    setenv("KOVA_DATA_DIR", "/some/data", 1);
    EXPECT_EQ(plat::DataFolder(), "/some/data");
    setenv("KOVA_DATA_DIR", "", 1);
    EXPECT_EQ(plat::DataFolder(), program);
    unsetenv("KOVA_DATA_DIR");
    EXPECT_EQ(plat::DataFolder(), program);
    if (saved) setenv("KOVA_DATA_DIR", old.c_str(), 1);

    EXPECT_EQ(plat::JoinPath("/a", "b"), "/a/b");
    EXPECT_EQ(plat::JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(plat::JoinPath("/", "b"), "/b");
    EXPECT_EQ(plat::ParentFolder("/a/b/c.log"), "/a/b");
    EXPECT_EQ(plat::ParentFolder("/c.log"), "/");
    EXPECT_EQ(plat::ParentFolder("c.log"), ".");
}

}  // namespace
