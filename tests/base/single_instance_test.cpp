// One instance per program: the second learns of the first and asks it to raise its window.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/base/single_instance.h"
#include "lock_holder.h"

namespace {

bool AwaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 20000) == 1;  // the limit only stops a hang
}

TEST(SingleInstance, SecondInstanceAsksFirstToRaise) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(plat::SingleInstance::GuardFolder(), runtime);

    auto first = std::make_unique<plat::SingleInstance>("kova-test");
    ASSERT_TRUE(first->IsFirst());
    ASSERT_GE(first->RaiseRequestFd(), 0);
    int raised = 0;
    first->SetRaiseHandler([&] { ++raised; });
    EXPECT_EQ(first->HandleRaiseRequests(), 0);
    EXPECT_FALSE(first->AskFirstToRaise());

    {
        plat::SingleInstance second("kova-test");
        EXPECT_FALSE(second.IsFirst());
        EXPECT_EQ(second.RaiseRequestFd(), -1);
        ASSERT_TRUE(second.AskFirstToRaise());
        ASSERT_TRUE(second.AskFirstToRaise());
        ASSERT_TRUE(AwaitReadable(first->RaiseRequestFd()));
        EXPECT_EQ(first->HandleRaiseRequests(), 2);
        EXPECT_EQ(raised, 2);

        plat::SingleInstance other("kova-other");  // another program is not guarded by ours
        EXPECT_TRUE(other.IsFirst());
    }

    // When the first ends, the next one to start is first again.
    first.reset();
    plat::SingleInstance later("kova-test");
    EXPECT_TRUE(later.IsFirst());
    plat::SingleInstance third("kova-test");
    EXPECT_FALSE(third.IsFirst());
    EXPECT_TRUE(third.AskFirstToRaise());
}

TEST(SingleInstance, StaleSocketOfEndedInstanceIsReplaced) {
    const std::string folder = plat::SingleInstance::GuardFolder();
    ASSERT_FALSE(folder.empty());
    {
        // A leftover socket file from an instance that crashed.
        FILE* f = std::fopen((folder + "/kova-stale.sock").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    plat::SingleInstance first("kova-stale");
    ASSERT_TRUE(first.IsFirst());
    plat::SingleInstance second("kova-stale");
    ASSERT_TRUE(second.AskFirstToRaise());
    EXPECT_TRUE(AwaitReadable(first.RaiseRequestFd()));
    EXPECT_EQ(first.HandleRaiseRequests(), 1);
}

TEST(SingleInstance, FallbackFolderIsPrivate) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = plat::SingleInstance::GuardFolder();
    if (runtime) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    if (folder.empty()) GTEST_SKIP() << "/tmp/kova-<uid> exists and is not ours alone";
    EXPECT_EQ(folder, "/tmp/kova-" + std::to_string(getuid()));
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

// Two instances with different runtime folders (or none) still never share a data folder;
// with different data folders both run; a data folder where no lock can be made ends the
// start instead of running unguarded.
TEST(SingleInstance, TheDataFolderIsGuardedWhateverTheRuntimeFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* dataDir = std::getenv("KOVA_DATA_DIR");
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(dataDir, nullptr) << "run through tests/isolate.sh";
    const std::string data = dataDir;
    const std::string otherRuntime = std::string(runtime) + "/other";
    const std::string otherData = data + "/other";
    ASSERT_EQ(0, mkdir(otherRuntime.c_str(), 0700));
    ASSERT_EQ(0, mkdir(otherData.c_str(), 0700));

    const struct {
        const char* what;
        const char* secondRuntime;  // null: none
        std::string secondData;
        bool secondFirst;
    } cases[] = {
        {"same runtime folder", runtime, data, false},
        {"another runtime folder", otherRuntime.c_str(), data, false},
        {"no runtime folder", nullptr, data, false},
        {"another runtime and data folder", otherRuntime.c_str(), otherData, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("XDG_RUNTIME_DIR", runtime, 1);
        plat::SingleInstance first("kova-data", data);
        ASSERT_TRUE(first.IsFirst());
        if (c.secondRuntime)
            setenv("XDG_RUNTIME_DIR", c.secondRuntime, 1);
        else
            setenv("XDG_RUNTIME_DIR", "relative/is/refused", 1);
        plat::SingleInstance second("kova-data", c.secondData);
        EXPECT_FALSE(second.NoGuard());
        EXPECT_EQ(second.IsFirst(), c.secondFirst);
    }
    setenv("XDG_RUNTIME_DIR", runtime, 1);

    plat::SingleInstance unguarded("kova-data", data + "/no/such/folder");
    EXPECT_TRUE(unguarded.NoGuard());
    EXPECT_FALSE(unguarded.IsFirst());
    EXPECT_NE(unguarded.Problem().find("no/such/folder"), std::string::npos) << unguarded.Problem();
}

// A folder guarded beside the data folder (a profile) keeps a second instance out whatever its
// data and runtime folders; the lock is held by another process, as a second program's is.
TEST(SingleInstance, AFolderGuardedBesideTheDataFolderKeepsASecondInstanceOut) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* dataDir = std::getenv("KOVA_DATA_DIR");
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(dataDir, nullptr) << "run through tests/isolate.sh";
    const std::string data = dataDir;
    const std::string profile = data + "/profile", otherProfile = data + "/profile2";
    const std::string otherData = data + "/other-data", otherRuntime = std::string(runtime) + "/other-rt";
    for (const std::string& f : {profile, otherProfile, otherData, otherRuntime}) ASSERT_EQ(0, mkdir(f.c_str(), 0700));

    kova_test::LockHolder first(profile + "/.kova-guard.lock", LOCK_EX);
    ASSERT_TRUE(first.ok());
    setenv("XDG_RUNTIME_DIR", otherRuntime.c_str(), 1);
    {
        plat::SingleInstance second("kova-guard", otherData, {profile});
        EXPECT_FALSE(second.NoGuard());
        EXPECT_FALSE(second.IsFirst());
    }
    {
        plat::SingleInstance another("kova-guard", otherData, {otherProfile});
        EXPECT_TRUE(another.IsFirst()) << "another profile and data folder";
    }
    first.Release();
    {
        // The same folder named twice is one lock, not a second instance.
        plat::SingleInstance alone("kova-guard", profile, {profile, profile + "/"});
        EXPECT_TRUE(alone.IsFirst());
        plat::SingleInstance second("kova-guard", otherData, {profile});
        EXPECT_FALSE(second.IsFirst());
    }
    plat::SingleInstance unguarded("kova-guard", otherData, {data + "/no/such/profile"});
    EXPECT_TRUE(unguarded.NoGuard());
    setenv("XDG_RUNTIME_DIR", runtime, 1);
}

}  // namespace
