// Passwords and accounts through the core when the password key is lost or cannot be had:
// the administrator password fails closed across rewrites and restarts, accounts are kept,
// and the protection's errors reach the control log. Also the guest switch of the profile.
#include <filesystem>
#include <string>

#include "core_fixture.h"
#include "platform/profile/profile.h"
#include "platform/profile/protect.h"

namespace {

using kova_test::DvrCoreTest;
using kova_test::ReadWholeFile;

// Each test here deletes or blocks the protection key on disk, so every case below depends on the
// key state that the fixture's helpers leave behind.
class CoreAccountsTest : public DvrCoreTest {
protected:
    // Removing the key after every test means a lost or blocked key never carries over into the
    // next test.
    void TearDown() override {
        std::filesystem::remove_all(plat::ProtectKeyPath());
        DvrCoreTest::TearDown();
    }
    static void LoseKey() { std::filesystem::remove_all(plat::ProtectKeyPath()); }
    // A key that can be neither read nor made: a folder in its place.
    static void BlockKey() {
        // The key file is removed first, so the new folder takes its place and the key can be
        // neither read nor created.
        LoseKey();
        std::filesystem::create_directories(plat::ProtectKeyPath());
    }
    // EXPECT is used instead of ASSERT because gtest's fatal assertions cannot appear in a
    // function that returns a value.
    std::unique_ptr<CDvrCore> StartedCore() {
        auto core = MakeCore();
        core->LoadRegistrySettings();
        EXPECT_TRUE(ConfigFileOf(*core).Load());
        return core;
    }
};

TEST_F(CoreAccountsTest, AnUnreadableAdminPasswordStaysLockedAcrossRewritesAndRestarts) {
    kova_test::SetChannelCount(4);
    {
        auto core = MakeCore();
        core->LoadRegistrySettings();
        core->m_bAdminPassword = 1;
        ASSERT_TRUE(core->SetAdminPassword("s3cret"));
        // Marking exit as protected lets each restart check that protection still holds once the
        // password itself is unreadable.
        core->m_bProtected[CDvrCore::kProtectExit] = 1;
        ASSERT_TRUE(ConfigFileOf(*core).Rewrite());
    }
    // The key goes only after the file is written, so the stored password is sealed with a key
    // that no longer exists.
    LoseKey();
    // Two passes are run because the second one loads the file rewritten by the first, which
    // proves the rewrite kept the sealed form.
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart);
        auto core = StartedCore();
        EXPECT_TRUE(core->IsAdminPasswordLost());
        EXPECT_TRUE(core->IsOperationProtected(CDvrCore::kProtectExit));
        // Both the empty entry and the old password are refused, so a lost password fails closed
        // instead of opening the lock.
        for (const char* entry : {"", "s3cret"}) EXPECT_FALSE(core->CheckAdminPassword(entry)) << entry;
        EXPECT_NE(Log().find("must be set again"), std::string::npos);
        EXPECT_NE(Log().find("cannot be decrypted"), std::string::npos) << "the protection's error is logged";
        // A layout button rewrites the file: the stored form must survive it.
        EXPECT_TRUE(ConfigFileOf(*core).Rewrite());
    }

    // Setting a fresh password is the way out of the lost state, and a further restart must then
    // accept it.
    auto core = StartedCore();
    ASSERT_TRUE(core->SetAdminPassword("new one"));
    EXPECT_FALSE(core->IsAdminPasswordLost());
    EXPECT_TRUE(ConfigFileOf(*core).Rewrite());
    auto later = StartedCore();
    EXPECT_FALSE(later->IsAdminPasswordLost());
    EXPECT_TRUE(later->CheckAdminPassword("new one"));
    // After recovery, the empty entry must still be refused.
    EXPECT_FALSE(later->CheckAdminPassword(""));
}

TEST_F(CoreAccountsTest, AccountsWithUnreadablePasswordsAreKeptAndCannotLogIn) {
    kova_test::SetChannelCount(4);
    {
        auto core = MakeCore();
        core->LoadRegistrySettings();
        core->GetUserList().AddUser("ann", "pw-a", UserAccount::kRemoteView);
        core->GetUserList().AddUser("bob", "pw-b", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
        core->SaveRegistrySettings();
    }
    // Users are stored from index zero in the order they were added, so User1 holds bob.
    const std::string storedBob = plat::Profile(ServerProfileKey()).GetString("User1", "Password");
    // Without this guard, bob's stored value might be plain text and the test would prove nothing
    // about unreadable passwords.
    ASSERT_TRUE(plat::IsProtected(storedBob));
    LoseKey();

    auto core = MakeCore();
    core->LoadRegistrySettings();
    ASSERT_EQ(core->GetUserList().GetCount(), 2);
    // A login result of 0 means refused, for both the right password and an empty one.
    EXPECT_EQ(core->GetUserList().CheckLogin("bob", "pw-b"), 0);
    EXPECT_EQ(core->GetUserList().CheckLogin("bob", ""), 0);
    EXPECT_EQ(core->GetUserList().CanSetup("bob"), 1) << "rights are kept";
    EXPECT_NE(Log().find("cannot be decrypted"), std::string::npos);

    // A new password for ann only; bob keeps his stored form through the save.
    std::vector<UserAccount> accounts = core->GetUserList().Accounts();
    // Only ann gets a new password when the list is rebuilt, while bob's entry is re-added
    // unchanged.
    core->GetUserList().RemoveAll();
    accounts[0].password = "pw-a2";
    for (const UserAccount& a : accounts) core->GetUserList().AddAccount(a);
    core->SaveRegistrySettings();

    plat::Profile profile(ServerProfileKey());
    EXPECT_EQ(profile.GetInt("", "UserNumber", 0), 2);
    EXPECT_EQ(profile.GetString("User1", "UserName"), "bob");
    // Bob's stored string must match the earlier one exactly, because his unreadable password
    // cannot be sealed again.
    EXPECT_EQ(profile.GetString("User1", "Password"), storedBob);
    EXPECT_EQ(profile.GetInt("User1", "Flags", 0), UserAccount::kRemoteView | UserAccount::kRemoteSetup);
    auto later = MakeCore();
    later->LoadRegistrySettings();
    EXPECT_EQ(later->GetUserList().CheckLogin("ann", "pw-a2"), 1);
    EXPECT_EQ(later->GetUserList().GetCount(), 2);
}

TEST_F(CoreAccountsTest, AKeyThatCannotBeHadStopsSavesWithItsOwnReason) {
    kova_test::SetChannelCount(4);
    auto core = MakeCore();
    core->LoadRegistrySettings();
    core->GetUserList().AddUser("ann", "pw-a", UserAccount::kRemoteView);
    core->SaveRegistrySettings();
    // Both snapshots are taken before the key is blocked, to check that the failing saves below
    // change nothing.
    const std::string storedAnn = plat::Profile(ServerProfileKey()).GetString("User0", "Password");
    const std::string file = ReadWholeFile(core->m_strConfigFilePath);

    BlockKey();
    core->GetUserList().AddUser("cy", "pw-c", UserAccount::kRemoteView);
    core->SaveRegistrySettings();
    EXPECT_EQ(plat::Profile(ServerProfileKey()).GetString("User0", "Password"), storedAnn);
    // The save is refused as a whole, so cy is not stored and the count stays at 1.
    EXPECT_EQ(plat::Profile(ServerProfileKey()).GetInt("", "UserNumber", 0), 1) << "accounts left as stored";

    core->m_bAdminPassword = 1;
    ASSERT_TRUE(core->SetAdminPassword("admin"));
    EXPECT_FALSE(ConfigFileOf(*core).Rewrite());
    // A failed rewrite leaves the config file exactly as it was, byte for byte.
    EXPECT_EQ(ReadWholeFile(core->m_strConfigFilePath), file);
    const std::string log = Log();
    EXPECT_NE(log.find("administrator password could not be protected"), std::string::npos) << log;
    // The key failure must be reported under its own reason, not as the size limit.
    EXPECT_EQ(log.find("do not fit in 1 MB"), std::string::npos) << log;
    EXPECT_NE(log.find("cannot be read or made"), std::string::npos) << "the protection's own line";
}

TEST_F(CoreAccountsTest, TheGuestSwitchOfTheProfileReachesTheLogin) {
    kova_test::SetChannelCount(4);
    const struct {
        int access;
        const char* name;
        const char* login;
        int accepted;
    } cases[] = {
        {0, nullptr, "LOOKONLY", 0},
        {1, nullptr, "lookonly", 1},
        {1, "VISITOR", "visitor", 1},
        {1, "VISITOR", "LOOKONLY", 0},
    };
    // The password "any" checks that a guest is accepted whatever password is given.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.login) + " " + std::to_string(c.access));
        {
            // The profile object closes at the end of this block, before the core loads it.
            plat::Profile profile(ServerProfileKey());
            profile.WriteInt("", "GuestAccess", c.access);
            // The name is deleted when absent so that an earlier case's name cannot carry over.
            if (c.name)
                profile.WriteString("", "GuestAccountName", c.name);
            else
                profile.DeleteValue("", "GuestAccountName");
        }
        auto core = MakeCore();
        core->LoadRegistrySettings();
        EXPECT_EQ(core->GetUserList().CheckLogin(c.login, "any"), c.accepted);
        EXPECT_EQ(core->GetUserList().CanView(c.login), c.accepted);
        // Setup rights are never given to a guest, whether or not the login is accepted.
        EXPECT_EQ(core->GetUserList().CanSetup(c.login), 0);
    }
}

}  // namespace
