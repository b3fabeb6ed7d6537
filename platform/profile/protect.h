#pragma once
// Stored passwords in a form that only the same user's programs turn back.
//
// One key serves all of the user's programs: 32 random bytes in ProtectKeyPath(),
// <config>/kova-keys/password.key (folder 0700, file 0600), made on the first Protect.
// The stored form is "pw1:" followed by the base64 of a fresh 24-byte nonce and the
// secretbox of the password. Losing the key file loses the stored passwords (they then
// fail closed and have to be entered again).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

inline constexpr std::string_view kProtectedMarker = "pw1:";

// The stored form of `secret`; "" for "" (nothing to hide, and emptiness checks on stored
// values keep working). Empty optional when no key can be had.
std::optional<std::string> Protect(std::string_view secret);

// The password back from a stored value. A value without the marker was stored by an
// older version and is returned as it is. A marked value that cannot be decrypted
// (damaged, or made with another key) gives an empty optional, which must match no
// password; one line is logged then, never the value.
std::optional<std::string> Unprotect(std::string_view stored);

bool IsProtected(std::string_view stored);

// Where the lines about failed protection (and a refused profile) go; an empty function
// restores stderr.
void SetProtectLogger(std::function<void(const std::string& line)> logger);

std::string ProtectKeyPath();

}  // namespace plat
