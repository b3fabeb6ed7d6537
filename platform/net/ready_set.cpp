/*
 * Wraps an epoll set and an eventfd for one serving thread. Open makes both and registers the
 * eventfd under a null key, while Add and Change register descriptors under keys that are never
 * null. WaitReady turns one round of epoll events into Ready entries for the header's Wait
 * template. Wake writes the eventfd, which nothing ever reads, so it stays readable and every
 * later wait ends with -1.
 */
#include "platform/net/ready_set.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

uint32_t EventsFor(ReadySet::Want want) { return want == ReadySet::Want::Write ? EPOLLOUT : EPOLLIN; }

}  // namespace

ReadySet::~ReadySet() { Close(); }

bool ReadySet::Open() {
    if (IsOpen()) return true;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the wake-up; every descriptor has a key
    if (epoll_ >= 0 && wake_ >= 0 && ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &ev) == 0) return true;
    Close();
    return false;
}

void ReadySet::Close() {
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
    epoll_ = wake_ = -1;
}

// A null key is refused because a null data pointer is how WaitReady recognises the wake-up.
bool ReadySet::Control(int op, int fd, void* key, Want want) {
    if (!IsOpen() || fd < 0 || key == nullptr) return false;
    epoll_event ev{};
    ev.events = EventsFor(want);
    ev.data.ptr = key;
    return ::epoll_ctl(epoll_, op, fd, &ev) == 0;
}

bool ReadySet::Add(int fd, void* key, Want want) { return Control(EPOLL_CTL_ADD, fd, key, want); }

bool ReadySet::Change(int fd, void* key, Want want) { return Control(EPOLL_CTL_MOD, fd, key, want); }

void ReadySet::Remove(int fd) {
    if (IsOpen() && fd >= 0) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void ReadySet::Wake() {
    if (wake_ < 0) return;
    const uint64_t one = 1;
    // The counter cannot overflow with the few writes a stop makes, so this never fails
    // for room.
    (void)!::write(wake_, &one, sizeof one);
}

int ReadySet::WaitReady(Ready* found) {
    if (!IsOpen()) return -1;
    epoll_event events[kEvents];
    int n;
    // Blocks with no time-out; a wait cut short by a signal is retried rather than reported as a
    // failure.
    do n = ::epoll_wait(epoll_, events, kEvents, -1);
    while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    // A wake-up ends the waiting before anything else in the round is served.
    for (int i = 0; i < n; ++i)
        if (events[i].data.ptr == nullptr) return -1;
    for (int i = 0; i < n; ++i) {
        found[i].key = events[i].data.ptr;
        // Errors and hang-ups are reported without being asked for, so an entry may carry neither
        // flag, which Ready::Failed detects.
        found[i].readable = (events[i].events & EPOLLIN) != 0;
        found[i].writable = (events[i].events & EPOLLOUT) != 0;
    }
    return n;
}

}  // namespace plat
