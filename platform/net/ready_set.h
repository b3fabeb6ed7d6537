#pragma once
// The descriptors one thread serves outside the UI loop: an epoll set that thread waits on,
// with a wake-up any other thread can ring to end the waiting for good (before a join). Each
// descriptor is watched for reading or for writing and reported with the key it was added
// with; watching is level-triggered, so what a handler leaves unread is reported again.
#include <cstdint>

namespace plat {

class ReadySet {
public:
    enum class Want { Read, Write };
    // What a descriptor was found ready for.
    struct Ready {
        void* key = nullptr;
        bool readable = false;
        bool writable = false;
        // Woken by an error or a hang-up alone (a read or send then says which).
        bool Failed() const { return !readable && !writable; }
    };

    ReadySet() = default;
    ~ReadySet();
    ReadySet(const ReadySet&) = delete;
    ReadySet& operator=(const ReadySet&) = delete;

    // Makes the set and its wake-up; false when the system refused (then nothing is open).
    bool Open();
    bool IsOpen() const { return epoll_ >= 0; }
    // Closes both; the waiting thread must have ended.
    void Close();

    // Watches `fd` for `want`, reported with `key` (not null). False when it cannot be.
    bool Add(int fd, void* key, Want want = Want::Read);
    // Watches `fd`, added before, for `want` from now on.
    bool Change(int fd, void* key, Want want);
    // Stops watching `fd` (before it is closed, so its number can be given out again).
    void Remove(int fd);

    // Any thread: the waiting thread's Wait returns false, now and every time after.
    void Wake();
    // Waits until descriptors are ready and calls `ready` for each; false once woken (or when
    // the set failed), true after a round of calls. A template, so a serving thread's round
    // makes no callable object and each descriptor costs no indirect call.
    template <class Handler>
    bool Wait(Handler&& ready) {
        Ready found[kEvents];
        const int n = WaitReady(found);
        for (int i = 0; i < n; ++i) ready(static_cast<const Ready&>(found[i]));
        return n >= 0;
    }

private:
    static constexpr int kEvents = 64;
    // Waits and fills `found` (kEvents at most); the number found, or -1 once woken (or when
    // the set failed).
    int WaitReady(Ready* found);
    bool Control(int op, int fd, void* key, Want want);

    int epoll_ = -1;
    int wake_ = -1;  // an eventfd: once written it stays readable
};

}  // namespace plat
