/*
 * Turns queued pan/tilt/zoom commands into serial writes on one worker thread. SendCommand appends
 * to queue_ under lock_ and wakes changed_. Run waits on changed_, logs a burst of drops, or pops
 * one command and hands it to Carry with the lock released. Carry turns the command into steps
 * with PtzSequence, picks the port by index and opens, writes and closes the port for each frame.
 * The destructor sets stopping_ and stop_ so that Run, WaitIdle and any pending wait return, then
 * joins the worker.
 */
#include "server/serial/ptz_controller.h"

#include <cerrno>
#include <cstring>

#include "lib/persistence/log_writer.h"
#include "platform/serial/serial_port.h"
#include "server/serial/ptz_frames.h"

namespace {

constexpr const char* kLog = "Control.log";

// Negates stop.Wait so that a set stop event gives false, which is what the Waiter contract asks
// for.
bool WaitOnStop(int ms, plat::Event& stop) { return !stop.Wait(static_cast<uint32_t>(ms)); }

std::vector<plat::ComPort> SystemPorts() {
    std::vector<plat::ComPort> ports;
    plat::EnumComPorts(ports);
    return ports;
}

}  // namespace

CPtzController::CPtzController() : CPtzController(SystemPorts, WaitOnStop) {}

// worker_ is the last member, so the thread starts running Run only after every member it touches
// has been built.
CPtzController::CPtzController(PortLister lister, Waiter waiter)
    : lister_(std::move(lister)), waiter_(std::move(waiter)), worker_([this] { Run(); }) {}

CPtzController::~CPtzController() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock so that Run and WaitIdle see it in their wait predicates; the queue
        // is cleared so no further command is carried.
        stopping_ = true;
        queue_.clear();
    }
    // Makes a Waiter in progress return false, so Carry ends at its next pause; a frame write
    // already under way still finishes.
    stop_.Set();
    changed_.notify_all();
    // Joined here, before any member is destroyed, because the worker reads them all.
    worker_.join();
}

int CPtzController::SendCommand(int protocol, int portIndex, int code, int speed) {
    // For example, protocol 5 returns 4 and protocol -1 returns -2; protocols 0 and 1 fall through
    // and return 0.
    if (protocol != 0 && protocol != 1) return protocol - 1;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_) return 0;
        // With kQueueLimit 8, a ninth command still waiting is counted in dropped_ rather than
        // queued.
        if (queue_.size() >= kQueueLimit) {
            ++dropped_;  // told in the log by the worker: the caller may be the UI thread
        } else {
            queue_.push_back({protocol, portIndex, code, speed});
        }
    }
    changed_.notify_all();
    return 0;
}

void CPtzController::SetSeams(PortLister lister, Waiter waiter) {
    std::lock_guard<std::mutex> hold(lock_);
    lister_ = std::move(lister);
    waiter_ = std::move(waiter);
}

void CPtzController::WaitIdle() {
    std::unique_lock<std::mutex> hold(lock_);
    // Also waits until every drop has been logged, so a caller sees the log line before it
    // returns.
    changed_.wait(hold, [this] { return stopping_ || (queue_.empty() && !busy_ && droppedLogged_ == dropped_); });
}

size_t CPtzController::CommandsSent() const {
    std::lock_guard<std::mutex> hold(lock_);
    return sent_;
}

size_t CPtzController::CommandsDropped() const {
    std::lock_guard<std::mutex> hold(lock_);
    return dropped_;
}

void CPtzController::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stopping_ || !queue_.empty() || droppedLogged_ != dropped_; });
        if (stopping_) return;
        if (droppedLogged_ != dropped_) {
            // Only the first drops of a burst are written to the log; later drops in the same
            // burst only move droppedLogged_ forward, and the next burst starts once a send leaves
            // the queue empty.
            const bool tell = !burstLogged_;
            burstLogged_ = true;
            droppedLogged_ = dropped_;
            if (tell) {
                // Released around the file write so that SendCommand is not held up by log I/O.
                hold.unlock();
                AppendLogLine(kLog, "Pan/tilt/zoom commands dropped: they came faster than the camera head takes them.");
                hold.lock();
            }
            changed_.notify_all();
            continue;
        }
        const Command c = queue_.front();
        queue_.pop_front();
        // busy_ covers the command that has been popped but is not yet done, so WaitIdle cannot
        // return while it is still being sent.
        busy_ = true;
        hold.unlock();
        Carry(c);
        hold.lock();
        busy_ = false;
        // Counted even when Carry stopped early on an empty sequence, a missing port or a failed
        // write.
        ++sent_;
        if (queue_.empty()) burstLogged_ = false;
        changed_.notify_all();
    }
}

// The seams are copied under the lock, so a SetSeams during a command takes effect only from the
// next command.
void CPtzController::Carry(const Command& c) {
    PortLister lister;
    Waiter waiter;
    {
        std::lock_guard<std::mutex> hold(lock_);
        lister = lister_;
        waiter = waiter_;
    }
    const std::vector<PtzStep> steps = PtzSequence(c.protocol, c.code, c.speed);
    if (steps.empty()) return;
    // Listed again for each command, so a port that appears later is found.
    const std::vector<plat::ComPort> ports = lister();
    if (c.portIndex < 0 || static_cast<size_t>(c.portIndex) >= ports.size()) {
        // The key holds the index, so repeated commands to the same missing port log once; the
        // text counts from 1, so index 0 reads as port 1.
        LogProblemOnce("index " + std::to_string(c.portIndex),
                       "Pan/tilt/zoom port " + std::to_string(c.portIndex + 1) + " does not exist: this PC has " +
                           std::to_string(ports.size()) + " serial port(s).");
        return;
    }
    const plat::ComPort& port = ports[static_cast<size_t>(c.portIndex)];
    for (const PtzStep& step : steps) {
        if (!step.IsFrame()) {
            if (!waiter(step.waitMs, stop_)) return;
            continue;
        }
        CSerialPort serial;
        bool ok = serial.Open(port.path, kBaudRate, plat::kNoParity, 8, plat::kOneStopBit);
        const int openError = errno;
        ok = ok && serial.Write(step.bytes.data(), step.size) == step.size;
        const int error = ok ? 0 : (serial.IsOpen() ? errno : openError);
        serial.Close();
        if (!ok) {
            // The rest of this command would fail the same way; the next command tries again.
            LogProblemOnce("port " + port.path, "Pan/tilt/zoom port " + port.name + " (" + port.path +
                                                     ") cannot be used: " + std::strerror(error ? error : EIO));
            return;
        }
        // Cleared after a good write, so the same failure is logged again if it comes back.
        lastProblem_.clear();
    }
}

// lastProblem_ is read and written only on the worker, from Carry, so no lock is taken here.
void CPtzController::LogProblemOnce(const std::string& key, const std::string& text) {
    if (key == lastProblem_) return;
    lastProblem_ = key;
    AppendLogLine(kLog, text.c_str());
}
