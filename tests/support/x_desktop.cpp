#include "x_desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace kova_test {

XDesktop::XDesktop() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        Fail("pipe");
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const char* xvfb[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    const int spawned = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, const_cast<char**>(xvfb), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        xvfb_ = 0;
        Fail("Xvfb cannot be started (scripts/install-deps installs it)");
        return;
    }
    // Xvfb writes its display number once it takes connections.
    std::string number;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
        Fail("Xvfb gave no display");
        return;
    }
    display_ = ":" + number;
    // openbox finds the display in its environment.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + display_);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const char* wm[] = {"openbox", "--sm-disable", nullptr};
    if (posix_spawnp(&openbox_, "openbox", nullptr, nullptr, const_cast<char**>(wm), envp.data()) != 0) {
        openbox_ = 0;
        Fail("openbox cannot be started (scripts/install-deps installs it)");
        return;
    }
    ok_ = true;
}

XDesktop::~XDesktop() {
    for (pid_t pid : {openbox_, xvfb_}) {
        if (pid <= 0) continue;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
}

bool XDesktop::WindowManagerRunning() const { return !Property(0, "_NET_SUPPORTING_WM_CHECK").empty(); }

namespace {

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

}  // namespace

uint32_t XDesktop::Atom(const char* name) const {
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    const uint32_t atom = xcb_connection_has_error(c) ? 0 : InternAtom(c, name);
    xcb_disconnect(c);
    return atom;
}

std::vector<uint32_t> XDesktop::Property(uint32_t window, const char* name) const {
    std::vector<uint32_t> values;
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    const xcb_atom_t atom = xcb_connection_has_error(c) ? xcb_atom_t{XCB_ATOM_NONE} : InternAtom(c, name);
    if (atom != XCB_ATOM_NONE) {
        if (window == 0) window = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        // Any type; at most 1 MB, more than any icon a program sets.
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 18), nullptr);
        if (p && p->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
            values.assign(v, v + xcb_get_property_value_length(p) / 4);
        }
        std::free(p);
    }
    xcb_disconnect(c);
    return values;
}

}  // namespace kova_test
