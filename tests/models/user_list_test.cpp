/*
 * Tests the user list. It covers account names that differ by letter case, login and rights by
 * flag bits, and the optional guest account with its profile settings. It also covers the binary
 * save and load round trip, refusal of truncated or patched blobs, and calls from reader threads
 * while the list is rebuilt. The flag values act as bits: 1 allows viewing, 2 allows setup, 3
 * allows both and 0 neither.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "lib/models/user_list.h"
#include "tests/support/blob_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kova_test::Patched;
using kova_test::Prefix;
using kova_test::SaveAll;

// The last account has an empty password, so it has rights but can never log in.
void FillSample(CUserList& list) {
    ASSERT_TRUE(list.AddUser("viewer", "v-pass", 1));
    ASSERT_TRUE(list.AddUser("setter", "s-pass", 2));
    ASSERT_TRUE(list.AddUser("admin", "a-pass", 3));
    ASSERT_TRUE(list.AddUser("nobody", "n-pass", 0));
    ASSERT_TRUE(list.AddUser("nopass", "", 3));
}

GuestSettings GuestOn() {
    GuestSettings g;
    g.enabled = true;
    return g;
}

TEST(UserList, AddFindAndDuplicates) {
    CUserList list;
    FillSample(list);
    EXPECT_FALSE(list.AddUser("viewer", "other", 3)) << "a name is registered once";
    // Names are compared with letter case, so "Viewer" is a new account. It goes to the end of
    // Accounts().
    EXPECT_TRUE(list.AddUser("Viewer", "other", 3)) << "names differ by letter case";
    EXPECT_EQ(list.GetCount(), 6);
    ASSERT_TRUE(list.FindUser("viewer").has_value());
    EXPECT_EQ(list.FindUser("viewer")->password, "v-pass");
    EXPECT_FALSE(list.FindUser("VIEWER").has_value());
    EXPECT_EQ(list.Accounts().back().name, "Viewer");
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(UserList, LoginAndRights) {
    struct Case {
        const char* name;
        const char* password;
        int login, view, setup;  // with the guest off
        int guestLogin, guestView, guestSetup;  // with the guest on
    };
    // Each row holds the name, the password, and the expected login, view and setup results, first
    // with the guest off and then with it on.
    const Case cases[] = {
        {"viewer", "v-pass", 1, 1, 0, 1, 1, 0},
        {"viewer", "V-PASS", 0, 1, 0, 0, 1, 0},  // rights are by name; the caller checks the login first
        {"viewer", "v-pas", 0, 1, 0, 0, 1, 0},
        {"viewer", "v-pass ", 0, 1, 0, 0, 1, 0},
        {"VIEWER", "v-pass", 0, 0, 0, 0, 0, 0},  // another letter case is another name
        {"setter", "s-pass", 1, 0, 1, 1, 0, 1},
        {"admin", "a-pass", 1, 1, 1, 1, 1, 1},
        {"nobody", "n-pass", 1, 0, 0, 1, 0, 0},
        {"nopass", "", 0, 1, 1, 0, 1, 1},  // an empty password never logs in
        {"stranger", "x", 0, 0, 0, 0, 0, 0},
        {"lookonly", "", 0, 0, 0, 1, 1, 0},  // the guest, any case, any password
        {"LookOnly", "anything", 0, 0, 0, 1, 1, 0},
        {"LOOKONLY", "", 0, 0, 0, 1, 1, 0},
        {"", "", 0, 0, 0, 0, 0, 0},
    };
    CUserList list;
    FillSample(list);
    EXPECT_FALSE(list.GetGuestSettings().enabled) << "the guest is off by default";
    // The guest name is set even while the guest is off.
    EXPECT_STREQ(list.GetGuestSettings().name.c_str(), "LOOKONLY");
    for (int guest = 0; guest < 2; ++guest) {
        list.SetGuestSettings(guest ? GuestOn() : GuestSettings{});
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "guest " << guest << ": " << c.name << " / " << c.password);
            EXPECT_EQ(list.CheckLogin(c.name, c.password), guest ? c.guestLogin : c.login);
            EXPECT_EQ(list.CanView(c.name), guest ? c.guestView : c.view);
            EXPECT_EQ(list.CanSetup(c.name), guest ? c.guestSetup : c.setup);
        }
    }
}

TEST(UserList, RegisteredGuestNameIsAnOrdinaryAccount) {
    CUserList list;
    list.SetGuestSettings(GuestOn());
    // An account registered under the exact guest spelling is checked as an ordinary account, with
    // its own password and flags.
    ASSERT_TRUE(list.AddUser("LOOKONLY", "secret", 2));
    EXPECT_EQ(list.CheckLogin("LOOKONLY", "secret"), 1);
    EXPECT_EQ(list.CheckLogin("LOOKONLY", ""), 0);
    EXPECT_EQ(list.CheckLogin("LOOKONLY", "other"), 0);
    EXPECT_EQ(list.CanView("LOOKONLY"), 0) << "its flags apply";
    EXPECT_EQ(list.CanSetup("LOOKONLY"), 1);
    // Any other spelling of the guest name still reaches the guest, which accepts any password.
    EXPECT_EQ(list.CheckLogin("lookonly", "x"), 1) << "other spellings are still the guest";

    GuestSettings renamed = GuestOn();
    renamed.name = "VISITOR";
    list.SetGuestSettings(renamed);
    EXPECT_EQ(list.CheckLogin("visitor", "x"), 1);
    // After renaming, the old guest name no longer logs in.
    EXPECT_EQ(list.CheckLogin("lookonly", "x"), 0);
    renamed.name = "";
    list.SetGuestSettings(renamed);
    EXPECT_EQ(list.CheckLogin("", ""), 0) << "an empty guest name is no guest";
}

TEST(UserList, GuestSettingsFromTheProfile) {
    plat::Profile profile("KOVA-users-test");
    // With no stored keys the defaults are off and "LOOKONLY". After GuestAccess and
    // GuestAccountName are written under the section, both values are read back.
    GuestSettings g = GuestSettings::FromProfile(profile, "Settings");
    EXPECT_FALSE(g.enabled);
    EXPECT_EQ(g.name, "LOOKONLY");
    ASSERT_TRUE(profile.WriteInt("Settings", "GuestAccess", 1));
    ASSERT_TRUE(profile.WriteString("Settings", "GuestAccountName", "VISITOR"));
    g = GuestSettings::FromProfile(profile, "Settings");
    EXPECT_TRUE(g.enabled);
    EXPECT_EQ(g.name, "VISITOR");
}

TEST(UserList, SaveAndLoad) {
    CUserList list;
    FillSample(list);
    const Bytes blob = SaveAll(list);
    // The blob must begin with the first account as the saver lays it out; the bytes are compared
    // one by one.
    const Bytes expectedStart = {5, 0, 0, 0, 6, 0, 0, 0, 'v', 'i', 'e', 'w', 'e', 'r', 6, 0, 0, 0, 'v', '-', 'p', 'a', 's', 's', 1, 0, 0, 0};
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + static_cast<long>(expectedStart.size())), expectedStart);

    CUserList loaded;
    loaded.AddUser("old", "old-pass", 1);
    ASSERT_EQ(loaded.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EXPECT_EQ(SaveAll(loaded), blob);
    // Load replaces the list, unlike the schedule table's Load, which appends.
    EXPECT_FALSE(loaded.FindUser("old").has_value()) << "Load replaces the accounts";

    // Load adds what it reads without a duplicate test.
    const Bytes twice = {2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'x', 1, 0, 0, 0,
                         1, 0, 0, 0, 'a', 1, 0, 0, 0, 'y', 3, 0, 0, 0};
    ASSERT_EQ(loaded.Load(twice.data(), twice.size()), static_cast<int>(twice.size()));
    EXPECT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.CheckLogin("a", "x"), 1);
    // Both accounts from this blob are kept. Only the first one with a name is used at login, so
    // "x" logs in and "y" does not.
    EXPECT_EQ(loaded.CheckLogin("a", "y"), 0) << "the first account of a name counts";
}

TEST(UserList, LoadRefusesDamagedBlobsAndChangesNothing) {
    CUserList source;
    FillSample(source);
    const Bytes good = SaveAll(source);
    CUserList target;
    target.AddUser("keep", "me", 3);
    const Bytes before = SaveAll(target);

    for (size_t cut = 0; cut < good.size(); ++cut) {
        const Bytes part = Prefix(good, cut);
        // Every truncated prefix must give 0.
        EXPECT_EQ(target.Load(part.data(), part.size()), 0) << "cut at " << cut;
    }
    // Each patch writes into one 4-byte slot of the good blob a value that Load must refuse: a
    // huge or negative count, or an out-of-range value.
    const Bytes cases[] = {Patched(good, 0, 0x7FFFFFFF), Patched(good, 0, -1), Patched(good, 4, 0x7FFFFFFF),
                           Patched(good, 4, -1), Patched(good, 14, 256)};
    for (const Bytes& b : cases) EXPECT_EQ(target.Load(b.data(), b.size()), 0);
    // The single kept account must survive all refused loads unchanged.
    EXPECT_EQ(SaveAll(target), before);
}

// Three threads call the read methods in a loop while the main thread clears, adds, toggles the
// guest and reloads 300 times. The final check needs admin to log in once the writer stops.
TEST(UserListConcurrency, ReadersWhileTheListChanges) {
    CUserList list;
    FillSample(list);
    const Bytes blob = SaveAll(list);
    std::atomic<bool> stop{false};
    std::atomic<int> accepted{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                accepted += list.CheckLogin("admin", "a-pass");
                list.CanView("viewer");
                list.CanSetup("setter");
                list.FindUser("nobody");
            }
        });
    }
    for (int round = 0; round < 300; ++round) {
        list.RemoveAll();
        list.AddUser("admin", "a-pass", 3);
        list.SetGuestSettings(round % 2 ? GuestOn() : GuestSettings{});
        // Each Load must accept the full blob, which the writer holds unchanged through every
        // round.
        ASSERT_GT(list.Load(blob.data(), blob.size()), 0);
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(list.CheckLogin("admin", "a-pass"), 1);
}

}  // namespace
