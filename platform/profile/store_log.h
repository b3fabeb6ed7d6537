#pragma once
// Where the profile store and the password protection report what the user must know (a
// profile refused, a password that cannot be turned back): stderr unless a program routes
// the lines to its log.
#include <functional>
#include <string>

namespace plat {

void StoreLog(const std::string& line);
// An empty function restores stderr.
void SetStoreLogger(std::function<void(const std::string& line)> logger);

}  // namespace plat
