// Write-behind: the writer returns at once, reads see the write at once, the file gets every
// change in order, merged with what other processes wrote, and a failed write is kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/profile/protect.h"
#include "file_size_limit.h"
#include "lock_holder.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

using plat::Profile;

class ProfileWriteBehindTest : public ::testing::Test {
protected:
    kova_test::TempDir dir_;
    ScopedEnv env_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    std::vector<std::string> log_;

    void SetUp() override {
        plat::SetProtectLogger([this](const std::string& line) { log_.push_back(line); });
        Profile::SetWriteBehind(true);
    }
    void TearDown() override {
        Profile::SetWriteBehind(false);
        plat::SetProtectLogger({});
    }

    // What a program that starts now would read: the file alone.
    static std::string FileText(const Profile& p) { return kova_test::ReadWholeFile(p.path()); }
};

TEST_F(ProfileWriteBehindTest, WritesAreReadAtOnceAndReachTheFileInOrder) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));
    ASSERT_TRUE(p.WriteString("User0", "UserName", "anna"));
    ASSERT_TRUE(p.WriteString("User1", "UserName", "ben"));
    ASSERT_TRUE(p.WriteInt("", "Autorun", 0));
    ASSERT_TRUE(p.DeleteSection("User1"));
    ASSERT_TRUE(p.WriteInt("", "Gone", 5));
    ASSERT_TRUE(p.DeleteValue("", "Gone"));
    // Another object over the same key sees the queued writes too.
    Profile other("KOVA");
    EXPECT_EQ(other.GetInt("", "Autorun", 7), 0);
    EXPECT_EQ(other.GetString("User0", "UserName"), "anna");
    EXPECT_EQ(other.GetString("User1", "UserName", "none"), "none");

    ASSERT_TRUE(Profile::Flush());
    EXPECT_EQ(FileText(p), "Autorun=int:0\n[User0]\nUserName=str:anna\n");
    Profile::SetWriteBehind(false);
    EXPECT_EQ(Profile("KOVA").GetString("User0", "UserName"), "anna");
}

// Another process holds the profile's lock: the write still returns at once, and what the
// other process wrote under its lock is kept when ours goes in after it.
TEST_F(ProfileWriteBehindTest, AWriteNeverWaitsForTheLockAndKeepsAnotherProcesssChange) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));
    ASSERT_TRUE(Profile::Flush());

    const int fd = ::open((dir_.path() + "/KOVA/profile.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_TRUE(p.WriteInt("", "RemoteControl", 0));  // would hang here if it waited for the lock
    EXPECT_EQ(p.GetInt("", "RemoteControl", 1), 0);
    ASSERT_TRUE(kova_test::WriteWholeFile(p.path(), "Autorun=int:1\n[Other]\nTheirs=int:9\n"));
    ASSERT_EQ(::flock(fd, LOCK_UN), 0);
    ::close(fd);

    ASSERT_TRUE(Profile::Flush());
    EXPECT_EQ(FileText(p), "Autorun=int:1\nRemoteControl=int:0\n[Other]\nTheirs=int:9\n");
    EXPECT_EQ(p.GetInt("Other", "Theirs", 0), 9);
}

TEST_F(ProfileWriteBehindTest, AFailedWriteIsLoggedKeptAndWrittenLater) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteString("", "ConfigFilePath", "old"));
    ASSERT_TRUE(Profile::Flush());
    const std::string before = FileText(p);

    const std::string path(4096, 'n');
    bool queued = false, flushed = true, flushedAgain = true;
    {
        kova_test::ScopedFileSizeLimit limit(64);
        queued = p.WriteString("", "ConfigFilePath", path);
        flushed = Profile::Flush();
        flushedAgain = Profile::Flush();
    }

    EXPECT_TRUE(queued);
    EXPECT_FALSE(flushed);
    EXPECT_FALSE(flushedAgain);
    EXPECT_EQ(FileText(p), before) << "a failed write leaves the old file";
    EXPECT_EQ(p.GetString("", "ConfigFilePath"), path) << "the change is kept in this process";
    ASSERT_EQ(log_.size(), 1u) << "logged once while it keeps failing";
    EXPECT_NE(log_[0].find("could not be written"), std::string::npos);

    ASSERT_TRUE(Profile::Flush());
    EXPECT_NE(FileText(p).find(path), std::string::npos);
    ASSERT_EQ(log_.size(), 2u);
    EXPECT_NE(log_[1].find("written again"), std::string::npos);
}

// Another program holds the profile's lock and keeps it: the changes wait in the queue and
// go in once the lock is free, and a program that ends meanwhile still ends, logging what it
// could not save.
TEST_F(ProfileWriteBehindTest, AProfileLockedByAnotherProcessNeverHoldsUpTheEnd) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));
    ASSERT_TRUE(Profile::Flush());
    const std::string before = FileText(p);
    kova_test::LockHolder other(dir_.path() + "/KOVA/profile.lock", LOCK_EX);
    ASSERT_TRUE(other.ok());

    // Each step that waited for the lock without a bound would hang here: it runs aside and,
    // should it not come back, the lock is freed so that the test fails instead of hanging.
    auto bounded = [&other](auto step) {
        auto done = std::async(std::launch::async, step);
        if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return done.get();
        other.Release();
        ADD_FAILURE() << "waited for another process's lock";
        return done.get();
    };
    ASSERT_TRUE(p.WriteInt("", "RemoteControl", 0));
    EXPECT_FALSE(bounded([] { return Profile::Flush(); }));
    EXPECT_EQ(p.GetInt("", "RemoteControl", 1), 0) << "kept for this process";
    EXPECT_EQ(FileText(p), before);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find("holds its lock"), std::string::npos) << log_[0];

    // Freed: the queued change goes in.
    other.Release();
    ASSERT_TRUE(Profile::Flush());
    EXPECT_EQ(FileText(p), "Autorun=int:1\nRemoteControl=int:0\n");

    // Locked again while the program ends.
    kova_test::LockHolder again(dir_.path() + "/KOVA/profile.lock", LOCK_EX);
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(p.WriteInt("", "Autorun", 0));
    auto end = std::async(std::launch::async, [] { Profile::SetWriteBehind(false); });
    if (end.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        again.Release();
        ADD_FAILURE() << "the end waited for another process's lock";
    }
    end.wait();
    EXPECT_EQ(FileText(p), "Autorun=int:1\nRemoteControl=int:0\n");
    ASSERT_FALSE(log_.empty());
    EXPECT_NE(log_.back().find("without its last changes (1)"), std::string::npos) << log_.back();
    EXPECT_NE(log_.back().find("holds its lock"), std::string::npos) << log_.back();
}

// A profile the store refuses (larger than it reads) fails the write at once, as without
// write-behind, and is never replaced.
TEST_F(ProfileWriteBehindTest, ARefusedProfileFailsTheWriteAtOnce) {
    Profile p("KOVA");
    ASSERT_TRUE(p.WriteInt("", "Autorun", 1));
    ASSERT_TRUE(Profile::Flush());
    const std::string big = "Autorun=int:0\n" + std::string(Profile::kMaxBytes + 1, '#') + "\n";
    ASSERT_TRUE(kova_test::WriteWholeFile(p.path(), big));
    EXPECT_FALSE(p.WriteInt("", "Autorun", 1));
    EXPECT_TRUE(Profile::Flush());
    EXPECT_EQ(FileText(p).size(), big.size());
}

using ProfileWriteBehindConcurrency = ProfileWriteBehindTest;

TEST_F(ProfileWriteBehindConcurrency, EveryWriteOfEveryThreadIsReadAtOnceAndKept) {
    constexpr int kThreads = 4;
    constexpr int kWrites = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            Profile p("KOVA");
            const std::string section = "T" + std::to_string(t);
            for (int i = 0; i < kWrites; ++i) {
                const std::string name = "V" + std::to_string(i);
                EXPECT_TRUE(p.WriteInt(section, name, i));
                EXPECT_EQ(p.GetInt(section, name, -1), i);
                if (i % 10 == 0) Profile::Flush();
            }
        });
    }
    for (auto& th : threads) th.join();
    Profile::SetWriteBehind(false);
    Profile p("KOVA");
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(p.GetInt("T" + std::to_string(t), "V" + std::to_string(i), -1), i);
}

}  // namespace
