#pragma once
// The pan/tilt/zoom sender: turns a command (protocol, serial port index, command code,
// speed index) into frames (ptz_frames.h) and writes them to the chosen serial port, the
// port opened for each frame and closed right after it, so no port stays held between
// commands.
//
// Threads: SendCommand may be called from any thread and never waits: commands go into a
// bounded queue that one worker carries out in order, so commands never overlap and the
// waits between frames (up to about three seconds for a diagonal at full speed) hold only the
// worker. A burst beyond the queue is dropped and logged once. A port that cannot be opened or
// written is logged once (until it works again) and simply tried again by the next command.
// Log lines go to "Control.log", written by the worker.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/event.h"
#include "platform/serial/com_ports.h"

class CPtzController {
public:
    static constexpr size_t kQueueLimit = 8;
    static constexpr int kBaudRate = 9600;

    // The ports in the order the port index counts them.
    using PortLister = std::function<std::vector<plat::ComPort>()>;
    // Waits `ms` milliseconds; returns false at once when `stop` is set (the sender is going).
    using Waiter = std::function<bool(int ms, plat::Event& stop)>;

    // The system's ports (plat::EnumComPorts) and real waits.
    CPtzController();
    CPtzController(PortLister lister, Waiter waiter);
    // Commands still queued are dropped; one being sent ends at its next pause.
    virtual ~CPtzController();
    CPtzController(const CPtzController&) = delete;
    CPtzController& operator=(const CPtzController&) = delete;

    // Queues the command and returns 0 (also when the queue is full or the port turns out
    // not to exist). For a protocol other than 0 and 1 it queues nothing and returns
    // protocol - 1.
    int SendCommand(int protocol, int portIndex, int code, int speed);

    // Replaces where ports come from and how the worker waits (tests); takes effect from the
    // next command.
    void SetSeams(PortLister lister, Waiter waiter);
    // Blocks until every queued command has been carried out (tests and orderly shutdown).
    void WaitIdle();
    // Commands carried out, and commands dropped because the queue was full, so far.
    size_t CommandsSent() const;
    size_t CommandsDropped() const;

private:
    struct Command {
        int protocol, portIndex, code, speed;
    };
    void Run();
    void Carry(const Command& c);
    // Logs `text` unless the same problem was logged last; `key` names the problem.
    void LogProblemOnce(const std::string& key, const std::string& text);

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Command> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    size_t sent_ = 0;
    size_t dropped_ = 0;
    size_t droppedLogged_ = 0;  // the drops already told in the log
    bool burstLogged_ = false;  // this burst's drops were logged; cleared when the queue empties
    PortLister lister_;
    Waiter waiter_;
    plat::Event stop_;
    std::string lastProblem_;  // worker only
    std::thread worker_;
};
