/*
 * Keeps the network accounts and the guest settings under one reader-writer lock: the public
 * methods shown take lock_ shared to read and exclusively to change, and the *Locked helpers
 * expect the caller to hold it already. The three checks look up a named account first and fall
 * back to the guest login only when no account has that name. The guest can log in and view but
 * never set up.
 */
#include "lib/models/user_list.h"

#include <mutex>

#include "lib/persistence/blob.h"

namespace {

// Takes the same time for every password of a given length, so a remote client cannot find
// a password byte by byte from the answer's delay.
bool SamePassword(const std::string& given, const std::string& stored) {
    // Different lengths start diff at 1, and the shorter string reads as zero bytes past its end:
    // 'ab' against 'abc' fails even though the first two bytes agree.
    const size_t n = given.size() > stored.size() ? given.size() : stored.size();
    volatile unsigned char diff = given.size() == stored.size() ? 0 : 1;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char a = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
        const unsigned char b = i < stored.size() ? static_cast<unsigned char>(stored[i]) : 0;
        diff = static_cast<unsigned char>(diff | (a ^ b));
    }
    return diff == 0;
}

// Only a to z change and other bytes pass through, so 'lookonly' becomes 'LOOKONLY'; a guest name
// stored in lower case never matches.
std::string UpperAscii(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

CUserList::CUserList() = default;
CUserList::~CUserList() = default;

int CUserList::Load(const uint8_t* data, size_t size) {
    BlobReader in(data, size);
    int count = 0;
    // A negative count fails, while 0 gives an empty list and consumes 4 bytes.
    if (!in.ReadIntInRange(count, 0, INT32_MAX)) return 0;
    // Every account takes at least 12 bytes: refuse a count the data cannot hold.
    if (static_cast<size_t>(count) > in.remaining() / 12) return 0;
    // Decoded into a local list, so any failure below returns 0 before the lock is taken and
    // leaves the current accounts untouched.
    std::vector<UserAccount> read(static_cast<size_t>(count));
    for (UserAccount& a : read) {
        if (!in.ReadString(a.name, kMaxText) || !in.ReadString(a.password, kMaxText) || !in.ReadInt(a.flags))
            return 0;
    }
    std::unique_lock<std::shared_mutex> hold(lock_);
    accounts_ = std::move(read);
    return static_cast<int>(in.offset());
}

int CUserList::Save(uint8_t* data, size_t capacity) {
    std::shared_lock<std::shared_mutex> hold(lock_);
    BlobWriter out(data, capacity);
    out.WriteInt(static_cast<int>(accounts_.size()));
    for (const UserAccount& a : accounts_) {
        out.WriteString(a.name);
        out.WriteString(a.password);
        out.WriteInt(a.flags);
    }
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}

// The caller holds lock_. Returns the first exact match; the pointer points into accounts_ and is
// valid only until the list changes.
const UserAccount* CUserList::FindLocked(const std::string& name) const {
    for (const UserAccount& a : accounts_)
        if (a.name == name) return &a;
    return nullptr;
}

bool CUserList::IsGuestLocked(const std::string& name) const {
    return guest_.enabled && !guest_.name.empty() && UpperAscii(name) == guest_.name;
}

bool CUserList::AddUser(const std::string& name, const std::string& password, int flags) {
    return AddAccount(UserAccount{name, password, flags, {}});
}

bool CUserList::AddAccount(const UserAccount& account) {
    // Lookup and insert run under one exclusive lock, so two threads cannot both add the same
    // name.
    std::unique_lock<std::shared_mutex> hold(lock_);
    if (FindLocked(account.name)) return false;
    accounts_.push_back(account);
    return true;
}

std::optional<UserAccount> CUserList::FindUser(const std::string& name) const {
    std::shared_lock<std::shared_mutex> hold(lock_);
    const UserAccount* a = FindLocked(name);
    if (!a) return std::nullopt;
    return *a;
}

std::vector<UserAccount> CUserList::Accounts() const {
    std::shared_lock<std::shared_mutex> hold(lock_);
    return accounts_;
}

int CUserList::GetCount() const {
    std::shared_lock<std::shared_mutex> hold(lock_);
    return static_cast<int>(accounts_.size());
}

void CUserList::RemoveAll() {
    std::unique_lock<std::shared_mutex> hold(lock_);
    accounts_.clear();
}

void CUserList::SetGuestSettings(const GuestSettings& guest) {
    std::unique_lock<std::shared_mutex> hold(lock_);
    guest_ = guest;
}

GuestSettings CUserList::GetGuestSettings() const {
    std::shared_lock<std::shared_mutex> hold(lock_);
    return guest_;
}

int CUserList::CheckLogin(const std::string& name, const std::string& password) const {
    std::shared_lock<std::shared_mutex> hold(lock_);
    if (const UserAccount* a = FindLocked(name)) {
        // An account without a password would let anyone in under its name.
        const bool same = SamePassword(password, a->password);
        return same && !a->password.empty() ? 1 : 0;
    }
    // Reached only when no account has this name, so the guest, which accepts any password, never
    // stands in for a real account.
    return IsGuestLocked(name) ? 1 : 0;
}

int CUserList::CanView(const std::string& name) const {
    std::shared_lock<std::shared_mutex> hold(lock_);
    if (const UserAccount* a = FindLocked(name)) return (a->flags & UserAccount::kRemoteView) ? 1 : 0;
    return IsGuestLocked(name) ? 1 : 0;
}

int CUserList::CanSetup(const std::string& name) const {
    std::shared_lock<std::shared_mutex> hold(lock_);
    const UserAccount* a = FindLocked(name);
    // There is no guest fallback here: setup needs an account holding kRemoteSetup.
    return a && (a->flags & UserAccount::kRemoteSetup) ? 1 : 0;
}
