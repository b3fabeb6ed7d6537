// main() of the test programs that look at real windows: an X server of their own with a
// window manager (XDesktop) before the application, which then runs on it.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui_support.h"
#include "x_desktop.h"

namespace {

kova_test::XDesktop* g_desktop = nullptr;

}  // namespace

kova_test::XDesktop* kova_test::TestDesktop() { return g_desktop; }

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    // Listing the tests needs no display.
    std::unique_ptr<kova_test::XDesktop> desktop;
    if (!listing) desktop = std::make_unique<kova_test::XDesktop>();
    g_desktop = desktop.get();
    if (desktop && desktop->ok()) setenv("DISPLAY", desktop->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", desktop && desktop->ok() ? "xcb" : "offscreen", 1);
    const int result = kova_test::RunWindowTests(argc, argv);
    g_desktop = nullptr;
    return result;
}
