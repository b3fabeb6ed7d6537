/*
 * Converts IPv4 addresses to and from dotted text with inet_ntop and inet_pton, and checks
 * host-name syntax by hand. It also finds this computer's address: ListInterfaceAddresses copies
 * the getifaddrs list into plain records, and ChooseOwnAddress picks one from those records.
 */
#include "platform/net/socket_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace plat {

std::string DottedAddress(const sockaddr_in& addr) {
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) return std::string();
    return text;
}

bool IsDottedAddress(const std::string& text) {
    in_addr parsed{};
    // The length check keeps overlong text from reaching inet_pton; with AF_INET a match needs
    // exactly four dotted decimal parts.
    return text.size() < INET_ADDRSTRLEN && ::inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

bool IsHostNameOrAddress(const std::string& text) {
    in6_addr v6{};
    if (text.size() < INET6_ADDRSTRLEN && ::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return true;
    // IPv6 literals are accepted above. `previous` starts as '.', so a name may not begin with a
    // dot or a hyphen: "-a" fails because the label is empty at the hyphen, "a-.b" fails at the
    // dot after a hyphen, and "a.b." fails at the end because the last label is empty.
    if (text.empty() || text.size() > 253) return false;
    size_t label = 0;
    char previous = '.';
    for (const char c : text) {
        if (c == '.') {
            if (label == 0 || previous == '-') return false;
            label = 0;
        } else {
            const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum && (c != '-' || label == 0)) return false;
            if (++label > 63) return false;
        }
        previous = c;
    }
    return label > 0 && previous != '-';
}

std::string ChooseOwnAddress(const std::vector<InterfaceAddress>& interfaces) {
    for (const InterfaceAddress& a : interfaces)
        if (a.ipv4 && a.up && !a.loopback && !a.dotted.empty()) return a.dotted;
    return std::string();
}

std::vector<InterfaceAddress> ListInterfaceAddresses() {
    std::vector<InterfaceAddress> list;
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return list;
    for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        InterfaceAddress a;
        a.name = i->ifa_name ? i->ifa_name : "";
        a.up = (i->ifa_flags & IFF_UP) != 0;
        a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
        // ifa_addr can be null for an interface that has no address, so the family is read only
        // after that check.
        a.ipv4 = i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET;
        if (a.ipv4) a.dotted = DottedAddress(*reinterpret_cast<const sockaddr_in*>(i->ifa_addr));
        list.push_back(std::move(a));
    }
    ::freeifaddrs(all);
    return list;
}

std::string OwnIpv4Address() { return ChooseOwnAddress(ListInterfaceAddresses()); }

}  // namespace plat
