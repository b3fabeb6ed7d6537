#include "x_desktop.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "peer_spawn.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kova_test {

namespace {

// The displays the test desktops take: clear of a person's own (:0 and the next few), each
// desktop starting its search at its own place so that parallel tests rarely try one number.
constexpr int kFirstDisplay = 20;
constexpr int kDisplays = 400;

std::string LockFile(int display) { return "/tmp/.X" + std::to_string(display) + "-lock"; }

// The process that holds the display's lock file (0: none, or not readable).
pid_t LockHolder(int display) {
    const int fd = ::open(LockFile(display).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 0;
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? static_cast<pid_t>(std::atol(text)) : 0;
}

bool Reachable(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool reached = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return reached;
}

}  // namespace

// A display number is taken through the X server's lock file in /tmp, not by the server
// finding a free socket (-displayfd): the socket search looks only at this network's
// sockets, so a test in a network of its own and one outside it would both take the same
// number, and the second would take over the socket file that programs of a third network
// (a second host) reach the first one's display by. The lock file is one for every network.
XDesktop::XDesktop() {
    // A manager that cannot open a display that answered is a fault of the moment: the whole
    // desktop starts again, on another number and a little later each time, four times at
    // most; error() says what was seen.
    std::string seen;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        if (!StartServer()) return;
        const std::string trouble = StartManager();
        if (trouble.empty()) {
            ok_ = true;
            return;
        }
        seen += (seen.empty() ? "" : "; ") + trouble;
        Stop();
    }
    error_ = seen;
}

XDesktop::~XDesktop() { Stop(); }

void XDesktop::Stop() {
    for (pid_t* pid : {&openbox_, &xvfb_}) {
        if (*pid <= 0) continue;
        ::kill(*pid, SIGTERM);
        ::waitpid(*pid, nullptr, 0);
        *pid = 0;
    }
    display_.clear();
}

bool XDesktop::StartServer() {
    const int first = static_cast<int>((::getpid() + tried_) % kDisplays);
    for (int i = 0; i < kDisplays; ++i) {
        const int number = kFirstDisplay + (first + i) % kDisplays;
        ++tried_;
        // A live holder keeps its number; the lock of one that was killed, Xvfb clears itself.
        const pid_t holder = LockHolder(number);
        if (holder > 0 && (::kill(holder, 0) == 0 || errno != ESRCH)) continue;
        const std::string display = ":" + std::to_string(number);
        // -noreset: a server that resets when its last client leaves closes every connection
        // still in its setup then; on a busy machine the window manager's, started right after
        // the check below disconnected, fell into that and could not open the display.
        const char* xvfb[] = {"Xvfb", display.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                              "-noreset", nullptr};
        pid_t pid = 0;
        if (SpawnPeer(&pid, "Xvfb", nullptr, const_cast<char**>(xvfb), environ) != 0) {
            Fail("Xvfb cannot be started (scripts/install-deps installs it)");
            return false;
        }
        // Up when its lock names it and it takes connections; an Xvfb that ends meanwhile
        // found the number taken (its lock file came after the look above).
        const auto last = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < last) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = 0;
                break;
            }
            if (LockHolder(number) == pid && Reachable(display)) {
                xvfb_ = pid;
                display_ = display;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            Fail("Xvfb did not take its display in 60 s");
            return false;
        }
    }
    Fail("every display the tests use is taken");
    return false;
}

std::string XDesktop::StartManager() {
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
        return "openbox cannot be started (scripts/install-deps installs it)";
    }
    const auto last = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < last) {
        if (WindowManagerRunning()) return {};
        int status = 0;
        if (::waitpid(openbox_, &status, WNOHANG) == openbox_) {
            openbox_ = 0;
            const bool serverGone = ::waitpid(xvfb_, nullptr, WNOHANG) == xvfb_;
            if (serverGone) xvfb_ = 0;
            return "openbox on " + display_ + " ended (status " + std::to_string(status) + ") while Xvfb " +
                   (serverGone ? "had ended" : std::string(Reachable(display_) ? "answered" : "ran but did not answer"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "openbox did not manage " + display_ + " in 60 s";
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
