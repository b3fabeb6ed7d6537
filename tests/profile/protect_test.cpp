/*
 * Tests plat::Protect and plat::Unprotect, which turn a password into a stored form and back with
 * a per-user key file under the config root. The fixture collects log lines under a mutex, since
 * Protect may log from several threads, and points XDG_CONFIG_HOME at a fresh folder so that each
 * test has its own key. The tests cover round trips, a new stored form on every call, unmarked
 * text read as itself, failures that give nullopt with one log line, the key file's permissions
 * and single creation, and many threads making the key at once.
 */
#include "platform/profile/protect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "scoped_env.h"
#include "temp_dir.h"

namespace {

using plat::Protect;
using plat::Unprotect;

// Own config root (so an own key) per test, and the log lines collected.
class ProtectTest : public ::testing::Test {
protected:
    ProtectTest() {
        // The logger is installed here and cleared in the destructor, so no log line reaches a
        // destroyed fixture.
        plat::SetProtectLogger([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(logLock_);
            log_.push_back(line);
        });
    }
    ~ProtectTest() override { plat::SetProtectLogger({}); }

    // Returns the lines logged so far and empties the list, so each check sees only lines since
    // the last call.
    std::vector<std::string> TakeLog() {
        std::lock_guard<std::mutex> guard(logLock_);
        return std::exchange(log_, {});
    }

    kova_test::TempDir dir_;
    ScopedEnv env_{"XDG_CONFIG_HOME", dir_.path().c_str()};
    std::mutex logLock_;
    std::vector<std::string> log_;
};

// A failed Protect fails the test but returns "", so the caller can go on checking.
std::string Protected(std::string_view secret) {
    std::optional<std::string> stored = Protect(secret);
    EXPECT_TRUE(stored);
    return stored.value_or("");
}

TEST_F(ProtectTest, PasswordsReadBackAndAreNotStoredInTheClear) {
    // Includes a password with an embedded NUL (length 3), non-ASCII bytes and a 128-byte one.
    const std::string passwords[] = {"admin", "p\xc3\xa4ss word", std::string("a\0b", 3),
                                     std::string(128, 'x')};
    for (const std::string& pw : passwords) {
        SCOPED_TRACE(pw);
        const std::string stored = Protected(pw);
        EXPECT_TRUE(plat::IsProtected(stored));
        // The plain password must not appear anywhere in the stored form.
        EXPECT_EQ(stored.find(pw), std::string::npos);
        EXPECT_EQ(Unprotect(stored), pw);
        EXPECT_NE(Protected(pw), stored) << "each value has its own nonce";
    }
    // The longest administrator password still fits the configuration file's 255-byte field.
    EXPECT_LT(Protected(std::string(128, 'x')).size(), 255u);
    // The empty password is stored as the empty text.
    EXPECT_EQ(Protect(""), "");
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ProtectTest, UnmarkedValuesReadAsThemselves) {
    // Text without the exact lowercase "pw1:" at its start, including other case and a leading
    // space, comes back unchanged and logs nothing.
    for (const char* old : {"", "secret", "pw1", "PW1:abc", " pw1:abc", "cHcxOg=="})
        EXPECT_EQ(Unprotect(old), old);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ProtectTest, UndecryptableValuesFailClosedWithOneLogLine) {
    const std::string stored = Protected("hunter2");
    std::string flipped = stored;
    // Index 10 lies past the four-character marker, inside the encoded body.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    std::string shortened = stored.substr(0, stored.size() - 4);
    const std::string cases[] = {
        "pw1:",
        "pw1:!!!!not base64",
        "pw1:" + std::string(8, 'A'),  // decodes, but shorter than nonce and tag
        flipped,
        shortened,
        stored + "AAAA",
        stored + " ",
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        // A damaged value gives nullopt rather than its raw text.
        EXPECT_EQ(Unprotect(c), std::nullopt);
        const std::vector<std::string> log = TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].find("hunter2"), std::string::npos);
        // Characters 4 to 15 are a piece of the stored body, which must not be logged either.
        EXPECT_EQ(log[0].find(stored.substr(4, 12)), std::string::npos) << "no stored form";
    }
    EXPECT_EQ(Unprotect(stored), "hunter2") << "the original is still good";
}

TEST_F(ProtectTest, AnotherUsersKeyCannotDecrypt) {
    const std::string stored = Protected("hunter2");
    kova_test::TempDir other;
    // Points the config root elsewhere, as for another user with no key yet.
    ScopedEnv otherUser("XDG_CONFIG_HOME", other.path().c_str());

    EXPECT_EQ(Unprotect(stored), std::nullopt) << "no key at all";
    EXPECT_EQ(TakeLog().size(), 1u);
    // A failed Unprotect must not create a key file.
    EXPECT_FALSE(std::filesystem::exists(plat::ProtectKeyPath())) << "reading makes no key";

    // The first Protect under the new root makes that root's key.
    const std::string own = Protected("mine");  // makes this user's key
    EXPECT_EQ(Unprotect(stored), std::nullopt) << "a different key";
    EXPECT_EQ(TakeLog().size(), 1u);
    EXPECT_EQ(Unprotect(own), "mine");
}

TEST_F(ProtectTest, KeyFileIsPrivateAndKept) {
    const std::string stored = Protected("hunter2");
    const std::string key = plat::ProtectKeyPath();
    EXPECT_EQ(key, dir_.path() + "/kova-keys/password.key");
    struct stat st{};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The key is 32 bytes.
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(stat((dir_.path() + "/kova-keys").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string bytes = kova_test::ReadWholeFile(key);
    Protected("again");
    EXPECT_EQ(kova_test::ReadWholeFile(key), bytes) << "the key is made once";

    // A damaged key file is never replaced (that would lose every stored password).
    ASSERT_TRUE(kova_test::WriteWholeFile(key, "short"));
    EXPECT_EQ(Unprotect(stored), std::nullopt);
    EXPECT_EQ(Protect("new"), std::nullopt);
    EXPECT_EQ(TakeLog().size(), 2u);
    EXPECT_EQ(kova_test::ReadWholeFile(key), "short");
}

using ProtectConcurrency = ProtectTest;

TEST_F(ProtectConcurrency, ProgramsMakingTheKeyAtOnceShareOne) {
    constexpr int kThreads = 6;
    std::vector<std::string> stored(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &stored] {
            // Six threads race to make the key under an empty root; if two made different keys,
            // some stored values would not read back.
            stored[t] = Protect("pw" + std::to_string(t)).value_or("");
        });
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(Unprotect(stored[t]), "pw" + std::to_string(t));
    EXPECT_TRUE(TakeLog().empty());
}

}  // namespace
