// Port numbers shifted by KOVA_PORT_OFFSET.
#include <cstdlib>

#include "platform/base/ports.h"

namespace {

TEST(Ports, OffsetFromEnvironment) {
    // Each case is an offset (or none), the port asked for and the port expected. A valid offset
    // is added, so "-70" turns 81 into 11. Empty, non-numeric, trailing junk, overflowing text, or
    // a sum of 0 ("-80") or 65536 ("65456") leave the well-known port as it is.
    struct {
        const char* offset;  // nullptr: unset
        int wellKnown, port;
    } cases[] = {
        {nullptr, 80, 80},   {"", 912, 912},      {"10000", 80, 10080}, {"10000", 914, 10914},
        {"-70", 81, 11},     {"+5", 913, 918},    {"abc", 80, 80},      {"12x", 80, 80},
        {"-80", 80, 80},     {"65455", 80, 65535}, {"65456", 80, 80},   {"99999999999999999999", 80, 80},
    };
    for (const auto& c : cases) {
        if (c.offset) setenv("KOVA_PORT_OFFSET", c.offset, 1);
        else unsetenv("KOVA_PORT_OFFSET");
        EXPECT_EQ(plat::PortNumber(c.wellKnown), c.port) << (c.offset ? c.offset : "(unset)");
    }
    // Leaves the variable unset so later tests get unshifted ports.
    unsetenv("KOVA_PORT_OFFSET");
}

}  // namespace
