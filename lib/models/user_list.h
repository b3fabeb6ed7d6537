#pragma once
// The accounts that may use the server from the network, with their two rights, and the
// optional guest login (view only).
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/profile.h"
#include "lib/persistence/persistent.h"

struct UserAccount {
    enum { kRemoteView = 1, kRemoteSetup = 2 };

    std::string name;      // compared exactly
    std::string password;  // compared exactly
    int flags = 0;
    // The stored form of a password that could not be turned back (lost key). The account
    // is kept with it and cannot log in (its password is empty) until a new one is set.
    std::string unreadablePassword;
};

// The guest login accepts any password, so it exists only when the operator turns it on.
// The core fills this from the profile values below.
struct GuestSettings {
    static constexpr const char* kAccessValue = "GuestAccess";     // default 0 (off)
    static constexpr const char* kNameValue = "GuestAccountName";  // default "LOOKONLY"
    static constexpr const char* kDefaultName = "LOOKONLY";

    bool enabled = false;
    std::string name = kDefaultName;  // in capitals; matched against the upper-cased name given

    // The two values of the server's profile section `section`.
    static GuestSettings FromProfile(const plat::Profile& profile, std::string_view section) {
        GuestSettings g;
        g.enabled = profile.GetInt(section, kAccessValue, 0) != 0;
        g.name = profile.GetString(section, kNameValue, kDefaultName);
        return g;
    }
};

// Reads (CheckLogin, CanView, CanSetup, GetCount, FindUser) may come from any thread while
// the user-interface thread changes the list.
class CUserList : public CPersistent {
public:
    static constexpr size_t kMaxText = 255;

    CUserList();
    ~CUserList() override;
    CUserList(const CUserList&) = delete;
    CUserList& operator=(const CUserList&) = delete;

    // Replaces every account with those of the blob.
    int Load(const uint8_t* data, size_t size) override;
    int Save(uint8_t* data, size_t capacity) override;
    int Process(int arg) override { return NothingToProcess(arg); }
    int Start() override { return NothingToDo(); }
    int Stop() override { return NothingToDo(); }
    int Reset() override { return NothingToDo(); }

    // false, with nothing added, when an account with that name exists.
    bool AddUser(const std::string& name, const std::string& password, int flags);
    bool AddAccount(const UserAccount& account);
    // A copy of the first account with exactly this name.
    std::optional<UserAccount> FindUser(const std::string& name) const;
    // Copies of all accounts, in the order they were added.
    std::vector<UserAccount> Accounts() const;
    int GetCount() const;
    void RemoveAll();

    void SetGuestSettings(const GuestSettings& guest);
    GuestSettings GetGuestSettings() const;

    int CheckLogin(const std::string& name, const std::string& password) const;
    int CanView(const std::string& name) const;
    int CanSetup(const std::string& name) const;

private:
    const UserAccount* FindLocked(const std::string& name) const;
    bool IsGuestLocked(const std::string& name) const;

    mutable std::shared_mutex lock_;
    std::vector<UserAccount> accounts_;
    GuestSettings guest_;
};
