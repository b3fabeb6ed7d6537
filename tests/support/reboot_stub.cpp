// Stands in for the real reboot request in every test program.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/base/reboot.h"
#include "reboot_fake.h"

namespace {
std::mutex g_lock;
kova_test::RebootFake* g_fake = nullptr;
}  // namespace

namespace kova_test {
ScopedRebootFake::ScopedRebootFake(RebootFake& fake) {
    std::lock_guard<std::mutex> l(g_lock);
    g_fake = &fake;
}
ScopedRebootFake::~ScopedRebootFake() {
    std::lock_guard<std::mutex> l(g_lock);
    g_fake = nullptr;
}
}  // namespace kova_test

namespace plat {

bool IsSystemRebootPermitted() {
    std::lock_guard<std::mutex> l(g_lock);
    if (!g_fake) {
        ADD_FAILURE() << "a test asked whether the machine may reboot without a reboot fake";
        return false;
    }
    ++g_fake->permittedCalls;
    return g_fake->permitted();
}

bool RequestSystemReboot() {
    std::lock_guard<std::mutex> l(g_lock);
    if (!g_fake) {
        ADD_FAILURE() << "a test requested a system reboot without a reboot fake";
        return false;
    }
    ++g_fake->requestCalls;
    return g_fake->request();
}

}  // namespace plat
