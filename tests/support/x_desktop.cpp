#include "x_desktop.h"

#include "peer_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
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
    const int spawned = SpawnPeer(&xvfb_, "Xvfb", &actions, const_cast<char**>(xvfb), environ);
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
    if (SpawnPeer(&openbox_, "openbox", nullptr, const_cast<char**>(wm), envp.data()) != 0) {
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

bool XDesktop::WindowManagerRunning() const {
    xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
    bool running = false;
    if (!xcb_connection_has_error(c)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            running = p && xcb_get_property_value_length(p) > 0;
            std::free(p);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return running;
}

}  // namespace kova_test
