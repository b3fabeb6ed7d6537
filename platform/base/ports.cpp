/*
 * Applies the environment's port offset: 80 with "100" gives 180, while "10x", or an offset taking
 * 80 to 0, gives 80.
 */
#include "platform/base/ports.h"

#include <cerrno>
#include <cstdlib>

namespace plat {

int PortNumber(int wellKnown) {
    const char* text = std::getenv("KOVA_PORT_OFFSET");
    if (!text || !*text) return wellKnown;
    char* end = nullptr;
    errno = 0;
    long offset = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || offset < -65535 || offset > 65535) return wellKnown;
    long port = wellKnown + offset;
    if (port < 1 || port > 65535) return wellKnown;
    return static_cast<int>(port);
}

}  // namespace plat
