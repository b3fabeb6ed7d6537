#pragma once
// IPv4 addresses as the programs show and log them.
#include <netinet/in.h>

#include <string>

namespace plat {

// "a.b.c.d" of an IPv4 socket address.
std::string DottedAddress(const sockaddr_in& addr);

// The PC's own address as others reach it: the first IPv4 address of an interface that is up
// and not the loopback, dotted; empty when there is none.
std::string OwnIpv4Address();

}  // namespace plat
