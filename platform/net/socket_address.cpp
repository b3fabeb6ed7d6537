#include "platform/net/socket_address.h"

#include <arpa/inet.h>

namespace plat {

std::string DottedAddress(const sockaddr_in& addr) {
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) return std::string();
    return text;
}

}  // namespace plat
