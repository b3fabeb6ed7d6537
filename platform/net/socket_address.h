#pragma once
// IPv4 addresses as the programs show and log them, and this computer's own address.
#include <netinet/in.h>

#include <string>
#include <vector>

namespace plat {

// "a.b.c.d" of an IPv4 socket address.
std::string DottedAddress(const sockaddr_in& addr);

// True when `text` is a dotted IPv4 address ("a.b.c.d", each part 0..255).
bool IsDottedAddress(const std::string& text);

// True when `text` is a host name (at most 253 bytes of labels of 1 to 63 letters, digits and
// inner hyphens, joined by dots) or an IPv4 or IPv6 address: nothing else names a computer.
bool IsHostNameOrAddress(const std::string& text);

// One interface address as the system lists it.
struct InterfaceAddress {
    std::string name;
    bool up = false;
    bool loopback = false;
    bool ipv4 = false;
    std::string dotted;  // for IPv4 addresses
};

// The address others reach this computer by: the first IPv4 address of an interface that
// is up and not a loopback, in the order given; "" when there is none. The host name's
// entry is never asked, since it often says 127.0.1.1.
std::string ChooseOwnAddress(const std::vector<InterfaceAddress>& interfaces);

// The interfaces' addresses now (getifaddrs); empty when they cannot be listed.
std::vector<InterfaceAddress> ListInterfaceAddresses();

// ChooseOwnAddress of the interfaces now.
std::string OwnIpv4Address();

}  // namespace plat
