#pragma once
// IPv4 addresses as the programs show and log them.
#include <netinet/in.h>

#include <string>

namespace plat {

// "a.b.c.d" of an IPv4 socket address.
std::string DottedAddress(const sockaddr_in& addr);

}  // namespace plat
