/*
 * Turns a password into a marked base64 text that only the holder of one per-user key file can
 * turn back, and turns it back again. Protect reads the key, or makes it through CreateKey and
 * WriteTempFile when it is missing, seals the password with a fresh nonce and puts
 * kProtectedMarker in front. Unprotect checks the base64 first and only then reads the key, and it
 * never makes one. Each copy of the key lives in a KeyHolder, so it is zeroed on every return
 * path, and failures go to StoreLog with the key path but never the password.
 */
#include "platform/profile/protect.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/base/folders.h"
#include "platform/profile/profile.h"
#include "platform/profile/store_log.h"
#include "platform/profile/user_files.h"

namespace plat {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

void Log(const std::string& line) { StoreLog(line); }

// sodium_init runs once, as a thread-safe local static; a failed init is remembered and fails
// every later Protect and Unprotect.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Zeroes the key when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

enum class KeyRead { kOk, kMissing, kBad };

// Reads one byte more than a key so that a longer file is noticed: only a file of exactly
// crypto_secretbox_KEYBYTES bytes gives kOk. Only a missing file is kMissing; any other open
// failure, and a short or long file, is kBad, so GetKey never makes a new key over a file it
// cannot use.
KeyRead ReadKey(const std::string& path, Key& key) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? KeyRead::kMissing : KeyRead::kBad;
    unsigned char buf[crypto_secretbox_KEYBYTES + 1];
    size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf + got, sizeof buf - got);
        // A read cut short by a signal is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        if (got == sizeof buf) break;
    }
    ::close(fd);
    const bool ok = got == key.size();
    if (ok) std::copy(buf, buf + key.size(), key.begin());
    // The stack copy is zeroed whether or not it held a key.
    sodium_memzero(buf, sizeof buf);
    return ok ? KeyRead::kOk : KeyRead::kBad;
}

// The key is written whole to a temporary file and linked into place, so no program ever
// reads a half-written key and, when two programs make one at once, both use the one that
// was linked first.
bool CreateKey(const std::string& path) {
    // Fails before any key is made when the key's folder cannot be made.
    if (!MakePrivateFolders(ParentFolder(path))) return false;
    KeyHolder fresh;
    randombytes_buf(fresh.key.data(), fresh.key.size());
    const std::optional<std::string> temp = WriteTempFile(
        path, std::string_view(reinterpret_cast<const char*>(fresh.key.data()), fresh.key.size()));
    if (!temp) return false;
    // EEXIST means another program linked its key first; that counts as success because the caller
    // reads the file back and so uses that key. The temporary name is removed either way, so only
    // the linked file stays.
    const bool linked = ::link(temp->c_str(), path.c_str()) == 0 || errno == EEXIST;
    ::unlink(temp->c_str());
    return linked;
}

// create is true only from Protect. An empty path (no config root) fails without touching any
// file. After CreateKey the key is read back from the file rather than taken from memory, so a key
// linked first by another program wins.
bool GetKey(bool create, Key& key) {
    const std::string path = ProtectKeyPath();
    if (path.empty()) return false;
    KeyRead r = ReadKey(path, key);
    if (r == KeyRead::kMissing && create && CreateKey(path)) r = ReadKey(path, key);
    return r == KeyRead::kOk;
}

}  // namespace

std::string ProtectKeyPath() {
    const std::string root = Profile::ConfigRoot();
    return root.empty() ? std::string() : root + "/kova-keys/password.key";
}

// substr clamps, so a text shorter than the marker, such as "pw", compares unequal and is not
// protected.
bool IsProtected(std::string_view stored) {
    return stored.substr(0, kProtectedMarker.size()) == kProtectedMarker;
}

void SetProtectLogger(std::function<void(const std::string& line)> logger) { SetStoreLogger(std::move(logger)); }

std::optional<std::string> Protect(std::string_view secret) {
    // Returns before any key is needed, so protecting "" never makes a key file.
    if (secret.empty()) return std::string();
    KeyHolder k;
    if (!SodiumReady() || !GetKey(true, k.key)) {
        Log("Password key file " + ProtectKeyPath() + " cannot be read or made");
        return std::nullopt;
    }

    // Layout: the nonce, then the MAC, then the sealed password; a 5-byte password gives 24 + 16 +
    // 5 = 45 bytes.
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                          nonce, k.key.data());

    // The encoded length counts a terminating NUL: 45 bytes give 60 base64 characters plus 1.
    std::string b64(sodium_base64_ENCODED_LEN(box.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(b64.data(), b64.size(), nonce, box.size(), sodium_base64_VARIANT_ORIGINAL);
    b64.resize(b64.size() - 1);  // the terminator
    return std::string(kProtectedMarker) + b64;
}

std::optional<std::string> Unprotect(std::string_view stored) {
    if (!IsProtected(stored)) return std::string(stored);
    const std::string_view b64 = stored.substr(kProtectedMarker.size());

    std::string box(b64.size(), '\0');  // decoded data is shorter than its base64
    size_t boxLen = 0;
    const char* end = nullptr;
    // The value is damaged when decoding stops before the end of the text (end falls short, e.g.
    // at a stray character) or when it is too short for a nonce and a MAC. The length check also
    // keeps cipherLen - crypto_secretbox_MACBYTES from going below zero.
    const bool decoded =
        SodiumReady() &&
        sodium_base642bin(reinterpret_cast<unsigned char*>(box.data()), box.size(), b64.data(),
                          b64.size(), nullptr, &boxLen, &end, sodium_base64_VARIANT_ORIGINAL) == 0 &&
        end == b64.data() + b64.size() &&
        boxLen >= crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (!decoded) {
        Log("A stored password is damaged and cannot be decrypted");
        return std::nullopt;
    }

    // The key is read only after decoding, so a damaged value is reported as such. create is
    // false, so a missing key fails here instead of a new key being made that could never open
    // older values.
    KeyHolder k;
    if (!GetKey(false, k.key)) {
        Log("A stored password cannot be decrypted: password key file " + ProtectKeyPath() +
            " cannot be read");
        return std::nullopt;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.data());
    const size_t cipherLen = boxLen - crypto_secretbox_NONCEBYTES;
    std::string secret(cipherLen - crypto_secretbox_MACBYTES, '\0');
    // Fails for a wrong key or any changed byte, and then no part of the password is returned.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                   nonce + crypto_secretbox_NONCEBYTES, cipherLen, nonce,
                                   k.key.data()) != 0) {
        Log("A stored password cannot be decrypted (damaged, or made with another key)");
        return std::nullopt;
    }
    return secret;
}

}  // namespace plat
